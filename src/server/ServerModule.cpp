#include "server/ServerModule.h"

#include "Tessimcodewiz.h"
#include "com/ClassFactory.h"
#include "com/Module.h"
#include "server/ConverterObject.h"
#include "server/ThreadContexts.h"

namespace codewiz::server {

namespace {

HINSTANCE instance = nullptr;

}  // namespace

HINSTANCE serverInstance() {
  return instance;
}

std::wstring serverPath() {
  return com::modulePath(instance);
}

}  // namespace codewiz::server

using namespace codewiz::server;

extern "C" BOOL WINAPI DllMain(HINSTANCE dll, DWORD reason, LPVOID reserved) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      instance = dll;
      return ThreadContexts::attach() ? TRUE : FALSE;
    case DLL_THREAD_DETACH:
      ThreadContexts::threadDetach();
      break;
    case DLL_PROCESS_DETACH:
      // reserved is set when the process exits.
      ThreadContexts::processDetach(reserved != nullptr);
      break;
    default:
      break;
  }
  return TRUE;
}

STDAPI DllCanUnloadNow() {
  return codewiz::com::canUnloadNow();
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  return codewiz::com::getClassObject<ConverterObject>(CLSID_Converter, clsid, iid, object);
}
