#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "wizard/GenerationOperation.h"

namespace codewiz {

// The seven generation operations of the Converter, one per invocation.
using Operation = GenerationOperation;

// Exit codes of the command.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // generation failed, --strict warnings, output not written
inline constexpr int kExitUsage = 2;    // bad command line or unreadable describe file

// A well-formed command line.
struct CommandOptions {
  std::vector<std::filesystem::path> describeFiles;
  Operation operation = Operation::kGenVBClass;
  std::u16string package;
  std::u16string subprogram;  // only for the kGenProc... operations
  std::optional<std::filesystem::path> outputFile;
  bool strict = false;
};

// A command line that ends before anything is generated: --help and --version
// (exit 0, text for standard output) or a usage error (exit 2, text for
// standard error). The text ends with a newline.
struct EarlyExit {
  int exitCode = kExitSuccess;
  std::string text;
};

using ParsedCommandLine = std::variant<CommandOptions, EarlyExit>;

// `arguments` are the command-line arguments after the program name, UTF-8.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments);

// Loads the describe files, runs the operation and writes its text to `out`
// (or to the output file). Messages go to `err`. Returns the exit code.
int runCommand(const CommandOptions& options, std::ostream& out, std::ostream& err);

// parseCommandLine and runCommand together: what main does.
int runCodewiz(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace codewiz
