#include "common/Parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <pthread.h>
#include <sys/resource.h>
#endif

namespace codewiz {

namespace {

std::atomic<unsigned> configuredThreads{1};
thread_local bool runsSequentially = false;
thread_local unsigned lentThreads = 1;  // while sequential (LentThreads)

#ifndef _WIN32
// What one more thread takes of a limit of the address space or of data: its
// stack in full, used or not, and an arena of the allocator's, which glibc
// gives each thread while it has fewer than eight per processor core, each
// reserving 64 MiB.
std::uintmax_t addressSpacePerThread() {
  constexpr std::uintmax_t kHeapReserved = std::uintmax_t{64} << 20;
  std::size_t stack = 0;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) == 0) {
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
  }
  return stack + kHeapReserved;
}
#endif

// Under a limit of the address space or of data (ulimit -v, ulimit -d) the
// threads take no more than a quarter of it, so that the work keeps the rest:
// beyond that, the system would still give threads until the memory was gone,
// and the work would then fail for want of it.
unsigned threadsTheMemoryLimitAllows(unsigned wanted) {
#ifndef _WIN32
  rlim_t limit = RLIM_INFINITY;
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit current{};
    if (::getrlimit(resource, &current) == 0 && current.rlim_cur != RLIM_INFINITY)
      limit = std::min(limit, current.rlim_cur);
  }
  if (limit != RLIM_INFINITY) {
    const std::uintmax_t allowed = limit / 4 / addressSpacePerThread();
    return static_cast<unsigned>(std::clamp<std::uintmax_t>(allowed, 1, wanted));
  }
#endif
  return wanted;
}

ThreadStarter& threadStarter() {
  // Never destroyed, as the helpers that it starts are not.
  static auto* const starter = new ThreadStarter;
  return *starter;
}

// Nothing when the system refuses a thread, for want of processes or of
// memory for its stack: the caller goes on with the threads it has.
template <typename Body>
std::optional<std::thread> startThread(Body&& body) {
  try {
    const ThreadStarter& starter = threadStarter();
    if (starter)
      return starter(std::forward<Body>(body));
    return std::thread(std::forward<Body>(body));
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  return std::nullopt;
}

// Hands out indexes a chunk at a time: small enough that the threads finish
// together, large enough that the shared counter is not touched per index.
std::size_t chunkFor(std::size_t count, unsigned threads) {
  return std::clamp<std::size_t>(count / (std::size_t{threads} * 16), 1, 1024);
}

class SharedRun {
 public:
  SharedRun(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& task)
      : count_(count), chunk_(chunkFor(count, threads)), task_(task) {}

  // Never throws: a task's exception is kept for rethrowFirstFailure.
  void work() {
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

// Threads kept between runs to help the thread that calls forEachIndex or
// onThreads: a load makes a dozen runs of a few milliseconds, each of which would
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

  // Has up to `wanted` helpers call `work` beside the calling thread, which
  // calls it too; returns once all that joined are done. False, having done
  // nothing, when another run holds the helpers. `work` may not throw.
  bool help(const std::function<void()>& work, unsigned wanted) {
    const std::unique_lock held(helping_, std::try_to_lock);
    if (!held.owns_lock())
      return false;
    {
      const std::lock_guard lock(mutex_);
      while (threads_.size() < wanted && start()) {
      }
      run_ = &work;
      places_ = std::min<std::size_t>(wanted, threads_.size());
    }
    work_.notify_all();
    work();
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

  // With mutex_ held. The room for the thread is made first, so that a
  // thread once started is always kept and joined.
  bool start() {
    try {
      if (threads_.size() == threads_.capacity())
        threads_.reserve(std::max<std::size_t>(8, 2 * threads_.size()));
    } catch (const std::bad_alloc&) {
      return false;
    }
    std::optional<std::thread> thread = startThread([this] { serve(); });
    if (!thread)
      return false;
    threads_.push_back(std::move(*thread));
    return true;
  }

  void serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      work_.wait(lock, [this] { return places_ > 0 || stopping_; });
      if (stopping_)
        return;
      --places_;
      ++working_;
      const std::function<void()>& work = *run_;
      lock.unlock();
      work();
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
  const std::function<void()>* run_ = nullptr;
  std::size_t places_ = 0;  // helpers that may still join run_
  std::size_t working_ = 0;
  bool stopping_ = false;
};

// Without the kept helpers, when they help another run: threads of its own.
// When no more threads are to be had, or memory runs short for one (the work
// itself may be giving memory back, a store freed in a destructor), the ones
// started and this one do it all.
void runWithThreadsOfItsOwn(const std::function<void()>& work, unsigned helperCount) {
  std::vector<std::thread> helpers;
  try {
    helpers.reserve(helperCount);
  } catch (const std::bad_alloc&) {
    helperCount = 0;
  }
  for (unsigned helper = 0; helper < helperCount; ++helper) {
    std::optional<std::thread> thread = startThread(work);
    if (!thread)
      break;
    helpers.push_back(std::move(*thread));
  }
  work();
  for (std::thread& helper : helpers)
    helper.join();
}

// Runs `work` on the calling thread and up to `helperCount` others, the kept
// helpers where they are free. `work` may not throw.
void shareOut(const std::function<void()>& work, unsigned helperCount) {
  if (!Helpers::instance().help(work, helperCount))
    runWithThreadsOfItsOwn(work, helperCount);
}

// The threads of an onThreads run: each call in a SequentialScope, and one
// exception of theirs kept to be rethrown.
class ThreadsRun {
 public:
  explicit ThreadsRun(const std::function<void()>& work) : work_(work) {}

  void work() noexcept {
    try {
      const SequentialScope onItsOwnThread;
      work_();
    } catch (...) {
      const std::lock_guard lock(mutex_);
      if (!failure_)
        failure_ = std::current_exception();
    }
  }

  void rethrowFailure() const {
    if (failure_)
      std::rethrow_exception(failure_);
  }

 private:
  const std::function<void()>& work_;
  std::mutex mutex_;  // guards the failure
  std::exception_ptr failure_;
};

}  // namespace

unsigned parallelThreads() {
  return configuredThreads.load(std::memory_order_relaxed);
}

void setParallelThreads(unsigned threads) {
  const unsigned allowed = threadsTheMemoryLimitAllows(std::max(1u, threads));
  configuredThreads.store(allowed, std::memory_order_relaxed);
  if (allowed <= 1)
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
  shareOut(
      [&run] {
        const SequentialScope nested;
        run.work();
      },
      threads - 1);
  run.rethrowFirstFailure();
}

void onThreads(std::size_t most, const std::function<void()>& work) {
  const auto threads = static_cast<unsigned>(std::min<std::size_t>(availableThreads(), most));
  ThreadsRun run(work);
  if (threads <= 1)
    run.work();
  else
    shareOut([&run] { run.work(); }, threads - 1);
  run.rethrowFailure();
}

void setThreadStarter(ThreadStarter starter) {
  Helpers::instance().stop();
  threadStarter() = std::move(starter);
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
