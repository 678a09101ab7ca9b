#include "common/Parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace codewiz {

namespace {

std::atomic<unsigned> configuredThreads{1};
thread_local bool runsSequentially = false;
thread_local unsigned lentThreads = 1;  // while sequential (LentThreads)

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

// Threads kept between runs to help the thread that calls forEachIndex: a
// load makes a dozen runs of a few milliseconds, each of which would
// otherwise start and join its threads anew, and a new thread begins with the
// allocator's cache of its own empty. One run is helped at a time; a run
// begun meanwhile on another thread starts threads of its own. They are
// started when first wanted and stopped when one thread is allowed again
// (setParallelThreads), so a process that keeps to one thread, as the server
// does, has none.
class Helpers {
 public:
  static Helpers& instance() {
    // Never destroyed: a static object's destructor may still run work.
    static Helpers* const helpers = new Helpers;
    return *helpers;
  }

  // Has up to `wanted` helpers join `run` beside the calling thread, which
  // works too; returns once all that joined are done. False, having done
  // nothing, when another run holds the helpers.
  bool help(SharedRun& run, unsigned wanted) {
    const std::unique_lock held(helping_, std::try_to_lock);
    if (!held.owns_lock())
      return false;
    {
      const std::lock_guard lock(mutex_);
      while (threads_.size() < wanted && start()) {
      }
      run_ = &run;
      places_ = std::min<std::size_t>(wanted, threads_.size());
    }
    work_.notify_all();
    run.work();
    std::unique_lock lock(mutex_);
    places_ = 0;  // those not woken yet stay out of it
    done_.wait(lock, [this] { return working_ == 0; });
    run_ = nullptr;
    return true;
  }

  // Once the run being helped is done.
  void stop() {
    const std::lock_guard held(helping_);
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& thread : threads_)
      thread.join();
    const std::lock_guard lock(mutex_);
    threads_.clear();
    stopping_ = false;
  }

 private:
  Helpers() = default;

  // With mutex_ held.
  bool start() {
    try {
      threads_.emplace_back([this] { serve(); });
      return true;
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    return false;
  }

  void serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      work_.wait(lock, [this] { return places_ > 0 || stopping_; });
      if (stopping_)
        return;
      --places_;
      ++working_;
      SharedRun& run = *run_;
      lock.unlock();
      run.work();
      lock.lock();
      if (--working_ == 0)
        done_.notify_one();
    }
  }

  std::mutex helping_;  // held by the run being helped, and while stopping
  std::mutex mutex_;    // guards what follows
  std::condition_variable work_;
  std::condition_variable done_;
  std::vector<std::thread> threads_;
  SharedRun* run_ = nullptr;
  std::size_t places_ = 0;  // helpers that may still join run_
  std::size_t working_ = 0;
  bool stopping_ = false;
};

// Without the kept helpers, when they help another run: threads of its own.
void runWithThreadsOfItsOwn(SharedRun& run, unsigned helperCount) {
  std::vector<std::thread> helpers;
  try {
    helpers.reserve(helperCount);
    for (unsigned helper = 0; helper < helperCount; ++helper)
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
}

}  // namespace

unsigned parallelThreads() {
  return configuredThreads.load(std::memory_order_relaxed);
}

void setParallelThreads(unsigned threads) {
  configuredThreads.store(std::max(1u, threads), std::memory_order_relaxed);
  if (threads <= 1)
    Helpers::instance().stop();
}

// The thread-local flag is read only when more than one thread is allowed:
// in the server, where one is, no thread of the host ever gets thread-local
// storage of this module (a DLL's thread-local variables live on in the
// threads of the process that loaded it).
unsigned availableThreads() {
  const unsigned configured = parallelThreads();
  if (configured <= 1)
    return 1;
  return runsSequentially ? lentThreads : configured;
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
  if (!Helpers::instance().help(run, threads - 1))
    runWithThreadsOfItsOwn(run, threads - 1);
  run.rethrowFirstFailure();
}

SequentialScope::SequentialScope() : wasSequential_(runsSequentially), wasLent_(lentThreads) {
  runsSequentially = true;
  lentThreads = 1;
}

SequentialScope::~SequentialScope() {
  runsSequentially = wasSequential_;
  lentThreads = wasLent_;
}

// As availableThreads(), with thread-local storage only where more than one
// thread is allowed.
LentThreads::LentThreads(unsigned threads) : lends_(parallelThreads() > 1) {
  if (lends_) {
    wasLent_ = lentThreads;
    lentThreads = std::max(1u, threads);
  }
}

LentThreads::~LentThreads() {
  if (lends_)
    lentThreads = wasLent_;
}

}  // namespace codewiz
