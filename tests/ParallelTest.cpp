#include "common/Parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace codewiz {
namespace {

class ParallelTest : public ::testing::Test {
 protected:
  void TearDown() override { setParallelThreads(1); }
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

}  // namespace
}  // namespace codewiz
