// Output files: replaced whole or left as they were, also when the disk
// fills up or a signal ends the command; outputs that are no regular file,
// and an output that is an input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CommandTestSupport.h"
#include "RunProgram.h"

namespace codewiz::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::PrintTo;
using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// --- --output ---------------------------------------------------------------

TEST_F(CommandTest, OutputFileGetsTheTextInsteadOfStandardOutput) {
  const fs::path file = work() / "Pkg.cls";

  const Outcome run = codewiz(
      {"--from", kPkgFile, "--target", "class", "--header-only", "--output", file.string(), "PKG"});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.out, IsEmpty());
  EXPECT_EQ(readFile(file), kScaffoldingOfPkg);
  EXPECT_EQ(entriesOf(work()), std::set<std::string>{"Pkg.cls"});
#ifndef _WIN32
  const mode_t umaskNow = ::umask(0);
  ::umask(umaskNow);
  EXPECT_EQ(fs::status(file).permissions(), static_cast<fs::perms>(0666 & ~umaskNow));
#endif
}

TEST_F(CommandTest, OutputFileMayHaveTheLongestNameThatTheFileSystemAllows) {
  const std::string name = std::string(251, 'n') + ".cls";  // 255 bytes

  const Outcome run = codewiz({"--from", kPkgFile, "--target", "class", "--header-only", "--output",
                               (work() / name).string(), "PKG"});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(readFile(work() / name), kScaffoldingOfPkg);
  EXPECT_EQ(entriesOf(work()), std::set<std::string>{name});
}

TEST_F(CommandTest, OutputFileIsReplacedKeepingItsPermissions) {
  const fs::path file = work() / "Pkg.cls";
  writeFile(file, std::string(4096, 'x'));  // longer than the new text
#ifndef _WIN32
  fs::permissions(file, static_cast<fs::perms>(0640));
#endif

  const Outcome run = codewiz(
      {"--from", kPkgFile, "--target", "class", "--header-only", "--output", file.string(), "PKG"});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(readFile(file), kScaffoldingOfPkg);
#ifndef _WIN32
  EXPECT_EQ(fs::status(file).permissions(), static_cast<fs::perms>(0640));
#endif
}

// Whether the class module of packageOfLongNames(clefs) calls every
// procedure under its whole name, in order: each clef as its two halves.
bool callsEveryLongName(const std::string& text, int clefs) {
  const std::string statements = joinedContinuations(text);
  std::size_t at = 0;
  for (int i = 0; i < kLongNames; ++i) {
    std::string call = "(\"Begin BIG.\"\"S" + std::to_string(i) + "_\"";
    for (int clef = 0; clef < clefs; ++clef)
      call += " & ChrW(55348) & ChrW(56606)";
    at = statements.find(call + " & \"\"\"(); end;\")", at);
    if (at == std::string::npos)
      return false;
  }
  return true;
}

// Names of characters outside the 16 bits, in lines longer than Visual Basic
// reads, in a text of more than a megabyte.
TEST_F(CommandTest, LargeOutputFileHoldsTheTextThatStandardOutputGets) {
  for (const int clefs : {100, 101, 102, 103}) {
    SCOPED_TRACE(clefs);
    const fs::path from = work() / "big.json";
    writeFile(from, packageOfLongNames(clefs));
    const fs::path file = work() / "Big.cls";

    const Outcome printed = codewiz({"--from", from.string(), "--target", "class", "BIG"});
    const Outcome written =
        codewiz({"--from", from.string(), "--target", "class", "--output", file.string(), "BIG"});

    EXPECT_EQ(written.exitCode, 0) << written.err;
    EXPECT_EQ(written.err, printed.err);
    EXPECT_THAT(written.out, IsEmpty());
    const std::string text = readFile(file);
    EXPECT_GT(text.size(), std::size_t{1} << 20);
    EXPECT_TRUE(text == printed.out);
    EXPECT_TRUE(callsEveryLongName(text, clefs));
  }
}

// A new file renamed over the old one: whoever holds the old file, by an open
// descriptor or by a hard link, keeps its text whole.
TEST_F(CommandTest, OutputFileIsReplacedNotWrittenOver) {
  const fs::path file = work() / "Pkg.cls";
  const std::string old(4096, 'x');
  writeFile(file, old);
  fs::create_hard_link(file, work() / "link.cls");
#ifndef _WIN32
  // Windows does not replace a file that others hold open.
  std::ifstream reader(file, std::ios::binary);
#endif

  const Outcome run = codewiz(
      {"--from", kPkgFile, "--target", "class", "--header-only", "--output", file.string(), "PKG"});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(readFile(file), kScaffoldingOfPkg);
  EXPECT_EQ(readFile(work() / "link.cls"), old);
#ifndef _WIN32
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), {}), old);
#endif
  EXPECT_EQ(entriesOf(work()), (std::set<std::string>{"Pkg.cls", "link.cls"}));
}

#ifndef _WIN32
// As for mv, the directory's permissions decide.
TEST_F(CommandTest, ReadOnlyOutputFileInAWritableDirectoryIsReplacedAndStaysReadOnly) {
  const fs::path file = work() / "Pkg.cls";
  writeFile(file, "old\r\n");
  fs::permissions(file, static_cast<fs::perms>(0444));

  const Outcome run = codewiz(
      {"--from", kPkgFile, "--target", "class", "--header-only", "--output", file.string(), "PKG"});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(readFile(file), kScaffoldingOfPkg);
  EXPECT_EQ(fs::status(file).permissions(), static_cast<fs::perms>(0444));
  EXPECT_EQ(entriesOf(work()), std::set<std::string>{"Pkg.cls"});
}

TEST_F(CommandTest, OutputFileStaysAsItWasWhenTheDiskFillsUp) {
  const fs::path file = work() / "Desk.cls";
  const fs::path big = work() / "big.json";
  writeFile(big, packageOfLongNames(0));
  const std::string example = (fs::path(CODEWIZ_EXAMPLES_DIR) / "order_desk.json").string();
  // The example's class module is some 7 KB; its warnings and the error fit
  // in 4 KB. The large package's text, written out on several threads while
  // it is generated, is far more than 64 KB.
  const struct {
    std::string from;
    std::string package;
    std::uintmax_t bytes;
  } fullDisks[] = {{example, "ORDER_DESK", 4096}, {big.string(), "BIG", 64 << 10}};
  for (const auto& disk : fullDisks) {
    SCOPED_TRACE(disk.package);
    writeFile(file, "kept\r\n");

    const Outcome run = codewizOnAFullDisk(
        {"--from", disk.from, "--target", "class", "--output", file.string(), disk.package},
        disk.bytes);

    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_THAT(run.err, AllOf(HasSubstr("codewiz: error: cannot write " + file.string() + ": "),
                               EndsWith(": "s + std::strerror(EFBIG) + "\n")));
    EXPECT_EQ(readFile(file), "kept\r\n");
    EXPECT_EQ(entriesOf(work()), (std::set<std::string>{"Desk.cls", "big.json"}));
  }
}
#endif

// The description of a package of `procedures` procedures of three
// arguments each.
std::string packageOfProcedures(int procedures) {
  std::string subprograms;
  for (int i = 0; i < procedures; ++i) {
    if (i > 0)
      subprograms += ", ";
    subprograms += R"({"name": "P)" + std::to_string(i) + R"(", "value": {"type": 12, )" +
                   R"("attributes": {"Arguments": {"attributes": [)";
    const char* separator = "";
    for (const char* name : {"A1", "A2", "A3"}) {
      subprograms += std::exchange(separator, ", ");
      subprograms += R"({"name": ")";
      subprograms += name;
      subprograms += R"(", "value": {"attributes": {"name": ")";
      subprograms += name;
      subprograms += R"(", "DataType": 2, "IO mode": "in/out", "DataSize": 22, )"
                     R"("Precision": 0, "Scale": 0, "Next-Level-Arguments": {}}}})";
    }
    subprograms += "]}}}}";
  }
  return R"({"type": 16, "attributes": {"Subprograms": {"attributes": [)" + subprograms + "]}}}";
}

// A describe file of the packages MANY1 to MANY<packages>, each of
// `procedures` procedures.
std::string packagesOfProcedures(int packages, int procedures) {
  const std::string package = packageOfProcedures(procedures);
  std::string objects;
  for (int i = 1; i <= packages; ++i) {
    if (i > 1)
      objects += ", ";
    objects += R"("MANY)" + std::to_string(i) + R"(": )";
    objects += package;
  }
  return R"({"objects": {)" + objects + "}}";
}

// The temporary files of replacements in `directory`.
std::size_t temporaryFilesIn(const fs::path& directory) {
  const std::set<std::string> names = entriesOf(directory);
  return static_cast<std::size_t>(std::count_if(names.begin(), names.end(), [](const auto& name) {
    return name.starts_with(".") && name.find(".tmp-") != std::string::npos;
  }));
}

#ifndef _WIN32
// Stops the command `processId` once `directory` holds at least `atLeast`
// temporary files, and holds one still when it has stopped; false when the
// command ended before, or the time ran out.
bool stopWhileWriting(int processId, const fs::path& directory, std::size_t atLeast) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::chrono::steady_clock::now() < giveUp) {
    int status = 0;
    if (::waitpid(processId, &status, WNOHANG) != 0)
      return false;  // the status is lost: the caller tries again
    if (temporaryFilesIn(directory) >= atLeast) {
      ::kill(processId, SIGSTOP);
      ::waitpid(processId, &status, WUNTRACED);
      if (!WIFSTOPPED(status))
        return false;
      if (temporaryFilesIn(directory) > 0)
        return true;
      ::kill(processId, SIGCONT);  // they were renamed before it stopped
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ::kill(processId, SIGKILL);
  waitForProgram(processId);
  return false;
}

// The status of `processId` once it ends, or null when it has not ended in
// two minutes: it is then killed.
std::optional<int> waitWithinMinutes(int processId) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::chrono::steady_clock::now() < giveUp) {
    int status = 0;
    if (::waitpid(processId, &status, WNOHANG) == processId)
      return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::kill(processId, SIGKILL);
  waitForProgram(processId);
  return std::nullopt;
}

// Ended by a signal while it writes, the command leaves the old output as it
// was and no temporary file beside it, and ends as the signal ends a program,
// even as many threads make files: a signal that it was started ignoring
// (under nohup) does not stop it.
TEST_F(CommandTest, CommandEndedWhileWritingLeavesTheOldOutputAndNoTemporaryFile) {
  const fs::path from = work() / "many.json";
  const fs::path outputs = work() / "outputs";
  const fs::path file = outputs / "Many.cls";
  const std::vector<std::string> one = {"--from",   from.string(), "--target", "class",
                                        "--output", file.string(), "MANY1"};
  const std::vector<std::string> all = {"--from",         from.string(), "--target",
                                        "class",          "--all",       "--output-dir",
                                        outputs.string(), "--jobs",      "32"};
  const struct {
    std::string name;
    int signal;
    bool underNohup;
    const std::vector<std::string>& arguments;
    int packages;
    int procedures;
    std::size_t temporaryFiles;  // to wait for
  } endings[] = {
      {"interrupt", SIGINT, false, one, 1, 20000, 1},
      {"terminate", SIGTERM, false, one, 1, 20000, 1},
      {"hangup", SIGHUP, false, one, 1, 20000, 1},
      {"closed pipe", SIGPIPE, false, one, 1, 20000, 1},
      {"quit", SIGQUIT, false, one, 1, 20000, 1},
      {"user signal 1", SIGUSR1, false, one, 1, 20000, 1},
      {"user signal 2", SIGUSR2, false, one, 1, 20000, 1},
      {"alarm", SIGALRM, false, one, 1, 20000, 1},
      {"virtual timer", SIGVTALRM, false, one, 1, 20000, 1},
      {"profiling timer", SIGPROF, false, one, 1, 20000, 1},
      {"processor time limit", SIGXCPU, false, one, 1, 20000, 1},
      {"file size limit", SIGXFSZ, false, one, 1, 20000, 1},
      {"hangup under nohup", SIGHUP, true, one, 1, 20000, 1},
      {"terminate with 32 threads writing", SIGTERM, false, all, 128, 1000, 2},
  };
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.name);
    // A machine fast enough to write the files before they are seen gets
    // larger packages.
    int processId = -1;
    bool stopped = false;
    for (int procedures = ending.procedures; !stopped && procedures <= 16 * ending.procedures;
         procedures *= 2) {
      fs::remove_all(outputs);
      fs::create_directory(outputs);
      writeFile(file, "kept\r\n");
      writeFile(from, packagesOfProcedures(ending.packages, procedures));
      std::vector<std::string> arguments = ending.arguments;
      fs::path program = CODEWIZ_COMMAND_PATH;
      if (ending.underNohup) {
        arguments.insert(arguments.begin(), program.string());
        program = "/usr/bin/nohup";
      }
      processId = startProgram(program, arguments, capture() / "stdout", capture() / "stderr");
      ASSERT_GT(processId, 0);
      stopped = stopWhileWriting(processId, outputs, ending.temporaryFiles);
    }
    ASSERT_TRUE(stopped) << "the command was always done before it could be stopped";

    ::kill(processId, ending.signal);
    ::kill(processId, SIGCONT);
    const std::optional<int> status = waitWithinMinutes(processId);

    ASSERT_TRUE(status) << "the command did not end";
    if (ending.underNohup) {
      ASSERT_TRUE(WIFEXITED(*status));
      EXPECT_EQ(WEXITSTATUS(*status), 0) << readFile(capture() / "stderr");
      EXPECT_THAT(readFile(file), StartsWith("VERSION 1.0 CLASS"));
    } else {
      ASSERT_TRUE(WIFSIGNALED(*status));
      EXPECT_EQ(WTERMSIG(*status), ending.signal);
      EXPECT_EQ(readFile(file), "kept\r\n");
    }
    EXPECT_EQ(temporaryFilesIn(outputs), 0u) << ::testing::PrintToString(entriesOf(outputs));
  }
}
#else
// Ended from outside while the text goes into the output file, the command
// leaves the old file as it was and no temporary file beside it.
TEST_F(CommandTest, CommandEndedWhileWritingLeavesTheOldOutputAndNoTemporaryFile) {
  const fs::path from = work() / "many.json";
  const fs::path outputs = work() / "outputs";
  const fs::path file = outputs / "Many.cls";
  fs::create_directory(outputs);
  // A machine fast enough to write the whole file before it is seen gets a
  // larger package.
  bool endedWhileWriting = false;
  for (int procedures = 20000; !endedWhileWriting && procedures <= 320000; procedures *= 2) {
    writeFile(from, packagesOfProcedures(1, procedures));
    writeFile(file, "kept\r\n");
    const int processId = startProgram(
        CODEWIZ_COMMAND_PATH,
        {"--from", from.string(), "--target", "class", "--output", file.string(), "MANY1"},
        capture() / "stdout", capture() / "stderr");
    ASSERT_GT(processId, 0);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (temporaryFilesIn(outputs) == 0 && readFile(file) == "kept\r\n") {
      ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "no temporary file was made";
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    endProgram(processId);
    const int exitCode = waitForProgram(processId);
    endedWhileWriting = readFile(file) == "kept\r\n";
    if (endedWhileWriting) {
      EXPECT_EQ(exitCode, 1) << readFile(capture() / "stderr");
    }
  }
  ASSERT_TRUE(endedWhileWriting) << "the command was always done before it could be ended";
  EXPECT_EQ(entriesOf(outputs), std::set<std::string>{"Many.cls"});
}
#endif

struct FailedRunCase {
  std::string name;
  std::vector<std::string> arguments;
  int exitCode;
};

class OutputUntouchedTest : public CommandTest,
                            public ::testing::WithParamInterface<FailedRunCase> {};

TEST_P(OutputUntouchedTest, LeavesTheOutputFileAsItWas) {
  const fs::path file = work() / "kept.bas";
  writeFile(file, "kept\r\n");
  std::vector<std::string> arguments = GetParam().arguments;
  arguments.insert(arguments.end() - 1, {"--output", file.string()});

  const Outcome run = codewiz(arguments);

  EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.err;
  EXPECT_THAT(run.out, IsEmpty());
  EXPECT_EQ(readFile(file), "kept\r\n");
  EXPECT_EQ(entriesOf(work()), std::set<std::string>{"kept.bas"});
}

INSTANTIATE_TEST_SUITE_P(
    Failures, OutputUntouchedTest,
    ::testing::Values(
        FailedRunCase{"not_a_package", {"--from", kPkgFile, "--target", "module", "AUDIT_LOG"}, 1},
        FailedRunCase{"strict_with_warnings",
                      {"--from", (kFixtures / "shaky.json").string(), "--target", "module",
                       "--strict", "SHAKY"},
                      1},
        FailedRunCase{
            "malformed_describe_file",
            {"--from", (kFixtures / "malformed.json").string(), "--target", "module", "BROKEN"},
            2}),
    caseName<FailedRunCase>);

TEST_F(CommandTest, UnwritableOutputPlaceFailsWithoutLeavingAnything) {
  writeFile(work() / "plain_file", "");
  std::vector<fs::path> places{work() / "missing_directory" / "out.bas",
                               work() / "plain_file" / "out.bas"};
#ifndef _WIN32
  // Not writable by anyone, the superuser included.
  places.push_back(fs::path("/proc") / "codewiz-out.bas");
#endif

  for (const fs::path& place : places) {
    SCOPED_TRACE(place.string());
    const Outcome run =
        codewiz({"--from", kPkgFile, "--target", "class", "--output", place.string(), "PKG"});

    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_THAT(run.err, StartsWith("codewiz: error: cannot write " + place.string() + ": "));
    EXPECT_FALSE(fs::exists(place));
  }
  EXPECT_EQ(entriesOf(work()), std::set<std::string>{"plain_file"});
}

#ifndef _WIN32
// A directory that its owner may not write to. Permissions do not stop the
// superuser, who so runs the command as nobody: nobody owns the directory,
// and the way to it and the input are open to others.
TEST_F(CommandTest, ReadOnlyOutputDirectoryIsNotWrittenInto) {
  const fs::path readOnly = work() / "read_only";
  fs::create_directory(readOnly);
  const fs::path from = work() / "pkg.json";
  fs::copy_file(kPkgFile, from);
  const fs::path place = readOnly / "out.bas";
  const std::vector<std::string> arguments{"--from",   from.string(),  "--target", "module",
                                           "--output", place.string(), "PKG"};
  Outcome run;
  if (::geteuid() == 0) {
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr || nobody->pw_uid == 0)
      GTEST_SKIP() << "run as the superuser, and there is no user nobody to run the command as";
    ASSERT_EQ(::chown(readOnly.c_str(), nobody->pw_uid, nobody->pw_gid), 0) << std::strerror(errno);
    for (const fs::path& way : {root_, work()})
      fs::permissions(way, fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(from, fs::perms::others_read, fs::perm_options::add);
    fs::permissions(readOnly, static_cast<fs::perms>(0555));
    run = outcome(runProgramAsUser(CODEWIZ_COMMAND_PATH, arguments, capture() / "stdout",
                                   capture() / "stderr", nobody->pw_uid, nobody->pw_gid));
    if (run.exitCode == kCannotRunAsUser)
      GTEST_SKIP() << "run as the superuser, who may not run the command as nobody, or nobody "
                      "cannot reach "
                   << CODEWIZ_COMMAND_PATH;
  } else {
    fs::permissions(readOnly, static_cast<fs::perms>(0555));
    run = codewiz(arguments);
  }

  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.err, "codewiz: error: cannot write " + place.string() +
                         ": cannot create a temporary file in " + readOnly.string() + ": " +
                         std::strerror(EACCES) + "\n");
  EXPECT_THAT(entriesOf(readOnly), IsEmpty());
  fs::permissions(readOnly, fs::perms::owner_all, fs::perm_options::add);
}
#endif

#ifndef _WIN32
// An output that is no regular file is written in place, as the shell's ">"
// writes it: a FIFO's reader gets the text, a device keeps its node, and a
// socket, which no file can be opened on, is an error that leaves it.
TEST_F(CommandTest, AnOutputThatIsNoRegularFileIsWrittenInPlace) {
  const fs::path hello = fs::path(CODEWIZ_EXAMPLES_DIR) / "hello.json";
  const std::vector<std::string> run = {"--from", hello.string(), "--target", "script", "HELLO"};
  const std::string text = codewiz(run).out;
  ASSERT_THAT(text, HasSubstr("Public Sub GREET("));
  const auto writeTo = [&](const fs::path& output) {
    std::vector<std::string> arguments = run;
    arguments.insert(arguments.end() - 1, {"--output", output.string()});
    return codewiz(arguments);
  };

  // The reader is there before the command, and the text fits into the pipe.
  const fs::path fifo = work() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const Outcome toFifo = writeTo(fifo);
  std::string read(text.size() + 1, '\0');
  const ssize_t got = ::read(reader, read.data(), read.size());
  ::close(reader);
  read.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  EXPECT_EQ(toFifo.exitCode, 0) << toFifo.err;
  EXPECT_EQ(read, text);
  EXPECT_TRUE(fs::is_fifo(fifo));

  // A node of the null device of the test's own, where it may be made.
  const fs::path null = work() / "null";
  if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    const Outcome toNull = writeTo(null);
    EXPECT_EQ(toNull.exitCode, 0) << toNull.err;
    EXPECT_TRUE(fs::is_character_file(null));
  }

  const fs::path socketPath = work() / "socket";
  const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listening, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const Outcome toSocket = writeTo(socketPath);
  ::close(listening);
  EXPECT_EQ(toSocket.exitCode, 1);
  EXPECT_EQ(toSocket.err, "codewiz: error: cannot write " + socketPath.string() +
                              ": cannot open it for writing: No such device or address\n");
  EXPECT_TRUE(fs::is_socket(socketPath));
  // No temporary file stays beside any of them.
  std::set<std::string> expected = {"fifo", "socket"};
  if (fs::exists(null))
    expected.insert("null");
  EXPECT_EQ(entriesOf(work()), expected);
}
#endif

// An output that is one of the inputs, by its name or through a link, would
// overwrite the user's source: it is refused before anything is read.
TEST_F(CommandTest, AnInputIsNeverTheOutput) {
  const fs::path source = work() / "od.pks";
  const std::string text = readFile(fs::path(CODEWIZ_EXAMPLES_DIR) / "order_desk.pks");
  writeFile(source, text);
  const fs::path types = fs::path(CODEWIZ_EXAMPLES_DIR) / "order_desk_types.sql";
  // The links where the system makes them (wine makes no symbolic link).
  std::vector<fs::path> outputs = {source};
  std::error_code noLink;
  fs::create_hard_link(source, work() / "hard.cls", noLink);
  if (!noLink)
    outputs.push_back(work() / "hard.cls");
  fs::create_symlink(source, work() / "symbolic.cls", noLink);
  if (!noLink)
    outputs.push_back(work() / "symbolic.cls");
#ifndef _WIN32
  EXPECT_EQ(outputs.size(), 3u);
#endif
  for (const fs::path& output : outputs) {
    const Outcome run = codewiz({"--source", types.string(), "--source", source.string(),
                                 "--target", "class", "--output", output.string(), "ORDER_DESK"});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(run.err, "codewiz: error: the output " + output.string() + " is the input " +
                           source.string() +
                           " (one file, by device and inode); nothing is read or written\n");
    EXPECT_EQ(readFile(source), text);
  }

  // In a whole schema, the describe file of a package written where it came from.
  const fs::path dir = work() / "schema";
  fs::create_directory(dir);
  const fs::path described = dir / "ORDER_DESK.json";
  const std::string example = readFile(kExample);
  writeFile(described, example);
  const Outcome batch = codewiz({"--from", described.string(), "--target", "describe",
                                 "--output-dir", dir.string(), "ORDER_DESK"});
  EXPECT_EQ(batch.exitCode, 1) << batch.err;
  EXPECT_THAT(batch.err, HasSubstr("codewiz: error: ORDER_DESK: " + described.string() +
                                   " is the input " + described.string() +
                                   " (one file, by device and inode); nothing written\n"));
  EXPECT_EQ(readFile(described), example);
}

}  // namespace
}  // namespace codewiz::test
