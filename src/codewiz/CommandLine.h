#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "codewiz/OptionTable.h"
#include "source/SourceSettings.h"
#include "wizard/GenerationOperation.h"

namespace codewiz {

// The seven generation operations of the Converter, one per invocation.
using Operation = GenerationOperation;

// Exit codes of the command.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // generation failed, --strict warnings, output not written
inline constexpr int kExitUsage = 2;    // bad command line, unreadable describe file or source

// A well-formed command line.
struct CommandOptions {
  std::vector<std::filesystem::path> describeFiles;
  std::vector<std::filesystem::path> sourceFiles;  // Pelgra sources
  std::vector<std::u16string> schemas;  // that names in the sources may be qualified with
  Operation operation = Operation::kGenVBClass;
  std::vector<std::u16string> packages;  // as given; empty with --all
  bool allPackages = false;              // --all: every package that the inputs describe
  std::u16string subprogram;             // only for the kGenProc... operations
  bool exactSubprogram = false;          // NAME was given in double quotes: matched as it is
  std::int32_t overload = 1;             // which subprogram of that name
  std::optional<std::filesystem::path> outputFile;
  std::optional<std::filesystem::path> outputDirectory;  // one file per package
  unsigned jobs = 0;  // threads, or packages at a time with --output-dir; 0: one per core
  bool strict = false;
  bool verbose = false;
  std::optional<std::uintmax_t> maxInputBytes;  // of one describe file; else the reader's bound
  source::SourceSettings sourceSettings;        // --flag, --define

  // Whether the packages go to files of their own in outputDirectory.
  bool writesDirectory() const { return outputDirectory.has_value(); }
  // The describe files and the sources, in that order.
  std::vector<std::filesystem::path> inputFiles() const {
    std::vector<std::filesystem::path> files = describeFiles;
    files.insert(files.end(), sourceFiles.begin(), sourceFiles.end());
    return files;
  }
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

}  // namespace codewiz
