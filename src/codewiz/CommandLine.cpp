/*
 * Turns the command's arguments into either CommandOptions or an EarlyExit, which carries an exit
 * code and the text to print. parseCommandLine builds a CLI11 app from the option table, and CLI11
 * fills a RawArguments with plain strings and flags. Then the steps run in a fixed order: leftover
 * arguments are searched for unknown options, findUsageError checks which options go together, and
 * toOptions converts the strings into typed values. toOptions relies on the checks before it,
 * since it takes the operation without testing that there is one. A refusal is returned with
 * kExitUsage, not thrown.
 */
#include "codewiz/CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <memory>
#include <span>
#include <utility>

#include "codewiz/OptionTable.h"
#include "common/NearestNames.h"
#include "common/Text.h"
#include "source/Substitution.h"

#ifndef CODEWIZ_VERSION
#error "CODEWIZ_VERSION must be defined by the build"
#endif

namespace codewiz {
namespace {

class UsageFormatter : public CLI::Formatter {
 public:
  // Replaces only the usage line; the rest of the help text is still laid out by CLI11's own
  // Formatter.
  std::string make_usage(const CLI::App*, std::string) const override {
    return std::string(commandUsage());
  }
};

// The text ends in a newline because runCodewiz prints it as it stands.
EarlyExit usageError(std::string_view what) {
  return {kExitUsage, "codewiz: " + std::string(what) + "; try codewiz --help\n"};
}

// CLI11 keeps references to the fields of raw and writes to them while it parses, so raw must stay
// alive until then.
void defineArguments(CLI::App& app, RawArguments& raw) {
  app.formatter(std::make_shared<UsageFormatter>());
  app.footer(std::string(commandExitStatus()));
  // Unknown options are left over rather than refused, so that the message
  // can name the option that was meant.
  app.allow_extras();
  for (const OptionRow& row : commandOptionTable()) {
    const std::string name(row.help.name);
    const std::string text(row.help.text);
    // Each row's binding is a variant of pointers to members of RawArguments. The lambda is
    // compiled once for each member type, and the type alone decides what is defined: a bool
    // becomes a flag, anything else an option with a value.
    std::visit(
        [&](auto member) {
          auto& field = raw.*member;
          if constexpr (std::is_same_v<std::decay_t<decltype(field)>, bool>) {
            app.add_flag(name, field, text);
          } else {
            CLI::Option* option = app.add_option(name, field, text);
            option->type_name(isOperand(row.help) ? "" : std::string(row.help.valueName));
            if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::vector<std::string>>) {
              // An option bound to a vector would otherwise take the arguments after it as well:
              // in "--from a.json PKG", PKG would become a second file. With this it takes one
              // value each time it is given, while the operand may still take several.
              if (!isOperand(row.help))
                option->allow_extra_args(false);
            }
          }
        },
        row.binding);
  }
  app.set_version_flag("--version", "codewiz (Tessim Code Wizard) " CODEWIZ_VERSION);
}

// True also for an option given with an empty value, which the field's content cannot tell from
// one left out. The option must be defined in the app, as CLI11 throws for a name it does not
// know.
bool given(const CLI::App& app, std::string_view option) {
  return app.count(std::string(option)) > 0;
}

// Gives nullopt for an unknown target. For a class, headerOnly wins over oneSubprogram, but
// findUsageError refuses the two together before the result is used.
std::optional<Operation> operationFor(const RawArguments& raw, bool oneSubprogram) {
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

// "--a", "--a or --b", "--a, --b or --c".
std::string alternatives(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0)
      text += i + 1 == names.size() ? " or " : ", ";
    text += names[i];
  }
  return text;
}

// The options that an unknown one probably meant: those that it begins (a
// short option names their first letter), else the nearest within two edits.
std::vector<std::string> meantOptions(std::string_view unknown) {
  const bool isShort = !unknown.starts_with("--");
  const std::string_view typed = unknown.substr(isShort ? 1 : 2);
  std::vector<std::string> names{"--help", "--version"};
  for (const OptionRow& row : commandOptionTable()) {
    if (!isOperand(row.help))
      names.emplace_back(row.help.name);
  }
  std::vector<std::string> meant;
  for (const std::string& name : names) {
    // An empty rest, as in "--=x", begins every name and would match them all here. Several names
    // may match: "--out" begins both --output and --output-dir.
    if (!typed.empty() && std::string_view(name).substr(2).starts_with(typed))
      meant.push_back(name);
  }
  if (!meant.empty() || isShort)
    return meant;
  constexpr std::size_t kMostEdits = 2;
  std::size_t nearest = kMostEdits + 1;
  for (const std::string& name : names) {
    const std::size_t distance =
        nameDistance(utf8ToUtf16(typed).value_or(u""), utf8ToUtf16(name.substr(2)).value_or(u""));
    if (distance < nearest) {
      nearest = distance;
      meant.clear();
    }
    if (distance == nearest)
      meant.push_back(name);
  }
  return meant;
}

EarlyExit unknownOption(std::string_view argument) {
  // The value is cut off before the lookup: "--targe=class" is looked up as "--targe", which
  // begins --target, so the message asks "did you mean --target?".
  std::string_view option = argument.substr(0, argument.find('='));
  if (!option.starts_with("--"))
    option = option.substr(0, 2);  // -tclass is -t with its value
  const std::vector<std::string> meant = meantOptions(option);
  std::string text = "codewiz: unknown option " + std::string(option);
  text +=
      meant.empty() ? "; try codewiz --help\n" : " (did you mean " + alternatives(meant) + "?)\n";
  return {kExitUsage, text};
}

// CLI11 leaves over what it does not know, and the "--" that ends the options.
std::optional<EarlyExit> findUnknownOption(const std::vector<std::string>& leftOver) {
  // All leftovers are searched for an option before any is refused as a stray operand, so that a
  // mistyped option is what the message names.
  for (const std::string& argument : leftOver) {
    // After "--" a leading dash no longer makes an argument an option.
    if (argument == "--")
      break;
    // A lone "-" does not count as an option; the loop below reports it as an unexpected argument.
    if (argument.size() > 1 && argument.starts_with('-'))
      return unknownOption(argument);
  }
  for (const std::string& argument : leftOver) {
    if (argument != "--")
      return usageError("unexpected argument " + argument);
  }
  return std::nullopt;
}

// An empty path gets this far when the option is written "--from=", for which forCli11 passes on
// an empty value.
bool holdsEmptyPath(const std::vector<std::string>& paths) {
  return std::any_of(paths.begin(), paths.end(),
                     [](const std::string& path) { return path.empty(); });
}

// The checks that CLI11 leaves to us, in the order a user best meets them.
std::optional<EarlyExit> findUsageError(const CLI::App& app, const RawArguments& raw) {
  // Only the first fault found is reported, so the order of these checks decides which message a
  // command line with several faults gets.
  const bool toDirectory = given(app, "--output-dir");
  if (raw.describeFiles.empty() && raw.sourceFiles.empty()) {
    return usageError(
        "--from or --source is required (a describe file or a Pelgra source; repeat them for "
        "more)");
  }
  if (holdsEmptyPath(raw.describeFiles)) {
    return usageError("--from needs a file name");
  }
  if (holdsEmptyPath(raw.sourceFiles)) {
    return usageError("--source needs a file name");
  }
  if (!given(app, "--target")) {
    return usageError("--target is required (class, module, script or describe)");
  }
  // Only the target's name is tested here. Whether a subprogram is given changes which operation
  // results, not whether there is one, so false will do.
  if (!operationFor(raw, false)) {
    return usageError("--target must be class, module, script or describe, not \"" + raw.target +
                      "\"");
  }
  if (given(app, "--subprogram") && raw.target == "describe") {
    return usageError(
        "--subprogram does not go with --target describe: it describes the whole package");
  }
  if (given(app, "--overload") && !given(app, "--subprogram")) {
    return usageError("--overload goes only with --subprogram NAME");
  }
  if (raw.headerOnly && given(app, "--subprogram")) {
    return usageError("--subprogram and --header-only cannot be used together");
  }
  if (raw.headerOnly && raw.target != "class") {
    return usageError("--header-only goes only with --target class");
  }
  if (given(app, "--output") && raw.outputFile.empty()) {
    return usageError("--output needs a file name");
  }
  if (toDirectory && raw.outputDirectory.empty()) {
    return usageError("--output-dir needs a directory name");
  }
  if (toDirectory && given(app, "--output")) {
    return usageError("--output and --output-dir cannot be used together");
  }
  if (raw.allPackages && !raw.packages.empty()) {
    return usageError("--all and PACKAGE names cannot be used together");
  }
  if (raw.allPackages && !toDirectory) {
    return usageError("--all needs --output-dir DIR, where each package gets a file of its own");
  }
  if (raw.packages.size() > 1 && !toDirectory) {
    return usageError("one PACKAGE at a time, not also " + raw.packages[1] +
                      ", unless --output-dir DIR gives each a file of its own");
  }
  // With the checks above, a run without --output-dir is left with exactly one package: --all was
  // refused, and so was a second name. generateOnePackage counts on this when it takes
  // packages.front().
  if (raw.packages.empty() && !raw.allPackages) {
    return usageError("PACKAGE is required (the name of the stored package)");
  }
  return std::nullopt;
}

// File names on the command line are UTF-8; Windows paths are UTF-16.
std::filesystem::path pathFromUtf8(const std::string& name) {
#ifdef _WIN32
  // A path built from char8_t is decoded as UTF-8, while one built from a plain string would be
  // read in the system's narrow encoding.
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
#else
  return name;
#endif
}

// A whole number from 1 up.
std::optional<unsigned> wholeNumberFrom(const std::string& text) {
  unsigned jobs = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
  // The whole text must be digits: "4x" stops before the end, "-1" and an empty text do not start
  // a number, and a number too large for unsigned sets the error.
  if (error != std::errc() || end != text.data() + text.size() || jobs == 0)
    return std::nullopt;
  return jobs;
}

// "8GiB", "500MB", "1048576": at least one byte.
std::optional<std::uintmax_t> sizeFrom(std::string text) {
  try {
    // The validator rewrites text in place as a plain number of bytes, which is why the parameter
    // is a copy. With false, KB and KiB both count 1024, so "500MB" becomes "524288000".
    if (!CLI::AsSizeValue(false)(text).empty())
      return std::nullopt;
  } catch (const CLI::ValidationError&) {  // an unknown unit, a number too large
    return std::nullopt;
  }
  std::uintmax_t bytes = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bytes);
  if (error != std::errc() || end != text.data() + text.size() || bytes == 0)
    return std::nullopt;
  return bytes;
}

// Upper-cased as the database reads a name that is not quoted.
std::optional<EarlyExit> readSchemas(const RawArguments& raw, CommandOptions& options) {
  for (const std::string& schema : raw.schemas) {
    std::optional<std::u16string> name = utf8ToUtf16(schema);
    if (!name || name->empty())
      return usageError("--schema needs a schema's name in UTF-8");
    // The length test keeps a single quote character from counting as both the opening and the
    // closing one.
    const bool quoted = name->size() >= 2 && name->front() == u'"' && name->back() == u'"';
    options.schemas.push_back(quoted ? name->substr(1, name->size() - 2) : upperCase(*name));
  }
  return std::nullopt;
}

// Each limit is read only if given, since an empty text would be refused. Without
// --max-input-size, loadInputs uses the describe file database's own limit.
std::optional<EarlyExit> readLimits(const CLI::App& app, const RawArguments& raw,
                                    CommandOptions& options) {
  if (given(app, "--jobs")) {
    const std::optional<unsigned> jobs = wholeNumberFrom(raw.jobs);
    if (!jobs)
      return usageError("--jobs must be a whole number from 1 up, not \"" + raw.jobs + "\"");
    options.jobs = *jobs;
  }
  if (given(app, "--max-input-size")) {
    const std::optional<std::uintmax_t> bytes = sizeFrom(raw.maxInputSize);
    if (!bytes)
      return usageError(
          "--max-input-size must be a size of at least 1 byte, such as 500MiB or "
          "8GiB, not \"" +
          raw.maxInputSize + "\"");
    options.maxInputBytes = *bytes;
  }
  return std::nullopt;
}

std::optional<EarlyExit> readSourceSettings(const RawArguments& raw, CommandOptions& options) {
  for (const std::string& flag : raw.flags) {
    const std::size_t equals = flag.find('=');
    // The test for npos must come first: npos + 1 wraps to 0, and the whole text would be passed
    // as both name and value. The set call in the condition is also what stores the flag.
    if (equals == std::string::npos ||
        !options.sourceSettings.flags.set(std::string_view(flag).substr(0, equals),
                                          std::string_view(flag).substr(equals + 1)))
      return usageError("--flag must be NAME=VALUE or PACKAGE.CONSTANT=VALUE, not \"" + flag +
                        "\"");
  }
  for (const std::string& define : raw.defines) {
    const std::size_t equals = define.find('=');
    const std::string name = define.substr(0, std::min(equals, define.size()));
    if (equals == std::string::npos || !source::SubstitutionVariables::isName(name))
      return usageError("--define must be NAME=VALUE, NAME of letters, digits and _, not \"" +
                        define + "\"");
    // The split is at the first '=', so "A=B=C" defines A as "B=C". Of two names with the same
    // key, the later one wins.
    options.sourceSettings.defines[source::SubstitutionVariables::key(name)] =
        define.substr(equals + 1);
  }
  return std::nullopt;
}

std::optional<EarlyExit> readNames(const CLI::App& app, const RawArguments& raw,
                                   CommandOptions& options) {
  for (const std::string& name : raw.packages) {
    // Quotes around a package name are not removed here, unlike those of a subprogram.
    std::optional<std::u16string> package = utf8ToUtf16(name);
    if (!package)
      return usageError("PACKAGE is not valid UTF-8");
    options.packages.push_back(std::move(*package));
  }
  std::optional<std::u16string> subprogram = utf8ToUtf16(raw.subprogram);
  if (!subprogram) {
    return usageError("the NAME of --subprogram is not valid UTF-8");
  }
  // A name in double quotes is one the database keeps as it was written.
  if (subprogram->size() >= 2 && subprogram->front() == u'"' && subprogram->back() == u'"') {
    *subprogram = subprogram->substr(1, subprogram->size() - 2);
    // Once the quotes are stripped, this flag is the only sign that the name was quoted.
    options.exactSubprogram = true;
  }
  options.subprogram = std::move(*subprogram);
  if (given(app, "--overload")) {
    const std::optional<unsigned> overload = wholeNumberFrom(raw.overload);
    // wholeNumberFrom accepts values beyond what std::int32_t holds; without this bound 3000000000
    // would turn into -1294967296 in the cast below.
    if (!overload || *overload > static_cast<unsigned>(INT32_MAX))
      return usageError("--overload must be a whole number from 1 up, not \"" + raw.overload +
                        "\"");
    options.overload = static_cast<std::int32_t>(*overload);
  }
  return std::nullopt;
}

// The values checked in the order in which their faults are reported.
ParsedCommandLine toOptions(const CLI::App& app, const RawArguments& raw) {
  CommandOptions options;
  // The dereference needs findUsageError to have run, which refuses a target without an operation.
  options.operation = *operationFor(raw, given(app, "--subprogram"));
  for (const std::string& file : raw.describeFiles)
    options.describeFiles.push_back(pathFromUtf8(file));
  for (const std::string& file : raw.sourceFiles)
    options.sourceFiles.push_back(pathFromUtf8(file));
  options.allPackages = raw.allPackages;
  options.strict = raw.strict;
  options.verbose = raw.verbose;
  // Set only if given: runCommand and generateOnePackage take a missing output file to mean
  // standard output.
  if (given(app, "--output"))
    options.outputFile = pathFromUtf8(raw.outputFile);
  if (given(app, "--output-dir"))
    options.outputDirectory = pathFromUtf8(raw.outputDirectory);
  if (std::optional<EarlyExit> error = readSchemas(raw, options))
    return *error;
  if (std::optional<EarlyExit> error = readLimits(app, raw, options))
    return *error;
  if (std::optional<EarlyExit> error = readSourceSettings(raw, options))
    return *error;
  if (std::optional<EarlyExit> error = readNames(app, raw, options))
    return *error;
  return options;
}

// The arguments last first, as CLI11 takes them, with "--NAME=" of an option
// that takes a value given as "--NAME" and an empty value: CLI11 would take
// the next argument as the value instead, so that "--output=$OUT" with OUT
// unset would swallow the option after it.
std::vector<std::string> forCli11(const CLI::App& app, const std::vector<std::string>& arguments) {
  std::vector<std::string> reversed;
  // One argument can become two entries, a name and an empty value.
  reversed.reserve(arguments.size() * 2);
  const auto optionsEnd = std::find(arguments.begin(), arguments.end(), "--");
  for (auto argument = arguments.rbegin(); argument != arguments.rend(); ++argument) {
    // base() points one past the argument, so this holds for those before "--". In "--output=",
    // "--", "--from=" the end is at 1: the first has base 1 and may be an option, the last has
    // base 3 and may not.
    const bool mayBeOption = argument.base() <= optionsEnd;
    const std::string& text = *argument;
    // The first '=' must be the last character: "--define=A=" has a value and is passed on
    // unchanged.
    const CLI::Option* option =
        mayBeOption && text.starts_with("--") && text.find('=') == text.size() - 1
            ? app.get_option_no_throw(text.substr(0, text.size() - 1))
            : nullptr;
    // A flag expects no value, so one written with a trailing '=' is left for CLI11 to judge.
    if (option != nullptr && option->get_expected_min() > 0) {
      // The value goes in before the name because the list is reversed: "--output=", "PKG" becomes
      // "PKG", "", "--output".
      reversed.emplace_back();
      reversed.push_back(text.substr(0, text.size() - 1));
    } else {
      reversed.push_back(text);
    }
  }
  return reversed;
}

}  // namespace

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  CLI::App app{std::string(commandDescription()), "codewiz"};
  RawArguments raw;
  defineArguments(app, raw);
  try {
    app.parse(forCli11(app, arguments));
  } catch (const CLI::CallForHelp&) {
    // Help and version arrive as exceptions derived from ParseError, so their handlers must stand
    // before the general one. They also leave before findUsageError, so --help works without the
    // required options.
    return EarlyExit{kExitSuccess, app.help()};
  } catch (const CLI::CallForVersion& version) {
    return EarlyExit{kExitSuccess, std::string(version.what()) + "\n"};
  } catch (const CLI::ParseError& error) {
    // A mistyped option can be what made the parse fail, so it is reported in preference to
    // CLI11's own message.
    if (std::optional<EarlyExit> unknown = findUnknownOption(app.remaining()))
      return *unknown;
    return usageError(error.what());
  }
  // allow_extras lets the parse succeed with unknown arguments left over, so they must be looked
  // for here too.
  if (std::optional<EarlyExit> unknown = findUnknownOption(app.remaining()))
    return *unknown;
  if (std::optional<EarlyExit> error = findUsageError(app, raw))
    return *error;
  return toOptions(app, raw);
}

}  // namespace codewiz
