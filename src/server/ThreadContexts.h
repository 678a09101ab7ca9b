#pragma once

// The generation contexts of a DLL's threads, kept in a TLS slot of the
// DLL's own and discarded by the DLL itself: left to the runtime's thread-exit
// cleanup, each thread that used the wizard would keep the DLL loaded until it
// ended, unloading from such a thread's exit would deadlock, and by the time
// the DLL hears of a thread's end, the runtime's thread-local storage is gone
// already. DllMain hands its calls on.
#include <windows.h>

#include "wizard/GenerationContext.h"

namespace codewiz::server {

class ThreadContexts {
 public:
  // DLL_PROCESS_ATTACH; false when the process has no TLS slot left.
  static bool attach() {
    slot_ = TlsAlloc();
    if (slot_ == TLS_OUT_OF_INDEXES)
      return false;
    KeepThreadContextsIn({[] { return static_cast<GenerationContext*>(TlsGetValue(slot_)); },
                          [](GenerationContext* context) { TlsSetValue(slot_, context); }});
    return true;
  }

  // DLL_THREAD_DETACH.
  static void threadDetach() { DiscardThreadContext(); }

  // DLL_PROCESS_DETACH. Unloaded while the process goes on, the contexts of
  // threads that live on give their database objects back now. At process
  // exit other DLLs may be gone already, so nothing is touched.
  static void processDetach(bool processExits) {
    if (processExits)
      return;
    DiscardAllContexts();
    TlsFree(slot_);
  }

 private:
  static inline DWORD slot_ = TLS_OUT_OF_INDEXES;
};

}  // namespace codewiz::server
