// The main of each GoogleTest program under wine. It ends the process in two
// steps of its own, once the results are printed.
//
// First it waits until every thread of the process has started. On Windows,
// GoogleTest starts a thread that watches each thread that uses its
// per-thread state (a SCOPED_TRACE is enough), and a short test can end while
// that watcher is still starting. 32-bit wine then crashes the process at its
// exit: the new thread, stopped before its thread environment block is set
// up, faults in wine's signal handler, and the program that passed ends with
// SIGSEGV.
//
// Then it terminates the process instead of exiting, so that once the results
// are known, nothing of wine's process exit, where 32-bit wine has crashed
// before, can change the program's status. Nothing that a test checks runs in
// that exit, and the script host's tests exit as a host does.
#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

namespace {

// The threads that have started and not yet ended, as the loader reports
// them to this program's TLS callback.
SRWLOCK startedLock = SRWLOCK_INIT;

std::set<DWORD>& startedThreads() {
  static auto* threads = new std::set<DWORD>;  // never destroyed: threads end after exit begins
  return *threads;
}

void NTAPI recordThread(PVOID, DWORD reason, PVOID) {
  if (reason != DLL_THREAD_ATTACH && reason != DLL_THREAD_DETACH)
    return;
  AcquireSRWLockExclusive(&startedLock);
  if (reason == DLL_THREAD_ATTACH)
    startedThreads().insert(GetCurrentThreadId());
  else
    startedThreads().erase(GetCurrentThreadId());
  ReleaseSRWLockExclusive(&startedLock);
}

bool hasStarted(DWORD thread) {
  AcquireSRWLockShared(&startedLock);
  const bool started = startedThreads().count(thread) != 0;
  ReleaseSRWLockShared(&startedLock);
  return started;
}

// Whether every other thread of this process has started.
bool othersStarted() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE)
    return true;
  bool started = true;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more && started;
       more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId() &&
        entry.th32ThreadID != GetCurrentThreadId())
      started = hasStarted(entry.th32ThreadID);
  }
  CloseHandle(snapshot);
  return started;
}

// Bounded: a thread that never starts is wine's to report, not a reason for
// the program to hang.
void waitForOthersToStart() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!othersStarted() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace

// The loader calls the callbacks of the section .CRT$XL* in each new thread
// once it is set up, and as each thread ends.
extern "C" __attribute__((section(".CRT$XLY"), used))
const PIMAGE_TLS_CALLBACK codewizRecordThread = recordThread;

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  waitForOthersToStart();
  std::fflush(stdout);
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  return status;
}
