#pragma once

// The command's options as one table: the parser binds each to a field of
// the command line as CLI11 reads it, and --help and the manual page
// describe each from the same row; and the texts around them.
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace codewiz {

// One option as --help and the manual page describe it.
struct OptionHelp {
  std::string_view name;       // "--from"; "PACKAGE" for the operands
  std::string_view valueName;  // "FILE"; empty for a flag
  std::string_view text;
};

// PACKAGE, which stands for the names after the options.
inline bool isOperand(const OptionHelp& option) {
  return !option.name.starts_with("-");
}

// What --help shows and the manual page is written from: every option, in
// the order in which they are listed.
std::vector<OptionHelp> commandOptionHelp();
std::string_view commandUsage();
std::string_view commandDescription();
std::string_view commandExitStatus();
// The manual page's sections beyond what --help shows: examples, where the
// documents are installed, and where to read on; laid out as the footer is.
std::string_view commandManualSections();

// The command line as CLI11 reads it, before it is checked.
struct RawArguments {
  std::vector<std::string> describeFiles;
  std::vector<std::string> sourceFiles;
  std::vector<std::string> schemas;
  std::string target;
  std::string subprogram;
  std::string overload;
  bool headerOnly = false;
  std::string outputFile;
  std::string outputDirectory;
  bool allPackages = false;
  std::string jobs;
  bool strict = false;
  bool verbose = false;
  std::string maxInputSize;
  std::vector<std::string> flags;
  std::vector<std::string> defines;
  std::vector<std::string> packages;
};

using OptionBinding = std::variant<std::vector<std::string> RawArguments::*,
                                   std::string RawArguments::*, bool RawArguments::*>;

struct OptionRow {
  OptionHelp help;
  OptionBinding binding;
};

// Every option of the command, in the order of --help.
std::span<const OptionRow> commandOptionTable();

}  // namespace codewiz
