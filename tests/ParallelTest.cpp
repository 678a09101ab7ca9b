#include "common/Parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace codewiz {
namespace {

class ParallelTest : public ::testing::Test {
 protected:
  void TearDown() override {
    setParallelThreads(1);
    setThreadStarter({});
  }
};

// The runs of each index below the count, and the calls for an index at or
// past it, which are counted instead of run.
class IndexRuns {
 public:
  explicit IndexRuns(std::size_t count) : runs_(count) {}

  void run(std::size_t index) {
    if (index < runs_.size())
      ++runs_[index];
    else
      ++pastTheCount_;
  }

  int runsOf(std::size_t index) const { return runs_[index]; }
  int pastTheCount() const { return pastTheCount_; }

 private:
  std::vector<std::atomic<int>> runs_;
  std::atomic<int> pastTheCount_{0};
};

TEST_F(ParallelTest, EveryIndexRunsOnceOnEveryNumberOfThreads) {
  for (unsigned threads : {1u, 2u, 8u, 64u}) {
    setParallelThreads(threads);
    for (std::size_t count :
         {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{100'003}}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(count) + " indexes");
      IndexRuns runs(count);
      forEachIndex(count, [&](std::size_t index) { runs.run(index); });
      // With a count of zero, any call at all is one past it.
      EXPECT_EQ(runs.pastTheCount(), 0);
      for (std::size_t index = 0; index < count; ++index)
        ASSERT_EQ(runs.runsOf(index), 1) << "at " << index;
    }
  }
}

TEST_F(ParallelTest, OneThreadAndNestedRunsStayOnTheCallingThread) {
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<std::thread::id> ranOn(5);
  forEachIndex(ranOn.size(), [&](std::size_t index) { ranOn[index] = std::this_thread::get_id(); });
  EXPECT_EQ(ranOn, std::vector<std::thread::id>(5, caller));

  setParallelThreads(4);
  std::atomic<bool> nestedLeftItsThread{false};
  forEachIndex(64, [&](std::size_t) {
    const std::thread::id outer = std::this_thread::get_id();
    forEachIndex(8, [&](std::size_t) {
      if (std::this_thread::get_id() != outer)
        nestedLeftItsThread = true;
    });
  });
  EXPECT_FALSE(nestedLeftItsThread);

  {
    const SequentialScope sequential;
    forEachIndex(ranOn.size(),
                 [&](std::size_t index) { ranOn[index] = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, std::vector<std::thread::id>(5, caller));
  }

  // Clears the ids of the run before; otherwise a run that did nothing would still find the
  // caller's id in each element.
  std::fill(ranOn.begin(), ranOn.end(), std::thread::id());
  forEachIndex(
      ranOn.size(), [&](std::size_t index) { ranOn[index] = std::this_thread::get_id(); },
      /*mayShare=*/false);
  EXPECT_EQ(ranOn, std::vector<std::thread::id>(5, caller));
}

TEST_F(ParallelTest, ThreadsLentToOneTaskShareOutItsOwnWork) {
  {
    const LentThreads lent(4);  // one thread allowed: nothing to lend
    EXPECT_EQ(availableThreads(), 1u);
  }
  setParallelThreads(4);
  std::vector<unsigned> available(3);
  std::vector<std::size_t> nestedThreads(3);
  forEachIndex(3, [&](std::size_t task) {
    const LentThreads lent(task == 1 ? 3 : 1);
    available[task] = availableThreads();
    std::mutex mutex;
    std::set<std::thread::id> ranOn;
    forEachIndex(3'000, [&](std::size_t) {
      // Long enough that the other threads get some of the indexes.
      std::this_thread::sleep_for(std::chrono::microseconds(20));
      const std::lock_guard lock(mutex);
      ranOn.insert(std::this_thread::get_id());
    });
    nestedThreads[task] = ranOn.size();
  });
  EXPECT_EQ(available, (std::vector<unsigned>{1, 3, 1}));
  EXPECT_EQ(nestedThreads[0], 1u);
  EXPECT_GT(nestedThreads[1], 1u);
  EXPECT_EQ(nestedThreads[2], 1u);
}

// The threads kept to help one run at a time: runs begun together on other
// threads start their own, and helpers ended with one thread come back.
TEST_F(ParallelTest, RunsBegunTogetherAndAfterTheHelpersEndedRunEveryIndexOnce) {
  for (int round = 0; round < 3; ++round) {
    setParallelThreads(6);
    constexpr std::size_t kCount = 20'000;
    std::vector<std::vector<std::atomic<int>>> runs(4);
    for (auto& counts : runs)
      counts = std::vector<std::atomic<int>>(kCount);
    std::vector<std::thread> callers;
    for (auto& counts : runs) {
      callers.emplace_back([&counts] {
        for (int repeat = 0; repeat < 5; ++repeat)
          forEachIndex(counts.size(), [&counts](std::size_t index) { ++counts[index]; });
      });
    }
    for (std::thread& caller : callers)
      caller.join();
    for (const auto& counts : runs) {
      for (std::size_t index = 0; index < kCount; ++index)
        ASSERT_EQ(counts[index], 5) << "round " << round << ", at " << index;
    }
    setParallelThreads(1);
  }
}

TEST_F(ParallelTest, TheLowestFailingIndexIsTheOneRethrown) {
  for (unsigned threads : {1u, 3u, 16u}) {
    setParallelThreads(threads);
    try {
      // Ten indexes throw, 777, 1777 and so on up to 9777, and threads may reach them in any
      // order.
      forEachIndex(10'000, [](std::size_t index) {
        if (index % 1'000 == 777)
          throw std::runtime_error(std::to_string(index));
      });
      ADD_FAILURE() << "nothing was thrown with " << threads << " threads";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "777") << threads << " threads";
    }
  }
}

// Starts threads as a system under a limit does: the first `given`, then
// none, refused as std::thread refuses them or for want of memory.
class ScarceThreads {
 public:
  ScarceThreads(int given, bool outOfMemory) : given_(given), outOfMemory_(outOfMemory) {}

  ThreadStarter starter() {
    return [this](std::function<void()> body) {
      if (started_.fetch_add(1) >= given_) {
        --started_;
        if (outOfMemory_)
          throw std::bad_alloc();
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      }
      return std::thread(std::move(body));
    };
  }

  int started() const { return started_; }

 private:
  const int given_;
  const bool outOfMemory_;
  std::atomic<int> started_{0};
};

// The threads that took part in a run, the calling thread among them.
class ThreadsSeen {
 public:
  void see() {
    const std::lock_guard lock(mutex_);
    seen_.insert(std::this_thread::get_id());
  }

  // Sees this thread, then waits until `threads` have been seen (or long
  // past when they would have been), so that no thread of the run is done
  // before the others have joined it.
  void seeAndAwait(std::size_t threads) {
    std::unique_lock lock(mutex_);
    seen_.insert(std::this_thread::get_id());
    arrived_.notify_all();
    arrived_.wait_for(lock, std::chrono::seconds(20), [&] { return seen_.size() >= threads; });
  }

  std::size_t count() const { return seen_.size(); }
  bool sawOnly(std::thread::id thread) const { return seen_ == std::set<std::thread::id>{thread}; }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::set<std::thread::id> seen_;
};

struct ScarceCase {
  std::string name;
  int given;
  bool outOfMemory;
};

TEST_F(ParallelTest, RunsMakeDoWithTheThreadsTheSystemGives) {
  const std::vector<ScarceCase> cases = {{"no thread at all", 0, false},
                                         {"two threads", 2, false},
                                         {"no memory for a thread", 0, true},
                                         {"memory for one thread", 1, true},
                                         {"every thread asked for", 100, false}};
  constexpr int kAllowed = 16;
  for (const ScarceCase& scarce : cases) {
    SCOPED_TRACE(scarce.name);
    ScarceThreads threads(scarce.given, scarce.outOfMemory);
    setThreadStarter(threads.starter());
    setParallelThreads(kAllowed);

    const int started = std::min(scarce.given, kAllowed - 1);
    const auto given = static_cast<std::size_t>(started) + 1;  // the caller too
    IndexRuns runs(2'000);
    ThreadsSeen byIndex;
    forEachIndex(2'000, [&](std::size_t index) {
      runs.run(index);
      byIndex.seeAndAwait(given);
    });
    for (std::size_t index = 0; index < 2'000; ++index)
      ASSERT_EQ(runs.runsOf(index), 1) << "at " << index;
    EXPECT_EQ(byIndex.count(), given);

    // The workers of the next phase are the same threads: none is asked for
    // again.
    std::atomic<int> calls{0};
    ThreadsSeen byWorker;
    onThreads(1'000, [&] {
      ++calls;
      EXPECT_EQ(availableThreads(), 1u);
      byWorker.seeAndAwait(given);
    });
    EXPECT_EQ(calls, started + 1);
    EXPECT_EQ(byWorker.count(), given);
    EXPECT_EQ(threads.started(), started);

    // A run that the kept threads cannot help, as they help another,
    // starts threads of its own, or none.
    std::atomic<bool> nestedRanAll{true};
    forEachIndex(2, [&](std::size_t task) {
      const LentThreads lent(task == 0 ? 8 : 1);
      IndexRuns nested(500);
      forEachIndex(500, [&](std::size_t index) { nested.run(index); });
      for (std::size_t index = 0; index < 500; ++index)
        nestedRanAll = nestedRanAll && nested.runsOf(index) == 1;
    });
    EXPECT_TRUE(nestedRanAll);
    setThreadStarter({});
  }
}

TEST_F(ParallelTest, WithNoThreadToBeHadTheCallingThreadDoesTheWork) {
  ScarceThreads none(0, false);
  setThreadStarter(none.starter());
  setParallelThreads(8);
  const std::thread::id caller = std::this_thread::get_id();
  ThreadsSeen seen;
  forEachIndex(100, [&](std::size_t) { seen.see(); });
  int calls = 0;
  onThreads(8, [&] {
    ++calls;
    seen.see();
  });
  EXPECT_TRUE(seen.sawOnly(caller));
  EXPECT_EQ(calls, 1);
}

TEST_F(ParallelTest, OnThreadsRethrowsWhatAWorkerThrewOnceAllAreDone) {
  setParallelThreads(4);
  std::atomic<int> finished{0};
  ThreadsSeen seen;
  try {
    onThreads(4, [&] {
      seen.seeAndAwait(4);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ++finished;
      throw std::runtime_error("worker");
    });
    ADD_FAILURE() << "nothing was thrown";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "worker");
  }
  EXPECT_EQ(finished, 4);
}

}  // namespace
}  // namespace codewiz
