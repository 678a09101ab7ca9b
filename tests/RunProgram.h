#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace codewiz::test {

// Runs `program` (a path) with `arguments` (UTF-8), its standard output and
// standard error written to the two files, and waits for it. Returns its exit
// status, or -1 when it could not be started or did not exit normally.
int runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& standardOutput,
               const std::filesystem::path& standardError);

// The same, but not waited for: the test may end it meanwhile. Returns its
// process ID, or -1 when it could not be started.
int startProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& standardOutput,
                 const std::filesystem::path& standardError);
// Waits for a program that startProgram started: on Windows its exit code
// (-1 when there is none), elsewhere its status as waitpid gives it.
int waitForProgram(int processId);

#ifdef _WIN32
// Ends a program that startProgram started, as the task manager does.
void endProgram(int processId);
#else
// The same as runProgram, but no file that the program writes may grow beyond `bytes`
// (RLIMIT_FSIZE): a write beyond that fails with EFBIG, as on a full disk.
int runProgramWithFileSizeLimit(const std::filesystem::path& program,
                                const std::vector<std::string>& arguments,
                                const std::filesystem::path& standardOutput,
                                const std::filesystem::path& standardError, std::uintmax_t bytes);

// The same as runProgram, but under the limit `limit` (soft and hard) of the
// resource `resource` of setrlimit: RLIMIT_AS for a system whose memory is
// short, say.
int runProgramWithLimit(const std::filesystem::path& program,
                        const std::vector<std::string>& arguments,
                        const std::filesystem::path& standardOutput,
                        const std::filesystem::path& standardError, int resource,
                        std::uintmax_t limit);

// What runProgramAsUser returns when the program could not be started as
// that user: the process may not change to it, or the user cannot reach the
// program.
inline constexpr int kCannotRunAsUser = -2;

// The same as runProgram, but run as the user `uid` in the group `gid` and no
// other: for a test run by the superuser, whom permissions do not stop. The
// two files are opened before the user changes. With `processLimit`, the
// user may have no more than that many processes and threads at once
// (RLIMIT_NPROC, which does not bind the superuser), all of the user's
// processes counted.
int runProgramAsUser(const std::filesystem::path& program,
                     const std::vector<std::string>& arguments,
                     const std::filesystem::path& standardOutput,
                     const std::filesystem::path& standardError, unsigned uid, unsigned gid,
                     std::optional<unsigned> processLimit = std::nullopt);
#endif

// A new, empty directory in the system's directory for temporary files, its
// name starting with `prefix`.
std::filesystem::path makeTemporaryDirectory(std::string_view prefix);

}  // namespace codewiz::test
