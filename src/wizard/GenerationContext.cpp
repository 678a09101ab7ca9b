#include "wizard/GenerationContext.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

namespace codewiz {

namespace {

// Every thread's context, so that all their database references can be let go
// at once.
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
  void remove(GenerationContext* context) {
    const std::lock_guard lock(mutex_);
    contexts_.erase(context);
  }
  // Under the lock, so that no thread ending meanwhile takes its context away.
  void releaseAllDatabases() {
    const std::lock_guard lock(mutex_);
    for (GenerationContext* context : contexts_)
      context->currentDatabase.reset();
  }

 private:
  std::mutex mutex_;
  std::unordered_set<GenerationContext*> contexts_;
};

class ThreadContext {
 public:
  ThreadContext() { ContextRegistry::instance().add(&context_); }
  ~ThreadContext() { ContextRegistry::instance().remove(&context_); }
  ThreadContext(const ThreadContext&) = delete;
  ThreadContext& operator=(const ThreadContext&) = delete;
  GenerationContext& context() { return context_; }

 private:
  GenerationContext context_;
};

}  // namespace

GenerationContext& Context() {
  thread_local ThreadContext threadContext;
  return threadContext.context();
}

void ClearOutput() {
  // Gives the memory back too: one large package must not keep the thread's
  // text at its size for good.
  std::u16string().swap(Context().outputText);
}

std::u16string joinPieces(std::initializer_list<std::u16string_view> pieces) {
  std::size_t length = 0;
  for (const std::u16string_view piece : pieces)
    length += piece.size();
  std::u16string text;
  text.reserve(length);
  for (const std::u16string_view piece : pieces)
    text.append(piece.data(), piece.size());
  return text;
}

void appendLine(std::u16string& text, std::initializer_list<std::u16string_view> pieces) {
  std::size_t length = 2;
  for (const std::u16string_view piece : pieces)
    length += piece.size();
  const std::size_t size = text.size();
  if (text.capacity() - size < length) {
    // reserve() takes exactly what it is asked for: doubling keeps the
    // growth of a long text linear.
    text.reserve(std::max(size + length, 2 * text.capacity()));
  }
  for (const std::u16string_view piece : pieces)
    text.append(piece.data(), piece.size());
  text.append(u"\r\n", 2);
}

void ReleaseAllDatabases() {
  ContextRegistry::instance().releaseAllDatabases();
}

}  // namespace codewiz
