// The command line: the operation that the options name, usage errors, and
// what the parser takes.
#include "codewiz/CommandLine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "CommandTestSupport.h"

namespace codewiz::test {
namespace {

namespace fs = std::filesystem;
using test::PrintTo;
using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// --- The seven operations ------------------------------------------------

struct OperationCase {
  // GoogleTest requires the names in a suite to be unique and made of letters, digits and
  // underscores, hence class_header_only and not class-header-only.
  std::string name;
  // These go between the input file and the package name, so a case lists just what selects the
  // operation.
  std::vector<std::string> options;
  // True where the output must begin with the frame of the class module. Choosing the class target
  // is not enough: with --subprogram the wrapper comes without the frame.
  bool withScaffolding;
  // The declaration lines expected in the output, in order. The header-only case leaves the list
  // empty, which asserts that no wrapper is written at all.
  std::vector<std::string> wrapperHeads;
};

class OperationChoiceTest : public CommandTest,
                            public ::testing::WithParamInterface<OperationCase> {};

// Each case is run through the whole command, and the operation is recognised by its output:
// whether the class frame is there, and which wrappers follow. Together the two tell apart
// operations that share a target.
TEST_P(OperationChoiceTest, RunsTheOperationThatTheOptionsName) {
  std::vector<std::string> arguments{"--from", kPkgFile};
  arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
  arguments.push_back("PKG");

  const Outcome run = codewiz(arguments);

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.err, IsEmpty());
  if (GetParam().withScaffolding) {
    // A prefix is enough here, since wrappers may follow the frame; the comparison of the heads
    // below covers them, including the case where none may follow.
    EXPECT_THAT(run.out, StartsWith(kScaffoldingOfPkg));
  } else {
    // The class header is looked for anywhere in the text, not just at its start, so a frame
    // written after a wrapper would fail as well.
    EXPECT_THAT(run.out, Not(HasSubstr("VERSION 1.0 CLASS")));
  }
  EXPECT_EQ(wrapperHeads(run.out), GetParam().wrapperHeads);
}

// Three targets, each for a whole package or one subprogram, make six cases, and the class header
// alone is the seventh. The subprogram is spelled trim_text, TRIM_TEXT and Trim_Text in turn, and
// each spelling must find TRIM_TEXT. The class wrappers take no KivDatabase argument, unlike those
// of modules and scripts, and script wrappers carry no types.
INSTANTIATE_TEST_SUITE_P(
    AllSeven, OperationChoiceTest,
    ::testing::Values(
        OperationCase{"class",
                      {"--target", "class"},
                      true,
                      {"Public Sub LOG_TEXT(MSG As String)",
                       "Public Function TRIM_TEXT(MSG As String) As String"}},
        OperationCase{"class_header_only", {"--target", "class", "--header-only"}, true, {}},
        OperationCase{"class_subprogram",
                      {"--target", "class", "--subprogram", "trim_text"},
                      false,
                      {"Public Function TRIM_TEXT(MSG As String) As String"}},
        OperationCase{
            "module",
            {"--target", "module"},
            false,
            {"Public Sub LOG_TEXT(MSG As String, ByRef KivDatabase as KivDatabase)",
             "Public Function TRIM_TEXT(MSG As String, ByRef KivDatabase as KivDatabase)"}},
        OperationCase{
            "module_subprogram",
            {"--target", "module", "--subprogram", "TRIM_TEXT"},
            false,
            {"Public Function TRIM_TEXT(MSG As String, ByRef KivDatabase as KivDatabase)"}},
        OperationCase{"script",
                      {"--target", "script"},
                      false,
                      {"Public Sub LOG_TEXT(MSG, ByRef KivDatabase)",
                       "Public Function TRIM_TEXT(MSG, ByRef KivDatabase)"}},
        OperationCase{"script_subprogram",
                      {"--target", "script", "--subprogram", "Trim_Text"},
                      false,
                      {"Public Function TRIM_TEXT(MSG, ByRef KivDatabase)"}}),
    caseName<OperationCase>);

// --- Command line -----------------------------------------------------------

TEST_F(CommandTest, UsageErrorExitsWithTwoAndSaysWhatToType) {
  // This goes through the whole command, to show that a usage error reaches standard error and the
  // exit status. The many kinds of error are covered further down by calling the parser directly,
  // which is cheaper.
  const Outcome run = codewiz({"--from", kPkgFile, "PKG"});

  // Status 2 is kept for usage errors, apart from the 1 of a run that fails under --strict, so a
  // calling script can tell a mistyped command from a rejected package.
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_THAT(run.out, IsEmpty());
  EXPECT_EQ(run.err,
            "codewiz: --target is required (class, module, script or describe); try codewiz "
            "--help\n");
}

#ifndef _WIN32
// A Windows command line is UTF-16: it cannot carry bytes that are not UTF-8.
TEST_F(CommandTest, InvalidUtf8PackageNameIsAUsageError) {
  // The byte C3 opens a two-byte sequence and must be followed by a byte from 80 to BF. The
  // parenthesis is 28, so the sequence is broken; not being a hexadecimal digit, it also ends the
  // escape in the literal.
  const Outcome run = codewiz({"--from", kPkgFile, "--target", "class", "PK\xC3("});

  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_THAT(run.err, HasSubstr("PACKAGE is not valid UTF-8"));
}
#endif

// Help and version are answers that were asked for, so they exit with 0 and use standard output,
// where they can be piped. Neither needs an input file, a target or a package.
TEST_F(CommandTest, HelpAndVersionGoToStandardOutput) {
  const Outcome help = codewiz({"--help"});
  EXPECT_EQ(help.exitCode, 0) << help.err;
  EXPECT_THAT(help.out, HasSubstr("Usage: codewiz {--from FILE | --source FILE}..."));
  EXPECT_THAT(help.out, HasSubstr("Exit status:"));
  EXPECT_THAT(help.err, IsEmpty());

  const Outcome version = codewiz({"--version"});
  EXPECT_EQ(version.exitCode, 0) << version.err;
  // The pattern asks for three numbers separated by dots and leaves their values open, so a new
  // version does not require a change here.
  EXPECT_THAT(version.out,
              MatchesPattern("codewiz \\(Tessim Code Wizard\\) [0-9]+\\.[0-9]+\\.[0-9]+\n"));
}

struct UsageCase {
  std::string name;
  // The complete command line after the program name; nothing is added to it when the case runs.
  std::vector<std::string> arguments;
  // A part of the message and not the whole of it. Where a case gives just an option name, such as
  // --strict, the message has to mention that option but its wording is left open.
  std::string complaint;
};

// The cases need nothing but the parser, so this does not build on CommandTest. The file names in
// them are placeholders that the tests never create.
class UsageErrorTest : public ::testing::TestWithParam<UsageCase> {};

// A command line of the class target with these options and operands after
// it, from a describe file or from a source.
std::vector<std::string> classRun(std::vector<std::string> rest) {
  // The list is taken by value, so the insertion changes a copy. classRun({"PKG"}) gives --from
  // f.json --target class PKG, a complete command line, and classRun({}) gives the same without a
  // package, which is an error in itself.
  rest.insert(rest.begin(), {"--from", "f.json", "--target", "class"});
  return rest;
}
std::vector<std::string> sourceRun(std::vector<std::string> rest) {
  // The same with a source file as input, used by the cases for --flag and --define.
  rest.insert(rest.begin(), {"--source", "s.sql", "--target", "class"});
  return rest;
}

TEST_P(UsageErrorTest, IsRejectedWithAHint) {
  const ParsedCommandLine parsed = parseCommandLine(GetParam().arguments);

  // This has to stop the test on failure, because std::get throws when the variant holds the other
  // alternative.
  ASSERT_TRUE(std::holds_alternative<EarlyExit>(parsed));
  const EarlyExit& early = std::get<EarlyExit>(parsed);
  EXPECT_EQ(early.exitCode, 2) << early.text;
  // The start and end are the same for all usage errors, so each one names the program and points
  // to the help. The complaint of the case must stand in the same text.
  EXPECT_THAT(early.text, AllOf(StartsWith("codewiz: "), HasSubstr(GetParam().complaint),
                                EndsWith("; try codewiz --help\n")));
}

// A case should break one rule in an otherwise complete command line, or another complaint may
// come first and hide the one meant. The empty values matter in both spellings: with --output=
// before --strict, the parser must report the missing name and not take --strict as the file. The
// cases with --jobs 0 differ in --output-dir, which shows that the number is checked even when a
// single package is written without it.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, UsageErrorTest,
    ::testing::Values(
        UsageCase{"no_from", {"--target", "class", "PKG"}, "--from or --source is required"},
        UsageCase{"no_target",
                  {"--from", "f.json", "PKG"},
                  "--target is required (class, module, script or describe)"},
        UsageCase{"unknown_target",
                  {"--from", "f.json", "--target", "Class", "PKG"},
                  "--target must be class, module, script or describe, not \"Class\""},
        UsageCase{"describe_one_subprogram",
                  {"--from", "f.json", "--target", "describe", "--subprogram", "X", "PKG"},
                  "--subprogram does not go with --target describe"},
        UsageCase{"describe_header_only",
                  {"--from", "f.json", "--target", "describe", "--header-only", "PKG"},
                  "--header-only goes only with --target class"},
        UsageCase{"no_package", classRun({}), "PACKAGE is required"},
        UsageCase{"max_input_size_zero", classRun({"--max-input-size", "0", "PKG"}),
                  "--max-input-size must be a size of at least 1 byte, such as 500MiB or 8GiB, "
                  "not \"0\""},
        UsageCase{"max_input_size_unknown_unit", classRun({"--max-input-size", "12x", "PKG"}),
                  "not \"12x\""},
        UsageCase{"two_packages", classRun({"PKG", "OTHER"}), "OTHER"},
        UsageCase{"header_only_not_class",
                  {"--from", "f.json", "--target", "module", "--header-only", "PKG"},
                  "--header-only goes only with --target class"},
        UsageCase{"header_only_and_subprogram",
                  classRun({"--header-only", "--subprogram", "X", "PKG"}),
                  "--subprogram and --header-only cannot be used together"},
        UsageCase{"overload_without_subprogram", classRun({"--overload", "2", "PKG"}),
                  "--overload goes only with --subprogram NAME"},
        UsageCase{"overload_zero", classRun({"--subprogram", "X", "--overload", "0", "PKG"}),
                  "--overload must be a whole number from 1 up, not \"0\""},
        UsageCase{"subprogram_without_name", classRun({"--subprogram"}), "--subprogram"},
        UsageCase{"empty_output", classRun({"--output", "", "PKG"}), "--output needs a file name"},
        UsageCase{"empty_output_by_equals", classRun({"--output=", "PKG"}),
                  "--output needs a file name"},
        UsageCase{"empty_output_by_equals_before_an_option",
                  classRun({"--output=", "--strict", "PKG"}), "--output needs a file name"},
        UsageCase{
            "empty_from", {"--from", "", "--target", "class", "PKG"}, "--from needs a file name"},
        UsageCase{"empty_source_by_equals",
                  {"--source=", "--target", "class", "PKG"},
                  "--source needs a file name"},
        UsageCase{"empty_jobs_by_equals", classRun({"--output-dir", "d", "--jobs=", "PKG"}),
                  "--jobs must be a whole number from 1 up, not \"\""},
        UsageCase{"target_twice", classRun({"--target", "module", "PKG"}), "--target"},
        UsageCase{"flag_with_value", classRun({"--strict=maybe", "PKG"}), "--strict"},
        UsageCase{"all_without_output_dir", classRun({"--all"}),
                  "--all needs --output-dir DIR, where each package gets a file of its own"},
        UsageCase{"all_and_package_names", classRun({"--all", "--output-dir", "d", "PKG"}),
                  "--all and PACKAGE names cannot be used together"},
        UsageCase{"output_and_output_dir",
                  classRun({"--output", "x.cls", "--output-dir", "d", "PKG"}),
                  "--output and --output-dir cannot be used together"},
        UsageCase{"empty_output_dir", classRun({"--output-dir", "", "PKG"}),
                  "--output-dir needs a directory name"},
        UsageCase{"output_dir_without_packages", classRun({"--output-dir", "d"}),
                  "PACKAGE is required"},
        UsageCase{"no_jobs_for_one_package", classRun({"--jobs", "0", "PKG"}),
                  "--jobs must be a whole number from 1 up, not \"0\""},
        UsageCase{"no_jobs", classRun({"--output-dir", "d", "--jobs", "0", "PKG"}),
                  "--jobs must be a whole number from 1 up, not \"0\""},
        UsageCase{"jobs_not_a_number", classRun({"--output-dir", "d", "--jobs", "4x", "PKG"}),
                  "--jobs must be a whole number from 1 up, not \"4x\""},
        UsageCase{"flag_without_value", sourceRun({"--flag", "debug", "PKG"}),
                  "--flag must be NAME=VALUE or PACKAGE.CONSTANT=VALUE, not \"debug\""},
        UsageCase{"flag_of_no_name", sourceRun({"--flag", "a.b.c=1", "PKG"}),
                  "--flag must be NAME=VALUE or PACKAGE.CONSTANT=VALUE, not \"a.b.c=1\""},
        UsageCase{"flag_of_an_empty_name", sourceRun({"--flag", "=TRUE", "PKG"}),
                  "--flag must be NAME=VALUE or PACKAGE.CONSTANT=VALUE, not \"=TRUE\""},
        UsageCase{"define_without_value", sourceRun({"--define", "len", "PKG"}),
                  "--define must be NAME=VALUE, NAME of letters, digits and _, not \"len\""},
        UsageCase{"define_of_no_name", sourceRun({"--define", "a b=1", "PKG"}),
                  "--define must be NAME=VALUE, NAME of letters, digits and _, not \"a b=1\""},
        UsageCase{"subprogram_not_utf8", classRun({"--subprogram", "\xFF", "PKG"}),
                  "NAME of --subprogram is not valid UTF-8"}),
    caseName<UsageCase>);

TEST(ParseCommandLineTest, TakesEveryOptionAsGiven) {
  // Both spellings of a value are mixed, --target=module and --subprogram with a separate word,
  // and the second --from stands after other options, so the parser may not rely on the input
  // files being together.
  const ParsedCommandLine parsed =
      parseCommandLine({"--from", "b.json", "--target=module", "--strict", "--subprogram", "größe",
                        "--output", "out/x.bas", "--from", "a.json", "Lager"});

  ASSERT_TRUE(std::holds_alternative<CommandOptions>(parsed));
  const CommandOptions& options = std::get<CommandOptions>(parsed);
  // The files keep the order in which they were given, here b before a; they are not sorted.
  EXPECT_EQ(options.describeFiles, (std::vector<fs::path>{"b.json", "a.json"}));
  EXPECT_EQ(options.operation, Operation::kGenProcCodeForVBModule);
  // Names arrive as UTF-8 and are stored as UTF-16, which is why the expected values are u""
  // literals.
  EXPECT_EQ(options.packages, std::vector<std::u16string>{u"Lager"});
  // The non-ASCII letters make the conversion visible: ö and ß take two bytes each in UTF-8 and
  // one unit each in UTF-16, so seven bytes become five units. Copying byte by byte would fail
  // here.
  EXPECT_EQ(options.subprogram, u"größe");
  EXPECT_EQ(options.outputFile, fs::path("out/x.bas"));
  EXPECT_TRUE(options.strict);
}

TEST(ParseCommandLineTest, TakesTheOptionsOfAWholeSchema) {
  // With --all no package name is given, and --output-dir takes the place of --output; the usage
  // cases above show that --all is refused without a directory or together with names.
  const ParsedCommandLine all =
      parseCommandLine({"--from", "a.json", "--target", "script", "--all", "--output-dir", "out",
                        "--jobs", "3", "--verbose"});
  ASSERT_TRUE(std::holds_alternative<CommandOptions>(all));
  const CommandOptions& options = std::get<CommandOptions>(all);
  EXPECT_TRUE(options.allPackages);
  // The parser records the wish for all packages in the flag and leaves the list empty, so code
  // that uses the options must look at allPackages before it treats an empty list as nothing to
  // do.
  EXPECT_THAT(options.packages, IsEmpty());
  EXPECT_EQ(options.outputDirectory, fs::path("out"));
  EXPECT_EQ(options.jobs, 3u);
  EXPECT_TRUE(options.verbose);
  // An output file that was not given stays unset, which is different from an empty name; an empty
  // name is a usage error.
  EXPECT_FALSE(options.outputFile);

  const ParsedCommandLine named = parseCommandLine(
      {"--from", "a.json", "--target", "class", "--output-dir", "out", "A", "B", "A"});
  ASSERT_TRUE(std::holds_alternative<CommandOptions>(named));
  // A repeated name is kept, in its place. The parser does not remove duplicates, so code that
  // works through the list must expect to meet A twice.
  EXPECT_EQ(std::get<CommandOptions>(named).packages,
            (std::vector<std::u16string>{u"A", u"B", u"A"}));
  // Zero stands for no --jobs on the command line. It cannot be confused with a typed value,
  // because --jobs 0 is rejected.
  EXPECT_EQ(std::get<CommandOptions>(named).jobs, 0u);
}

TEST(ParseCommandLineTest, TakesAPackageNameThatLooksLikeAnOptionAfterTwoDashes) {
  // The two dashes end the options. Without them -Lager would be read as an option because of its
  // leading dash, and such a package could not be named.
  const ParsedCommandLine parsed =
      parseCommandLine({"--from", "a.json", "--target", "class", "--", "-Lager"});

  ASSERT_TRUE(std::holds_alternative<CommandOptions>(parsed));
  // The list holds the name with its dash and nothing else, so the separator itself is not taken
  // for a package.
  EXPECT_EQ(std::get<CommandOptions>(parsed).packages, std::vector<std::u16string>{u"-Lager"});
}

}  // namespace
}  // namespace codewiz::test
