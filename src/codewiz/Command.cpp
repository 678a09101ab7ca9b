#include "codewiz/Command.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "codewiz/OutputFile.h"
#include "common/Status.h"
#include "common/Text.h"
#include "describe/DescribeFile.h"
#include "describe/LoadIssue.h"
#include "describe/MessageBox.h"
#include "wizard/Converter.h"

#ifndef CODEWIZ_VERSION
#error "CODEWIZ_VERSION must be defined by the build"
#endif

namespace codewiz {
namespace {

constexpr std::string_view kUsage =
    "Usage: codewiz --from FILE [--from FILE]... --target class|module|script|describe\n"
    "               [--subprogram NAME | --header-only] [--output FILE] [--strict] PACKAGE\n";

constexpr std::string_view kDescription =
    "Writes Visual Basic or VBScript code that calls the subprograms of a stored\n"
    "Pelgra package through the Tessim database object, from the package's\n"
    "description in describe files.";

constexpr std::string_view kExitStatus =
    "Exit status:\n"
    "  0  the text was written\n"
    "  1  the generation failed, --strict met a load warning, or the output\n"
    "     file could not be written (it is then left as it was)\n"
    "  2  usage error, or a describe file that cannot be read\n";

class UsageFormatter : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App*, std::string) const override {
    return std::string(kUsage);
  }
};

// The command line as CLI11 reads it, before it is checked.
struct RawArguments {
  std::vector<std::string> describeFiles;
  std::string target;
  std::string subprogram;
  bool headerOnly = false;
  std::string outputFile;
  bool strict = false;
  std::string package;
  bool hasTarget = false;
  bool hasSubprogram = false;
  bool hasOutputFile = false;
  bool hasPackage = false;
};

EarlyExit usageError(std::string_view what) {
  return {kExitUsage, "codewiz: " + std::string(what) + "; try codewiz --help\n"};
}

void defineArguments(CLI::App& app, RawArguments& raw) {
  app.formatter(std::make_shared<UsageFormatter>());
  app.footer(std::string(kExitStatus));
  app.add_option("--from", raw.describeFiles,
                 "A describe file (JSON) of the stored objects; repeat it to read several "
                 "files together")
      ->type_name("FILE")
      ->allow_extra_args(false);
  app.add_option("--target", raw.target,
                 "class: a complete class module; module: procedures for a standard module, "
                 "taking the database object; script: VBScript procedures; describe: the "
                 "package's describe file, from whatever the inputs are")
      ->type_name("KIND");
  app.add_option("--subprogram", raw.subprogram,
                 "Only the subprogram of this name (upper-cased, then matched exactly)")
      ->type_name("NAME");
  app.add_flag("--header-only", raw.headerOnly,
               "Only the class module's scaffolding (with --target class)");
  app.add_option("--output", raw.outputFile,
                 "Write the text to FILE, replacing it atomically, instead of standard output")
      ->type_name("FILE");
  app.add_flag("--strict", raw.strict,
               "Fail when loading the package passed over a fault (see the warnings)");
  app.add_option("PACKAGE", raw.package, "The package's name, passed on unchanged")->type_name("");
  app.set_version_flag("--version", "codewiz (Tessim Code Wizard) " CODEWIZ_VERSION);
}

void noteWhatWasGiven(const CLI::App& app, RawArguments& raw) {
  raw.hasTarget = app.count("--target") > 0;
  raw.hasSubprogram = app.count("--subprogram") > 0;
  raw.hasOutputFile = app.count("--output") > 0;
  raw.hasPackage = app.count("PACKAGE") > 0;
}

std::optional<Operation> operationFor(const RawArguments& raw) {
  const bool oneSubprogram = raw.hasSubprogram;
  if (raw.target == "class") {
    return raw.headerOnly
               ? Operation::kGenVBClassHeader
               : (oneSubprogram ? Operation::kGenProcCodeForVBClass : Operation::kGenVBClass);
  }
  if (raw.target == "module") {
    return oneSubprogram ? Operation::kGenProcCodeForVBModule : Operation::kGenCodeForVBModule;
  }
  if (raw.target == "script") {
    return oneSubprogram ? Operation::kGenProcCodeForVBScript : Operation::kGenCodeForVBScript;
  }
  if (raw.target == "describe") {
    return Operation::kDescribePackage;
  }
  return std::nullopt;
}

// The checks that CLI11 leaves to us, in the order a user best meets them.
std::optional<EarlyExit> findUsageError(const RawArguments& raw) {
  if (raw.describeFiles.empty()) {
    return usageError("--from is required (a describe file; repeat it for more)");
  }
  if (!raw.hasTarget) {
    return usageError("--target is required (class, module, script or describe)");
  }
  if (!operationFor(raw)) {
    return usageError("--target must be class, module, script or describe, not \"" + raw.target +
                      "\"");
  }
  if (raw.hasSubprogram && raw.target == "describe") {
    return usageError(
        "--subprogram does not go with --target describe: it describes the whole "
        "package");
  }
  if (raw.headerOnly && raw.hasSubprogram) {
    return usageError("--subprogram and --header-only cannot be used together");
  }
  if (raw.headerOnly && raw.target != "class") {
    return usageError("--header-only goes only with --target class");
  }
  if (raw.hasOutputFile && raw.outputFile.empty()) {
    return usageError("--output needs a file name");
  }
  if (!raw.hasPackage) {
    return usageError("PACKAGE is required (the name of the stored package)");
  }
  return std::nullopt;
}

// File names on the command line are UTF-8; Windows paths are UTF-16.
std::filesystem::path pathFromUtf8(const std::string& name) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
#else
  return name;
#endif
}

ParsedCommandLine toOptions(const RawArguments& raw) {
  CommandOptions options;
  options.operation = *operationFor(raw);
  for (const std::string& file : raw.describeFiles) {
    options.describeFiles.push_back(pathFromUtf8(file));
  }
  options.strict = raw.strict;
  if (raw.hasOutputFile) {
    options.outputFile = pathFromUtf8(raw.outputFile);
  }
  const std::optional<std::u16string> package = utf8ToUtf16(raw.package);
  if (!package) {
    return usageError("PACKAGE is not valid UTF-8");
  }
  options.package = *package;
  const std::optional<std::u16string> subprogram = utf8ToUtf16(raw.subprogram);
  if (!subprogram) {
    return usageError("the NAME of --subprogram is not valid UTF-8");
  }
  options.subprogram = *subprogram;
  return options;
}

// Sends the loader's message box to standard error while a command runs.
class MessageBoxToStream {
 public:
  explicit MessageBoxToStream(std::ostream& err)
      : previous_(setMessageBoxHandler([&err](std::u16string_view text) {
          err << utf16ToUtf8(text) << '\n' << std::flush;
        })) {}
  MessageBoxToStream(const MessageBoxToStream&) = delete;
  MessageBoxToStream& operator=(const MessageBoxToStream&) = delete;
  ~MessageBoxToStream() { setMessageBoxHandler(std::move(previous_)); }

 private:
  MessageBoxHandler previous_;
};

// Prints the loader's trapped failures as warnings and counts them.
class LoadWarnings {
 public:
  LoadWarnings(std::ostream& err, std::string package) : err_(err), package_(std::move(package)) {}

  Converter::LoadIssueSink sink() {
    return [this](const std::vector<LoadIssue>& issues) {
      // All lines in one write: standard error is unbuffered, and a package
      // can have a warning for each of a great many subprograms.
      std::string lines;
      for (const LoadIssue& issue : issues) {
        lines.append("codewiz: warning: ").append(package_).append(": ");
        lines.append(describeLoadIssue(issue)).append("\n");
      }
      err_ << lines;
      count_ += issues.size();
    };
  }
  std::size_t count() const { return count_; }

 private:
  std::ostream& err_;
  std::string package_;
  std::size_t count_ = 0;
};

int writeText(const CommandOptions& options, const std::string& text, std::ostream& out,
              std::ostream& err) {
  if (options.outputFile) {
    try {
      replaceFileAtomically(*options.outputFile, text);
    } catch (const OutputFileError& error) {
      err << "codewiz: error: " << error.what() << '\n';
      return kExitFailure;
    }
    return kExitSuccess;
  }
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
  if (!out) {
    err << "codewiz: error: cannot write to standard output\n";
    return kExitFailure;
  }
  return kExitSuccess;
}

// Standard output takes the text in UTF-8 pieces of at most a megabyte or so,
// so that a large text is never held in both forms at once.
int writeStandardOutput(std::u16string_view text, std::ostream& out, std::ostream& err) {
  constexpr std::size_t kPiece = std::size_t{1} << 19;  // UTF-16 code units
  while (!text.empty()) {
    std::size_t length = std::min(kPiece, text.size());
    // A surrogate pair stays in one piece.
    if (length > 1 && length < text.size() && text[length - 1] >= 0xD800 &&
        text[length - 1] <= 0xDBFF)
      --length;
    const std::string piece = utf16ToUtf8(text.substr(0, length));
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    text.remove_prefix(length);
  }
  out.flush();
  if (!out) {
    err << "codewiz: error: cannot write to standard output\n";
    return kExitFailure;
  }
  return kExitSuccess;
}

int generateAndWrite(const CommandOptions& options, std::shared_ptr<Database> database,
                     std::ostream& out, std::ostream& err) {
  const std::string package = utf16ToUtf8(options.package);
  MessageBoxToStream messages(err);
  LoadWarnings warnings(err, package);
  Converter converter(warnings.sink());
  converter.Init(std::move(database));
  std::u16string subprogram = options.subprogram;
  const GenerationResult result =
      runGeneration(converter, options.operation, options.package, subprogram);

  if (!result.succeeded()) {
    // The description names the package.
    err << "codewiz: error: " << utf16ToUtf8(result.description) << " ("
        << statusText(result.status) << ", " << statusHex(result.status) << ")\n";
    return kExitFailure;
  }
  if (options.strict && warnings.count() > 0) {
    err << "codewiz: error: " << package << ": " << warnings.count()
        << " load warning(s) with --strict; nothing written\n";
    return kExitFailure;
  }
  if (takesProcedureName(options.operation) && result.text.empty()) {
    err << "codewiz: warning: " << package << ": no subprogram is named " << utf16ToUtf8(subprogram)
        << "; the text is empty\n";
  }
  if (!options.outputFile) {
    return writeStandardOutput(result.text, out, err);
  }
  return writeText(options, utf16ToUtf8(result.text), out, err);
}

}  // namespace

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  CLI::App app{std::string(kDescription), "codewiz"};
  RawArguments raw;
  defineArguments(app, raw);
  try {
    // CLI11 takes a vector of arguments last first.
    app.parse(std::vector<std::string>(arguments.rbegin(), arguments.rend()));
  } catch (const CLI::CallForHelp&) {
    return EarlyExit{kExitSuccess, app.help()};
  } catch (const CLI::CallForVersion& version) {
    return EarlyExit{kExitSuccess, std::string(version.what()) + "\n"};
  } catch (const CLI::ParseError& error) {
    return usageError(error.what());
  }
  noteWhatWasGiven(app, raw);
  if (std::optional<EarlyExit> error = findUsageError(raw)) {
    return *error;
  }
  return toOptions(raw);
}

int runCommand(const CommandOptions& options, std::ostream& out, std::ostream& err) {
  std::shared_ptr<DescribeFileDatabase> database;
  try {
    database = DescribeFileDatabase::load(options.describeFiles);
  } catch (const DescribeFileError& error) {
    err << error.what() << '\n';
    return kExitUsage;
  }
  return generateAndWrite(options, std::move(database), out, err);
}

int runCodewiz(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  try {
    ParsedCommandLine parsed = parseCommandLine(arguments);
    if (const auto* early = std::get_if<EarlyExit>(&parsed)) {
      (early->exitCode == kExitSuccess ? out : err) << early->text << std::flush;
      return early->exitCode;
    }
    return runCommand(std::get<CommandOptions>(parsed), out, err);
  } catch (const std::exception& error) {
    err << "codewiz: error: " << error.what() << '\n';
    return kExitFailure;
  }
}

}  // namespace codewiz
