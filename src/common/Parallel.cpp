#include "common/Parallel.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace codewiz {

namespace {

std::atomic<unsigned> configuredThreads{1};
thread_local bool runsSequentially = false;

// Hands out indexes a chunk at a time: small enough that the threads finish
// together, large enough that the shared counter is not touched per index.
std::size_t chunkFor(std::size_t count, unsigned threads) {
  return std::clamp<std::size_t>(count / (std::size_t{threads} * 16), 1, 1024);
}

class SharedRun {
 public:
  SharedRun(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& task)
      : count_(count), chunk_(chunkFor(count, threads)), task_(task) {}

  void work() {
    const SequentialScope nested;
    while (!stopped_.load(std::memory_order_relaxed)) {
      const std::size_t first = next_.fetch_add(chunk_, std::memory_order_relaxed);
      if (first >= count_)
        return;
      const std::size_t end = std::min(count_, first + chunk_);
      for (std::size_t index = first; index < end; ++index) {
        if (!runOne(index))
          return;
      }
    }
  }

  void rethrowFirstFailure() const {
    if (failure_)
      std::rethrow_exception(failure_);
  }

 private:
  bool runOne(std::size_t index) {
    try {
      task_(index);
      return true;
    } catch (...) {
      const std::lock_guard lock(mutex_);
      if (!failure_ || index < failedIndex_) {
        failure_ = std::current_exception();
        failedIndex_ = index;
      }
      stopped_ = true;
      return false;
    }
  }

  const std::size_t count_;
  const std::size_t chunk_;
  const std::function<void(std::size_t)>& task_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stopped_{false};
  std::mutex mutex_;  // guards the failure
  std::exception_ptr failure_;
  std::size_t failedIndex_ = 0;
};

}  // namespace

unsigned parallelThreads() {
  return configuredThreads.load(std::memory_order_relaxed);
}

void setParallelThreads(unsigned threads) {
  configuredThreads.store(std::max(1u, threads), std::memory_order_relaxed);
}

// The thread-local flag is read only when more than one thread is allowed:
// in the server, where one is, no thread of the host ever gets thread-local
// storage of this module (a DLL's thread-local variables live on in the
// threads of the process that loaded it).
unsigned availableThreads() {
  const unsigned configured = parallelThreads();
  return configured <= 1 || runsSequentially ? 1 : configured;
}

void forEachIndex(std::size_t count, const std::function<void(std::size_t)>& task, bool mayShare) {
  const unsigned allowed = mayShare ? availableThreads() : 1;
  const auto threads = static_cast<unsigned>(std::min<std::size_t>(allowed, count));
  if (threads <= 1) {
    for (std::size_t index = 0; index < count; ++index)
      task(index);
    return;
  }
  SharedRun run(count, threads, task);
  std::vector<std::thread> helpers;
  try {
    helpers.reserve(threads - 1);
    for (unsigned helper = 1; helper < threads; ++helper)
      helpers.emplace_back([&run] { run.work(); });
  } catch (const std::system_error&) {
    // No more threads to be had: the ones started and this one do it all.
  } catch (const std::bad_alloc&) {
    // The same when memory runs short for a thread: the work itself may be
    // giving memory back (a store freed in a destructor).
  }
  run.work();
  for (std::thread& helper : helpers)
    helper.join();
  run.rethrowFirstFailure();
}

SequentialScope::SequentialScope() : wasSequential_(runsSequentially) {
  runsSequentially = true;
}

SequentialScope::~SequentialScope() {
  runsSequentially = wasSequential_;
}

}  // namespace codewiz
