#include "wizard/GenerationContext.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_set>
#include <utility>

#include "common/Memory.h"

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

GenerationOutput ContextOutput() {
  GenerationContext& context = Context();
  return {{context.isVB, context.isVBClass, context.isVBModule, context.packageName},
          context.outputText,
          context.generationIssues};
}

void ClearOutput() {
  // Gives the memory back too: one large package must not keep the thread's
  // text at its size for good.
  std::u16string().swap(Context().outputText);
}

void ReserveOutput(std::u16string& text, std::size_t length) {
  try {
    text.reserve(text.size() + length);
  } catch (const std::bad_alloc&) {
  }
}

std::size_t pieceLength(StringLiteral literal) {
  const auto quotes = std::count(literal.text.begin(), literal.text.end(), u'"');
  return literal.text.size() + 2 + static_cast<std::size_t>(quotes);
}

char16_t* writePiece(char16_t* out, StringLiteral literal) {
  *out++ = u'"';
  for (const char16_t c : literal.text) {
    *out++ = c;
    if (c == u'"')
      *out++ = u'"';
  }
  *out++ = u'"';
  return out;
}

void appendJoined(std::u16string& text, std::vector<std::u16string>& pieces) {
  std::size_t length = text.size();
  for (const std::u16string& piece : pieces)
    length += piece.size();
  text.reserve(length);
  populateForWriting(text.data() + text.size(), (length - text.size()) * sizeof(char16_t));
  for (std::u16string& piece : pieces) {
    text += piece;
    std::u16string().swap(piece);
  }
}

char16_t* extendText(std::u16string& text, std::size_t length) {
  const std::size_t size = text.size();
  if (text.capacity() - size < length) {
    // reserve() takes exactly what it is asked for: doubling keeps the
    // growth of a long text linear.
    text.reserve(std::max(size + length, 2 * text.capacity()));
  }
  text.resize(size + length);
  return text.data() + size;
}

}  // namespace codewiz
