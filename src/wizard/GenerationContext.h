#pragma once

#include <memory>

namespace codewiz {

class Database;

// What the calling thread keeps between calls: the database that Init set.
// One copy per thread: every converter on a thread shares it, and no other
// thread ever sees it. Everything else of a request is the request's own
// (GenerationRequest).
struct GenerationContext {
  std::shared_ptr<Database> currentDatabase;
  // Whether Init was ever called on this thread, to tell a caller who forgot
  // it from one who gave Nothing.
  bool initCalled = false;
};

// The calling thread's context, made with its initial values on first use and
// discarded, releasing its database reference, when the thread ends.
GenerationContext& Context();

// Where each thread keeps its context. By default a thread_local, and the
// context is discarded, releasing its database reference, when the thread
// ends. That thread-exit work keeps a DLL loaded for as long as any thread that
// used it lives; a server that must stay unloadable keeps the contexts in a
// slot of the platform's own instead, set before any thread uses one, and
// discards them itself: each thread's as it detaches, all as it unloads.
struct ThreadContextSlot {
  GenerationContext* (*get)();
  void (*set)(GenerationContext* context);
};
void KeepThreadContextsIn(ThreadContextSlot slot);
void DiscardThreadContext();
// After this no thread may use the context it had: for unloading.
void DiscardAllContexts();

}  // namespace codewiz
