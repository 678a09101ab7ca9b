#include "wizard/GenerationContext.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_set>
#include <utility>

namespace codewiz {

namespace {

// Every thread's context, so that all of them can be discarded at once.
class ContextRegistry {
 public:
  static ContextRegistry& instance() {
    // Never destroyed: threads may end after static destruction has begun.
    static ContextRegistry* registry = new ContextRegistry;
    return *registry;
  }
  void add(GenerationContext* context) {
    const std::lock_guard lock(mutex_);
    contexts_.insert(context);
  }
  void discard(GenerationContext* context) {
    {
      const std::lock_guard lock(mutex_);
      contexts_.erase(context);
    }
    delete context;
  }
  // Under the lock, so that no thread ending meanwhile discards its own twice.
  void discardAll() {
    const std::lock_guard lock(mutex_);
    for (GenerationContext* context : contexts_)
      delete context;
    contexts_.clear();
  }

 private:
  std::mutex mutex_;
  std::unordered_set<GenerationContext*> contexts_;
};

thread_local GenerationContext* threadLocalContext = nullptr;

ThreadContextSlot slot{[] { return threadLocalContext; },
                       [](GenerationContext* context) { threadLocalContext = context; }};
bool discardAtThreadExit = true;

struct ThreadExitCleanup {
  ~ThreadExitCleanup() { DiscardThreadContext(); }
};

}  // namespace

void KeepThreadContextsIn(ThreadContextSlot platformSlot) {
  slot = platformSlot;
  discardAtThreadExit = false;
}

GenerationContext& Context() {
  if (GenerationContext* context = slot.get())
    return *context;
  auto context = std::make_unique<GenerationContext>();
  ContextRegistry::instance().add(context.get());
  slot.set(context.get());
  if (discardAtThreadExit) {
    // Made on the thread's first use, and only where the thread's end is left
    // to the runtime.
    thread_local ThreadExitCleanup cleanup;
    (void)cleanup;
  }
  return *context.release();
}

void DiscardThreadContext() {
  GenerationContext* context = slot.get();
  if (context == nullptr)
    return;
  slot.set(nullptr);
  ContextRegistry::instance().discard(context);
}

void DiscardAllContexts() {
  ContextRegistry::instance().discardAll();
  slot.set(nullptr);
}

}  // namespace codewiz
