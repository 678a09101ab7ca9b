/*
 * Builds inputs for the codewiz command, runs it and gathers what it wrote. SetUp makes a capture
 * and a work directory under a fresh root; a run sends its streams to two files in capture, and
 * outcome reads them back beside the exit code. Runs of one test share those two files, so outcome
 * copies their text into the Outcome before another run starts.
 */
#include "CommandTestSupport.h"

#include <sstream>

#include "RunProgram.h"

namespace codewiz::test {

namespace fs = std::filesystem;

// With three clefs the first name is "S0_" and three symbols: 3 + 3 * 4 = 15 bytes of UTF-8, but 3
// + 3 * 2 = 9 units of UTF-16.
std::string packageOfLongNames(int clefs) {
  std::string subprograms;
  for (int i = 0; i < kLongNames; ++i) {
    if (i > 0)
      subprograms += ", ";
    subprograms += R"({"name": "S)" + std::to_string(i) + "_";
    for (int clef = 0; clef < clefs; ++clef)
      subprograms += "\xF0\x9D\x84\x9E";  // U+1D11E
    subprograms += R"(", "value": {"type": 12, "attributes": {"Arguments": {}}}})";
  }
  return describeFile({{"BIG", R"({"type": 16, "attributes": {"Subprograms": {"attributes": [)" +
                                   subprograms + "]}}}"}});
}

std::vector<std::string> warningsIn(const std::string& err) {
  std::vector<std::string> warnings;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("codewiz: warning: "))
      warnings.push_back(line);
  }
  return warnings;
}

void CommandTest::SetUp() {
  root_ = makeTemporaryDirectory("codewiz-command-");
  fs::create_directory(capture());
  fs::create_directory(work());
}

void CommandTest::TearDown() {
  if (!root_.empty()) {
    fs::remove_all(root_);
  }
}

Outcome CommandTest::codewiz(const std::vector<std::string>& arguments) const {
  return outcome(
      runProgram(CODEWIZ_COMMAND_PATH, arguments, capture() / "stdout", capture() / "stderr"));
}

#ifndef _WIN32
Outcome CommandTest::codewizOnAFullDisk(const std::vector<std::string>& arguments,
                                        std::uintmax_t bytes) const {
  return outcome(runProgramWithFileSizeLimit(CODEWIZ_COMMAND_PATH, arguments, capture() / "stdout",
                                             capture() / "stderr", bytes));
}
#endif

Outcome CommandTest::outcome(int exitCode) const {
  Outcome run;
  run.exitCode = exitCode;
  // ADD_FAILURE marks the test failed without returning, so the streams are still read.
  if (run.exitCode == -1) {
    ADD_FAILURE() << "cannot start " << CODEWIZ_COMMAND_PATH << " or it did not exit normally";
  }
  run.out = readFile(capture() / "stdout");
  run.err = readFile(capture() / "stderr");
  return run;
}

}  // namespace codewiz::test
