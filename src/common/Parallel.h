#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <thread>

namespace codewiz {

// How many threads one piece of the core's work (reading describe files,
// loading a package, generating its text) may use. 1, the default, keeps all
// work on the calling thread: the server stays in its caller's apartment.
// The command sets it from --jobs. Under a limit of the address space or of
// data (ulimit -v, ulimit -d), fewer: the threads' stacks count in full
// against it, and take no more than a quarter of it.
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

// Runs `work` once on the calling thread and once on each of up to `most` - 1
// others at the same time (no more than availableThreads() in all); returns
// when all calls are done. For work that shares itself out among the threads
// that run it, each with a state of its own, such as one generation context
// per worker. Each call runs as within a SequentialScope. The threads are
// those that forEachIndex keeps, so that the phases of a run share one set of
// threads rather than each asking the system for its own; a thread that is
// not free by the time the calling thread's call is done takes no part. When
// a call throws, the exception of one of them is rethrown once all are done.
void onThreads(std::size_t most, const std::function<void()>& work);

// Starts a thread that runs `body`, or throws (std::system_error,
// std::bad_alloc) when none can be had; by default std::thread's
// constructor. Every thread that shares out work is started so, and a run
// goes on with those that could be had, the calling thread at least, so that
// a test can refuse threads as a system under a limit of processes or memory
// does. Not while a run is going; the threads kept so far are ended.
using ThreadStarter = std::function<std::thread(std::function<void()> body)>;
void setThreadStarter(ThreadStarter starter);  // empty: std::thread's constructor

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
