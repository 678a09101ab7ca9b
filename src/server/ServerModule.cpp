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
DWORD contextSlot = TLS_OUT_OF_INDEXES;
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

// The server keeps the generation contexts in a TLS slot of its own and
// discards them itself: left to the runtime's thread-exit cleanup, each thread
// that used the wizard would keep the DLL loaded until it ended, unloading
// from such a thread's exit would deadlock, and by the time the DLL hears of a
// thread's end, the runtime's thread-local storage is gone already.
extern "C" BOOL WINAPI DllMain(HINSTANCE dll, DWORD reason, LPVOID reserved) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      instance = dll;
      contextSlot = TlsAlloc();
      if (contextSlot == TLS_OUT_OF_INDEXES)
        return FALSE;
      codewiz::KeepThreadContextsIn(
          {[] { return static_cast<codewiz::GenerationContext*>(TlsGetValue(contextSlot)); },
           [](codewiz::GenerationContext* context) { TlsSetValue(contextSlot, context); }});
      break;
    case DLL_THREAD_DETACH:
      codewiz::DiscardThreadContext();
      break;
    case DLL_PROCESS_DETACH:
      // Unloaded while the process goes on: the contexts of threads that live
      // on give their database objects back now. At process exit (reserved
      // set) other DLLs may be gone already, so nothing is touched.
      if (reserved == nullptr) {
        codewiz::DiscardAllContexts();
        TlsFree(contextSlot);
      }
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
