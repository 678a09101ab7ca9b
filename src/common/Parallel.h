#pragma once

#include <cstddef>
#include <exception>
#include <functional>

namespace codewiz {

// How many threads one piece of the core's work (reading describe files,
// loading a package, generating its text) may use. 1, the default, keeps all
// work on the calling thread: the server stays in its caller's apartment.
// The command sets it from --jobs.
unsigned parallelThreads();
// Not from inside a task. Setting 1 also ends the threads kept to help runs.
void setParallelThreads(unsigned threads);

// Runs task(index) for every index below `count`, on up to parallelThreads()
// threads, the calling thread among them; returns when all have run. Indexes
// are handed out in increasing order, a few at a time, so a task's results
// belong in a slot of its index and are merged in order afterwards.
//
// When a task throws, no further indexes are handed out, and the exception of
// the lowest index that threw is rethrown once every running task is done:
// since every lower index was handed out before, that is the one a sequential
// run would have thrown.
//
// Called from inside a task (unless LentThreads gives it threads), or with
// one thread, it runs sequentially on the calling thread: work is split once,
// not again within its parts. So it does when the tasks may not run side by
// side (`mayShare` false), such as those that call a database whose reads
// must come one after another.
void forEachIndex(std::size_t count, const std::function<void(std::size_t)>& task,
                  bool mayShare = true);

// The threads that forEachIndex would use if called here with enough
// indexes: 1 inside a task or a SequentialScope (or the threads lent there),
// else parallelThreads(). For work that is laid out otherwise when it is
// shared, such as a text written in pieces to be joined.
unsigned availableThreads();

// Within its scope forEachIndex runs sequentially on this thread, as on a
// worker of its own: for threads that already share out work among
// themselves, such as one per package.
class SequentialScope {
 public:
  SequentialScope();
  ~SequentialScope();
  SequentialScope(const SequentialScope&) = delete;
  SequentialScope& operator=(const SequentialScope&) = delete;

 private:
  bool wasSequential_;
  unsigned wasLent_;
};

// Within its scope, a task may share out its own work among `threads`
// threads, itself among them, where forEachIndex would run it sequentially:
// for the one task that is much larger than those run beside it, given the
// threads that the run leaves idle (fewer tasks than threads). The extra
// threads are started for it.
class LentThreads {
 public:
  explicit LentThreads(unsigned threads);
  ~LentThreads();
  LentThreads(const LentThreads&) = delete;
  LentThreads& operator=(const LentThreads&) = delete;

 private:
  bool lends_;
  unsigned wasLent_ = 1;
};

}  // namespace codewiz
