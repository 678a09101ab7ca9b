/*
 * Runs a program as a child process with its output and errors sent to files, and makes temporary
 * directories. Windows and the other systems each have their own startProgram and waitForProgram,
 * which runProgram joins into one call; a process started directly has to be waited for once to
 * release it. Windows keeps the open handles in a map by process ID, while elsewhere the ID alone
 * is enough. Where a resource limit or another user must be set before the program begins, the
 * child is forked and prepared by hand instead of spawned. A result of -1 means that the program
 * did not start or gave no exit code.
 */
#include "RunProgram.h"

#include <random>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#include <map>
#include <optional>

#include "common/Text.h"
#else
#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

// POSIX leaves it to the program to declare this. It is handed to spawn and exec so that the child
// gets the same environment.
extern char** environ;
#endif

namespace codewiz::test {

namespace fs = std::filesystem;

#ifdef _WIN32
namespace {

std::wstring wide(std::string_view utf8) {
  const std::optional<std::u16string> utf16 = utf8ToUtf16(utf8);
  if (!utf16) {
    throw std::invalid_argument("a Windows command line is UTF-16: not valid UTF-8");
  }
  // wchar_t has 16 bits on Windows, so the UTF-16 units carry over one for one.
  return {utf16->begin(), utf16->end()};
}

// One argument as the C runtime's parser of the command line reads it back:
// quoted when needed, with the backslashes before a quote doubled.
std::wstring quoted(const std::wstring& argument) {
  // An empty argument has to be quoted too, or it would vanish from the command line.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring result = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Before a quote, n backslashes become 2n + 1, the last one escaping the quote: a\"b gives
    // a\\\"b. Before any other character they stay as they are.
    result.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    result.push_back(c);
  }
  result.append(2 * backslashes, L'\\');
  result.push_back(L'"');
  return result;
}

HANDLE inheritableFile(const fs::path& path) {
  // The TRUE makes the handle inheritable; without it the child could not write to the file.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Under wine on a loaded machine, a test has seen the command fail to start
// though nothing was wrong with it. A process that did not start has done
// nothing yet, so it is tried once more; the error is told either way.
bool startProcess(const fs::path& program, std::wstring& commandLine, STARTUPINFOW& startup,
                  PROCESS_INFORMATION& process) {
  for (int attempt = 1;; ++attempt) {
    // CreateProcessW may write into the command line, hence the modifiable string. The TRUE lets
    // the child inherit the output handles.
    if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                         nullptr, &startup, &process)) {
      return true;
    }
    std::fprintf(stderr, "runProgram: starting %ls failed, error %lu (attempt %d)\n",
                 program.c_str(), ::GetLastError(), attempt);
    if (attempt == 2) {
      return false;
    }
    ::Sleep(200);
  }
}

// The processes started and not yet waited for, by ID: a process's ID names
// it only while a handle to it is open.
std::map<int, HANDLE>& startedProcesses() {
  static std::map<int, HANDLE> started;
  return started;
}

}  // namespace

int runProgram(const fs::path& program, const std::vector<std::string>& arguments,
               const fs::path& standardOutput, const fs::path& standardError) {
  const int processId = startProgram(program, arguments, standardOutput, standardError);
  return processId < 0 ? -1 : waitForProgram(processId);
}

int startProgram(const fs::path& program, const std::vector<std::string>& arguments,
                 const fs::path& standardOutput, const fs::path& standardError) {
  std::wstring commandLine = quoted(program.wstring());
  for (const std::string& argument : arguments) {
    commandLine += L' ' + quoted(wide(argument));
  }
  const HANDLE out = inheritableFile(standardOutput);
  const HANDLE err = inheritableFile(standardError);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  // The order matters: no process is started unless both files could be opened.
  const bool started = out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
                       startProcess(program, commandLine, startup, process);
  // The child has its own inherited handles, so these copies are closed whether or not it started.
  for (const HANDLE handle : {out, err}) {
    if (handle != INVALID_HANDLE_VALUE) {
      ::CloseHandle(handle);
    }
  }
  if (!started) {
    return -1;
  }
  ::CloseHandle(process.hThread);
  const auto processId = static_cast<int>(process.dwProcessId);
  // The process handle stays open here until waitForProgram takes it out and closes it.
  startedProcesses()[processId] = process.hProcess;
  return processId;
}

int waitForProgram(int processId) {
  // Throws std::out_of_range for an ID that was not started here or has already been waited for.
  const HANDLE process = startedProcesses().at(processId);
  // From here on endProgram no longer finds this process, even while the wait goes on.
  startedProcesses().erase(processId);
  ::WaitForSingleObject(process, INFINITE);
  DWORD exitCode = 0;
  const bool exited = ::GetExitCodeProcess(process, &exitCode);
  ::CloseHandle(process);
  return exited ? static_cast<int>(exitCode) : -1;
}

// Ends the process with exit code 1 but keeps its entry, so waitForProgram must still be called to
// close the handle.
void endProgram(int processId) {
  ::TerminateProcess(startedProcesses().at(processId), 1);
}
#else
namespace {

// The program and its arguments as the null-terminated array that exec takes.
class ArgumentVector {
 public:
  ArgumentVector(const fs::path& program, const std::vector<std::string>& arguments)
      : words_{program.string()} {
    words_.insert(words_.end(), arguments.begin(), arguments.end());
    // Runs only after every word is in place, as growing words_ could move the strings and leave
    // pointers dangling.
    for (std::string& word : words_) {
      pointers_.push_back(word.data());
    }
    pointers_.push_back(nullptr);
  }
  // The pointers point into words_, which a copy would not share.
  ArgumentVector(const ArgumentVector&) = delete;
  ArgumentVector& operator=(const ArgumentVector&) = delete;

  char* const* get() const { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

// Turns the raw wait status into an exit code. A program ended by a signal has none and gives -1,
// the same as one that did not start.
int exitStatusOf(pid_t pid) {
  const int status = waitForProgram(pid);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int runProgram(const fs::path& program, const std::vector<std::string>& arguments,
               const fs::path& standardOutput, const fs::path& standardError) {
  const int pid = startProgram(program, arguments, standardOutput, standardError);
  return pid < 0 ? -1 : exitStatusOf(pid);
}

int startProgram(const fs::path& program, const std::vector<std::string>& arguments,
                 const fs::path& standardOutput, const fs::path& standardError) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child itself opens the files as descriptors 1 and 2, so the parent has none to close.
  posix_spawn_file_actions_addopen(&actions, 1, standardOutput.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, standardError.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  ArgumentVector argv(program, arguments);
  // As from a shell's prompt: every signal with its default action and none
  // blocked, whatever the tests were started with (nohup, a script's &).
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigfillset(&all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  // Without these flags posix_spawn would ignore both signal sets.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.get(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number, and pid means something only when that is 0.
  return spawned != 0 ? -1 : pid;
}

// Returns the status as waitpid encodes it, not the exit code as on Windows; it has to be decoded
// with WIFEXITED and WEXITSTATUS, as exitStatusOf does.
int waitForProgram(int processId) {
  int status = 0;
  ::waitpid(processId, &status, 0);
  return status;
}

namespace {

// posix_spawn cannot set a limit: fork, and only async-signal-safe calls
// until exec.
int runUnderLimit(const fs::path& program, const std::vector<std::string>& arguments,
                  const fs::path& standardOutput, const fs::path& standardError, int resource,
                  std::uintmax_t value, bool ignoreFileSizeSignal) {
  // Built before the fork, because allocating memory in the child would not be async-signal-safe.
  ArgumentVector argv(program, arguments);
  // Soft and hard limit are equal, so an unprivileged program cannot raise its own limit again.
  const rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(standardOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(standardError.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The limit comes after the files are open, so that a low limit on descriptors, say, does not
    // stop the setup. An ignored signal stays ignored across exec. Any failure ends the child with
    // 127.
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
        ::setrlimit(resource, &limit) != 0 ||
        (ignoreFileSizeSignal && ::signal(SIGXFSZ, SIG_IGN) == SIG_ERR)) {
      ::_exit(127);
    }
    ::execve(program.c_str(), argv.get(), environ);
    ::_exit(127);
  }
  return pid < 0 ? -1 : exitStatusOf(pid);
}

}  // namespace

int runProgramWithFileSizeLimit(const fs::path& program, const std::vector<std::string>& arguments,
                                const fs::path& standardOutput, const fs::path& standardError,
                                std::uintmax_t bytes) {
  // Ignored, the signal lets the write beyond the limit fail instead of
  // ending the program.
  return runUnderLimit(program, arguments, standardOutput, standardError, RLIMIT_FSIZE, bytes,
                       true);
}

int runProgramWithLimit(const fs::path& program, const std::vector<std::string>& arguments,
                        const fs::path& standardOutput, const fs::path& standardError, int resource,
                        std::uintmax_t limit) {
  return runUnderLimit(program, arguments, standardOutput, standardError, resource, limit, false);
}

// Needs the privilege to change user and groups. Failing to prepare or start the program gives
// kCannotRunAsUser, while a pipe or fork that fails gives -1.
int runProgramAsUser(const fs::path& program, const std::vector<std::string>& arguments,
                     const fs::path& standardOutput, const fs::path& standardError, unsigned uid,
                     unsigned gid, std::optional<unsigned> processLimit) {
  ArgumentVector argv(program, arguments);
  // The 0 is only a filler: the child sets the limit only when processLimit has a value.
  const rlim_t processes = processLimit.value_or(0);
  const rlimit limit{processes, processes};
  // The child tells why it could not start through the pipe, which exec
  // closes: the parent reads nothing once the program runs.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    return -1;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    // Opened before the change of user, so the new user needs no right to create these files.
    const int out = ::open(standardOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(standardError.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Groups go first and the user last, since after setuid the process may lack the privilege to
    // change its groups. The chain stops at the first failure, leaving its errno for the report.
    if (out >= 0 && err >= 0 && ::dup2(out, 1) >= 0 && ::dup2(err, 2) >= 0 &&
        (!processLimit || ::setrlimit(RLIMIT_NPROC, &limit) == 0) && ::setgroups(0, nullptr) == 0 &&
        ::setgid(static_cast<gid_t>(gid)) == 0 && ::setuid(static_cast<uid_t>(uid)) == 0) {
      ::execve(program.c_str(), argv.get(), environ);
    }
    // Saved at once, before the write can change errno.
    const int error = errno;
    [[maybe_unused]] const ssize_t told = ::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    return -1;
  }
  int error = 0;
  ssize_t read = 0;
  do {
    // Gives 0 when exec has closed the child's end, or the bytes of the error. The parent has
    // closed its own writing end first; otherwise this would wait forever.
    read = ::read(report[0], &error, sizeof error);
  } while (read < 0 && errno == EINTR);
  ::close(report[0]);
  // The child is reaped in either case, before the result is chosen.
  const int status = exitStatusOf(pid);
  // The report, not the status, decides, so a program that itself exits with 127 is not taken for
  // one that could not start.
  return read > 0 ? kCannotRunAsUser : status;
}
#endif

// The caller owns the directory and has to remove it.
fs::path makeTemporaryDirectory(std::string_view prefix) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path directory =
        fs::temp_directory_path() / (std::string(prefix) + std::to_string(random()));
    // Returns false if the directory already exists, so one made by someone else is never handed
    // out and another number is tried. Other errors throw.
    if (fs::create_directory(directory)) {
      return directory;
    }
  }
  throw std::runtime_error("cannot create a temporary directory");
}

}  // namespace codewiz::test
