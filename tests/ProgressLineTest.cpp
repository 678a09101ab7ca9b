// The progress line of a whole-schema run, on a terminal and off it.
#include "codewiz/ProgressLine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "CommandTestSupport.h"

namespace codewiz::test {
namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;

// The prefix "[   7/4000] " takes 12 columns, the count being padded to the width of the total.
// After "Käserei" (12 + 7 = 19 columns) the shorter "PKG" (15) gets four spaces, which wipe the
// rest of the longer line.
TEST(ProgressLineTest, RewritesOneLineInPlaceOnlyWhenOn) {
  std::ostringstream terminal;
  ProgressLine on(terminal, true, 4000);
  on.show(7, "ORDER_DESK");
  // A name of 70 is cut to 60 and "...", so the line is 12 + 63 = 75 columns, the number of spaces
  // the clear then writes.
  on.show(8, std::string(70, 'N'));
  on.clear();
  on.show(9, "Käserei");
  on.show(10, "PKG");
  on.clear();
  // With the line already cleared, this second call must write nothing: the expected text ends
  // with a single blanking.
  on.clear();
  EXPECT_EQ(terminal.str(),
            "\r[   7/4000] ORDER_DESK"
            "\r[   8/4000] " +
                std::string(60, 'N') +
                "..."
                "\r" +
                std::string(75, ' ') +
                "\r"
                "\r[   9/4000] Käserei"
                "\r[  10/4000] PKG    "
                "\r" +
                std::string(15, ' ') + "\r");

  std::ostringstream file;
  ProgressLine off(file, false, 4000);
  off.show(7, "ORDER_DESK");
  off.clear();
  EXPECT_THAT(file.str(), IsEmpty());
}

#ifndef _WIN32
// The command with its standard error (and output) on a terminal of its own.
std::string runOnATerminal(const std::vector<std::string>& arguments) {
  std::vector<std::string> strings{CODEWIZ_COMMAND_PATH};
  strings.insert(strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // Pointers are taken only once the vector is complete, since growing it could move the strings.
  for (std::string& argument : strings)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  int terminal = -1;
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid == 0) {
    ::execv(CODEWIZ_COMMAND_PATH, argv.data());
    ::_exit(127);
  }
  std::string seen;
  char buffer[4096];
  // Once the child's side is closed, read gives 0 or, on Linux, an error; either ends the loop.
  for (ssize_t count; (count = ::read(terminal, buffer, sizeof buffer)) > 0;)
    seen.append(buffer, static_cast<std::size_t>(count));
  ::close(terminal);
  // Reaps the child. Its status is not looked at, so a command that failed to start shows only in
  // the text.
  int status = 0;
  ::waitpid(pid, &status, 0);
  return seen;
}

TEST_F(CommandTest, ProgressLineShowsOnATerminalAndIsClearedAtTheEnd) {
  const fs::path directory = work() / "schema";

  const std::string seen = runOnATerminal({"--from", kPkgFile, "--target", "class", "--all",
                                           "--output-dir", directory.string(), "--jobs", "1"});

  // The terminal turns each line feed into CR LF. Messages clear the line.
  const auto onTheTerminal = [](const std::string& lines) {
    std::string shown;
    for (const char c : lines) {
      if (c == '\n')
        shown += '\r';
      shown += c;
    }
    return shown;
  };
  // The blanks match the line's width in characters, not bytes: 6 + 3 = 9 for PKG, 6 + 7 = 13 for
  // Käserei.
  EXPECT_EQ(seen, "\r[1/2] PKG\r" + std::string(9, ' ') + "\r" +
                      onTheTerminal(kKaeseReiClassNameWarning + kKaeseReiWarning) +
                      "\r[2/2] Käserei\r" + std::string(13, ' ') +
                      "\rcodewiz: 2 written, 0 unchanged, 0 failed\r\n");
}
#endif

}  // namespace
}  // namespace codewiz::test
