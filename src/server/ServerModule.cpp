#include "server/ServerModule.h"

#include <atomic>
#include <new>

#include "Tessimcodewiz.h"
#include "server/ClassFactory.h"
#include "server/ComSupport.h"
#include "wizard/GenerationContext.h"

namespace codewiz::server {

namespace {

HINSTANCE instance = nullptr;
std::atomic<long> liveObjects{0};
std::atomic<long> serverLocks{0};

}  // namespace

void objectCreated() {
  ++liveObjects;
}
void objectDestroyed() {
  --liveObjects;
}
void lockServer(bool lock) {
  lock ? ++serverLocks : --serverLocks;
}
bool serverInUse() {
  return liveObjects > 0 || serverLocks > 0;
}

HINSTANCE serverInstance() {
  return instance;
}

std::wstring serverPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(instance, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0)
      return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace codewiz::server

using namespace codewiz::server;

extern "C" BOOL WINAPI DllMain(HINSTANCE dll, DWORD reason, LPVOID reserved) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      instance = dll;
      break;
    case DLL_PROCESS_DETACH:
      // Unloaded while the process goes on: the contexts of threads that live
      // on would keep their database objects for good. At process exit
      // (reserved set) other DLLs may be gone already, so nothing is touched.
      if (reserved == nullptr)
        codewiz::ReleaseAllDatabases();
      break;
    default:
      break;
  }
  return TRUE;
}

STDAPI DllCanUnloadNow() {
  return serverInUse() ? S_FALSE : S_OK;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  if (object == nullptr)
    return E_POINTER;
  *object = nullptr;
  if (!IsEqualCLSID(clsid, CLSID_Converter))
    return CLASS_E_CLASSNOTAVAILABLE;
  const ComPtr<IClassFactory> factory = adopt<IClassFactory>(new (std::nothrow) ClassFactory());
  if (!factory)
    return E_OUTOFMEMORY;
  return factory->QueryInterface(iid, object);
}
