// The command-line parser over any arguments (the input split at NUL bytes):
// a well-formed command or an early exit with its text, never otherwise.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "FuzzSupport.h"
#include "codewiz/Command.h"

using namespace codewiz;

// Cuts the input into at most 64 arguments, parses them once and checks whichever alternative
// comes back. An early exit ends the run once its code and text are checked. Otherwise the options
// must list at least one file and hold no empty path.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::textOf(data, size);
  std::vector<std::string> arguments;
  while (!text.empty() && arguments.size() < 64) {
    // With no NUL left, find gives npos and the minimum takes the rest. Adjacent NULs yield an
    // empty argument: a, NUL, NUL, b gives "a", "" and "b".
    const std::size_t end = std::min(text.find('\0'), text.size());
    arguments.emplace_back(text.substr(0, end));
    // After a last argument without a NUL, end + 1 exceeds the size, which remove_prefix does not
    // allow.
    text.remove_prefix(std::min(end + 1, text.size()));
  }

  const ParsedCommandLine parsed = parseCommandLine(arguments);
  if (const auto* early = std::get_if<EarlyExit>(&parsed)) {
    FUZZ_CHECK(early->exitCode == kExitSuccess || early->exitCode == kExitUsage);
    FUZZ_CHECK(!early->text.empty() && early->text.back() == '\n');
    return 0;
  }
  const CommandOptions& options = std::get<CommandOptions>(parsed);
  FUZZ_CHECK(!options.describeFiles.empty() || !options.sourceFiles.empty());
  for (const auto* files : {&options.describeFiles, &options.sourceFiles}) {
    for (const auto& file : *files) {
      FUZZ_CHECK(!file.empty());
    }
  }
  FUZZ_CHECK(!options.outputFile || !options.outputFile->empty());
  const bool oneSubprogram = options.operation == Operation::kGenProcCodeForVBClass ||
                             options.operation == Operation::kGenProcCodeForVBModule ||
                             options.operation == Operation::kGenProcCodeForVBScript;
  // This holds one way only: the three operations may still come with an empty subprogram.
  FUZZ_CHECK(oneSubprogram || options.subprogram.empty());
  return 0;
}
