// The entry points of the self-registering in-process server TessimFake.dll.
// windows.h first: olectl.h relies on its types.
#include <windows.h>

#include <olectl.h>

#include <string>

#include "FakeDatabase.h"
#include "com/ClassFactory.h"
#include "com/Module.h"
#include "com/Registration.h"

namespace codewiz::fake {

namespace {

// {37BB5144-8153-434A-809F-BE5DCB402279}
constexpr CLSID kDatabaseClassId = {
    0x37bb5144, 0x8153, 0x434a, {0x80, 0x9f, 0xbe, 0x5d, 0xcb, 0x40, 0x22, 0x79}};

// Set on process attach, before an export can run; registration takes the DLL's path from it.
HMODULE thisModule = nullptr;

// The text must spell the same id as kDatabaseClassId, or the registry would lead clients to a
// class that DllGetClassObject does not know.
com::InprocClass databaseClass() {
  return {L"{37BB5144-8153-434A-809F-BE5DCB402279}", L"TessimFake Database (tests only)",
          L"TessimFake.Database", L"TessimFake.Database.1"};
}

bool registerServer() {
  const std::wstring dll = com::modulePath(thisModule);
  // An empty path stops registration before anything is written.
  return !dll.empty() &&
         SUCCEEDED(com::writeValues(HKEY_CLASSES_ROOT, databaseClass().values(dll)));
}

bool unregisterServer() {
  return com::removeKeys(HKEY_CLASSES_ROOT, databaseClass().ownKeys());
}

}  // namespace

}  // namespace codewiz::fake

using namespace codewiz::fake;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    thisModule = instance;
    // DllMain acts on process attach alone, so the thread notices can be switched off.
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID classId, REFIID interfaceId,
                                                    void** object) {
  return codewiz::com::getClassObject<FakeDatabase>(kDatabaseClassId, classId, interfaceId, object);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  return codewiz::com::canUnloadNow();
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
  if (registerServer()) {
    return S_OK;
  }
  // A write that failed midway may leave some keys behind, so they are removed before the error is
  // reported. The outcome of that removal does not change the status returned.
  unregisterServer();
  return SELFREG_E_CLASS;
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
  return unregisterServer() ? S_OK : SELFREG_E_CLASS;
}
