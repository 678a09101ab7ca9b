// The entry points of the self-registering in-process server TessimFake.dll.
// windows.h first: olectl.h relies on its types.
#include <windows.h>

#include <olectl.h>

#include <array>
#include <string>

#include "FakeDatabase.h"
#include "com/ClassFactory.h"
#include "com/Module.h"

namespace codewiz::fake {

namespace {

// {37BB5144-8153-434A-809F-BE5DCB402279}
constexpr CLSID kDatabaseClassId = {
    0x37bb5144, 0x8153, 0x434a, {0x80, 0x9f, 0xbe, 0x5d, 0xcb, 0x40, 0x22, 0x79}};
constexpr wchar_t kClassIdText[] = L"{37BB5144-8153-434A-809F-BE5DCB402279}";
constexpr wchar_t kProgId[] = L"TessimFake.Database";
constexpr wchar_t kVersionedProgId[] = L"TessimFake.Database.1";

HMODULE thisModule = nullptr;

bool setValue(const std::wstring& path, const wchar_t* name, const std::wstring& value) {
  com::RegistryKey key;
  return key.create(HKEY_CLASSES_ROOT, path.c_str(), KEY_WRITE) == ERROR_SUCCESS &&
         key.setString(name, value) == ERROR_SUCCESS;
}

// The key itself, its values and all keys below it.
bool deleteTree(const std::wstring& path) {
  LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, path.c_str());
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

bool registerServer() {
  std::wstring dll = com::modulePath(thisModule);
  std::wstring classKey = std::wstring(L"CLSID\\") + kClassIdText;
  return !dll.empty() && setValue(classKey, nullptr, L"TessimFake Database (tests only)") &&
         setValue(classKey + L"\\InprocServer32", nullptr, dll) &&
         setValue(classKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment") &&
         setValue(classKey + L"\\ProgID", nullptr, kVersionedProgId) &&
         setValue(classKey + L"\\VersionIndependentProgID", nullptr, kProgId) &&
         setValue(kProgId, nullptr, L"TessimFake Database (tests only)") &&
         setValue(std::wstring(kProgId) + L"\\CLSID", nullptr, kClassIdText) &&
         setValue(std::wstring(kProgId) + L"\\CurVer", nullptr, kVersionedProgId) &&
         setValue(kVersionedProgId, nullptr, L"TessimFake Database (tests only)") &&
         setValue(std::wstring(kVersionedProgId) + L"\\CLSID", nullptr, kClassIdText);
}

bool unregisterServer() {
  std::array<std::wstring, 3> keys = {std::wstring(L"CLSID\\") + kClassIdText, kProgId,
                                      kVersionedProgId};
  bool removed = true;
  for (const std::wstring& key : keys) {
    removed = deleteTree(key) && removed;
  }
  return removed;
}

}  // namespace

}  // namespace codewiz::fake

using namespace codewiz::fake;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    thisModule = instance;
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
  unregisterServer();
  return SELFREG_E_CLASS;
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
  return unregisterServer() ? S_OK : SELFREG_E_CLASS;
}
