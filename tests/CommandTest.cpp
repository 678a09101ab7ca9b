#include "codewiz/Command.h"
#include "codewiz/ProgressLine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <pty.h>
#include <pwd.h>
#include <sys/resource.h>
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
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "RunProgram.h"
#include "TestSupport.h"
#include "describefile/DescribeFile.h"

namespace codewiz {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::crlfLines;
using ::testing::AllOf;
using ::testing::AnyOf;
using ::testing::EndsWith;
using ::testing::Eq;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

const fs::path kFixtures = fs::path(CODEWIZ_FIXTURES_DIR) / "command";
const std::string kPkgFile = (kFixtures / "pkg.json").string();

const std::string kScaffoldingOfPkg = crlfLines(test::classScaffolding("PKG"));

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

// Regular expressions of ECMAScript on every system: GoogleTest's own are
// POSIX ones, or on Windows a simple dialect without brackets.
MATCHER_P(MatchesPattern, pattern, "matches the regular expression " + std::string(pattern)) {
  return std::regex_match(arg, std::regex(pattern));
}
MATCHER_P(ContainsPattern, pattern, "contains the regular expression " + std::string(pattern)) {
  return std::regex_search(arg, std::regex(pattern));
}

std::set<std::string> entriesOf(const fs::path& directory) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The first lines of the wrapper procedures, in order.
std::vector<std::string> wrapperHeads(const std::string& text) {
  std::vector<std::string> heads;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("Public Sub ") || line.starts_with("Public Function ")) {
      heads.push_back(line.substr(0, line.size() - (line.ends_with('\r') ? 1 : 0)));
    }
  }
  return heads;
}

// Cases of parameterised tests carry a name: the test's name and what a
// failure message shows of the case.
template <typename Case>
requires requires(const Case& c) {
  c.name;
}
void PrintTo(const Case& testCase, std::ostream* out) {
  *out << testCase.name;
}

template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// A temporary directory per test, for outputs and captured streams.
class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test::makeTemporaryDirectory("codewiz-command-");
    fs::create_directory(capture());
    fs::create_directory(work());
  }
  void TearDown() override {
    if (!root_.empty()) {
      fs::remove_all(root_);
    }
  }

  fs::path capture() const { return root_ / "capture"; }
  fs::path work() const { return root_ / "work"; }

  // Runs the built codewiz as a user would, with these arguments.
  Outcome codewiz(const std::vector<std::string>& arguments) const {
    return outcome(test::runProgram(CODEWIZ_COMMAND_PATH, arguments, capture() / "stdout",
                                    capture() / "stderr"));
  }

#ifndef _WIN32
  // The same on a disk that is full once a file that it writes holds `bytes`.
  Outcome codewizOnAFullDisk(const std::vector<std::string>& arguments,
                             std::uintmax_t bytes) const {
    return outcome(test::runProgramWithFileSizeLimit(
        CODEWIZ_COMMAND_PATH, arguments, capture() / "stdout", capture() / "stderr", bytes));
  }
#endif

  Outcome outcome(int exitCode) const {
    Outcome run;
    run.exitCode = exitCode;
    if (run.exitCode == -1) {
      ADD_FAILURE() << "cannot start " << CODEWIZ_COMMAND_PATH << " or it did not exit normally";
    }
    run.out = readFile(capture() / "stdout");
    run.err = readFile(capture() / "stderr");
    return run;
  }

  fs::path root_;
};

// --- The seven operations ------------------------------------------------

struct OperationCase {
  std::string name;
  std::vector<std::string> options;
  bool withScaffolding;
  std::vector<std::string> wrapperHeads;
};

class OperationChoiceTest : public CommandTest,
                            public ::testing::WithParamInterface<OperationCase> {};

TEST_P(OperationChoiceTest, RunsTheOperationThatTheOptionsName) {
  std::vector<std::string> arguments{"--from", kPkgFile};
  arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
  arguments.push_back("PKG");

  const Outcome run = codewiz(arguments);

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.err, IsEmpty());
  if (GetParam().withScaffolding) {
    EXPECT_THAT(run.out, StartsWith(kScaffoldingOfPkg));
  } else {
    EXPECT_THAT(run.out, Not(HasSubstr("VERSION 1.0 CLASS")));
  }
  EXPECT_EQ(wrapperHeads(run.out), GetParam().wrapperHeads);
}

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

// --- Standard output ------------------------------------------------------

TEST_F(CommandTest, HeaderOnlyPrintsExactlyTheFifteenLinesOfScaffolding) {
  const Outcome run = codewiz({"--from", kPkgFile, "--target", "class", "--header-only", "PKG"});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, kScaffoldingOfPkg);
}

TEST_F(CommandTest, WritesTheTextByteForByteWithItsCrLfLineEnds) {
  const Outcome run =
      codewiz({"--from", kPkgFile, "--target", "script", "--subprogram", "log_text", "PKG"});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> lines = {""};
  for (std::string& line : test::logTextWrapper("Public Sub LOG_TEXT(MSG, ByRef KivDatabase)"))
    lines.push_back(std::move(line));
  EXPECT_EQ(run.out, crlfLines(lines));
}

TEST_F(CommandTest, NonAsciiNamesRoundTripAsUtf8) {
  const Outcome run =
      codewiz({"--from", kPkgFile, "--target", "script", "--subprogram", "prüfe_reife", "Käserei"});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The server gets the name as it is, and Visual Basic an identifier, both
  // in plain ASCII, which reads the same in every code page.
  EXPECT_THAT(run.out, HasSubstr("Public Sub PR_FE_REIFE(ByRef KivDatabase)\r\n"));
  // The package was created as "Käserei", not in upper case: it is quoted.
  EXPECT_THAT(run.out, HasSubstr(R"(("Begin ""K" & ChrW(228) & "serei"".PR" & ChrW(220) & )"
                                 R"("FE_REIFE(); end;"))"));
  EXPECT_THAT(run.err, HasSubstr(R"(the subprogram name "PRÜFE_REIFE" is written "PR_FE_REIFE")"));
}

TEST_F(CommandTest, EmptyPackageNameIsPassedOnUnchanged) {
  const Outcome header = codewiz({"--from", kPkgFile, "--target", "class", "--header-only", ""});
  EXPECT_EQ(header.exitCode, 0) << header.err;
  EXPECT_THAT(header.out, HasSubstr("\r\nAttribute VB_Name = \"X\"\r\n"));
  EXPECT_THAT(header.err, HasSubstr(R"(the class name "" is written "X" in Visual Basic)"));

  const Outcome module = codewiz({"--from", kPkgFile, "--target", "module", ""});
  EXPECT_EQ(module.exitCode, 1) << module.err;
  EXPECT_THAT(module.out, IsEmpty());
}

TEST_F(CommandTest, SubprogramThatMatchesNothingGivesEmptyTextAndAWarning) {
  const Outcome run =
      codewiz({"--from", kPkgFile, "--target", "module", "--subprogram", "nope", "PKG"});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.out, IsEmpty());
  EXPECT_THAT(run.err, HasSubstr("codewiz: warning: PKG: no subprogram is named NOPE"));
}

// --- Failures of the operation ---------------------------------------------

TEST_F(CommandTest, NameOfSomethingElseThanAPackageFailsAfterTheMessage) {
  const Outcome run = codewiz({"--from", kPkgFile, "--target", "module", "AUDIT_LOG"});

  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_THAT(run.out, IsEmpty());
  EXPECT_EQ(run.err,
            "AUDIT_LOG is not a package name\n"
            "codewiz: error: The code for the package \"AUDIT_LOG\" could not be generated: the "
            "package \"AUDIT_LOG\" has no list of subprograms\n");

  const Outcome verbose =
      codewiz({"--from", kPkgFile, "--target", "module", "--verbose", "AUDIT_LOG"});
  EXPECT_EQ(verbose.exitCode, 1) << verbose.err;
  EXPECT_THAT(verbose.err,
              EndsWith("has no list of subprograms (Object variable or With block variable not "
                       "set, 0x800A005B)\n"));
}

TEST_F(CommandTest, HeaderOnlySucceedsForANameThatIsNoPackage) {
  const Outcome run =
      codewiz({"--from", kPkgFile, "--target", "class", "--header-only", "AUDIT_LOG"});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("Attribute VB_Name = \"AUDIT_LOG\"\r\n"));
  EXPECT_EQ(run.err, "AUDIT_LOG is not a package name\n");
}

// A name that Visual Basic cannot take is written otherwise, an argument name
// that cannot be a bind name leaves its subprogram out: each with a warning,
// which --strict makes fail.
TEST_F(CommandTest, NamesWrittenOtherwiseOrLeftOutAreWarnedAndStrictMakesThemFail) {
  const fs::path file = work() / "names.json";
  writeFile(file, test::describeFile(
                      {{"PKG", test::packageObject({
                                   {"TYPE", 12, {{"END", 1, "in"}}},
                                   {"BREAK_OUT", 12, {{R"(X\", 0: Shell \"cmd\" ')", 1, "in"}}},
                                   {"PING", 12, {}},
                               })}}));

  const Outcome lenient = codewiz({"--from", file.string(), "--target", "script", "PKG"});
  EXPECT_EQ(lenient.exitCode, 0) << lenient.err;
  EXPECT_EQ(wrapperHeads(lenient.out),
            (std::vector<std::string>{"Public Sub TYPE_(END_, ByRef KivDatabase)",
                                      "Public Sub PING(ByRef KivDatabase)"}));
  EXPECT_THAT(lenient.out,
              HasSubstr("  KivDatabase.Parameters.Add \"END\", END_, KIVPARM_INPUT, 1"));
  EXPECT_THAT(lenient.out, Not(HasSubstr("Shell")));
  EXPECT_THAT(lenient.err,
              AllOf(HasSubstr(R"(the subprogram name "TYPE" is written "TYPE_" in Visual Basic)"
                              "\n"),
                    HasSubstr(R"(the argument name "END" is written "END_" in Visual Basic)"
                              "\n"),
                    HasSubstr(R"(the argument name "X", 0: Shell "cmd" '" cannot be a bind name )"
                              R"((letters, digits, "_", "$" and "#", beginning with a letter); )"
                              "it is left out\n")));
  EXPECT_EQ(std::count(lenient.err.begin(), lenient.err.end(), '\n'), 3);

  const Outcome strict =
      codewiz({"--from", file.string(), "--target", "script", "--strict", "PKG"});
  EXPECT_EQ(strict.exitCode, 1) << strict.err;
  EXPECT_THAT(strict.out, IsEmpty());
  EXPECT_THAT(strict.err, HasSubstr("3 warnings with --strict; nothing written"));

  const Outcome one =
      codewiz({"--from", file.string(), "--target", "script", "--subprogram", "break_out", "PKG"});
  EXPECT_EQ(one.exitCode, 0) << one.err;
  EXPECT_THAT(one.out, IsEmpty());
  EXPECT_THAT(one.err, AllOf(HasSubstr("PKG.BREAK_OUT (subprogram 2): the argument name "),
                             Not(HasSubstr("no subprogram is named"))));
}

TEST_F(CommandTest, PackageNameThatNoQuotedNameCanHoldFailsWithoutText) {
  for (const std::string package : {"PKG\"X", "P\nQ"}) {
    const Outcome run = codewiz({"--from", kPkgFile, "--target", "module", package});
    EXPECT_EQ(run.exitCode, 1) << package << run.err;
    EXPECT_THAT(run.out, IsEmpty());
    EXPECT_THAT(run.err, AllOf(StartsWith("codewiz: error: The code for the package \""),
                               HasSubstr("\" could not be generated: "),
                               AnyOf(HasSubstr("the package name holds a double quote"),
                                     HasSubstr("the package name holds a control character"))))
        << package;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << package;
  }
  // Any other name is looked for, quoted in the block where it is found.
  for (const std::string package : {"PKG;DROP", "A B", "A..B"}) {
    const Outcome run = codewiz({"--from", kPkgFile, "--target", "module", package});
    EXPECT_EQ(run.exitCode, 1) << package << run.err;
    EXPECT_THAT(run.err, StartsWith("codewiz: error: the inputs describe no package " + package))
        << package;
  }
}

// Packages created with quoted names: the block calls each as it is kept, and
// the class name is made an identifier.
TEST_F(CommandTest, QuotedPackageNamesAreCalledQuoted) {
  const fs::path file = work() / "quoted_packages.json";
  writeFile(file, test::describeFile({{"Util Pkg", test::packageObject({{"P", 12, {}}})},
                                      {"lower", test::packageObject({{"P", 12, {}}})},
                                      {"SALES.ORDERS", test::packageObject({{"P", 12, {}}})}}));
  struct Case {
    std::string package;
    std::string call;
    std::string className;
  };
  for (const Case& c :
       {Case{"Util Pkg", R"(("Begin ""Util Pkg"".P(); end;"))", "Util_Pkg"},
        Case{"lower", R"(("Begin ""lower"".P(); end;"))", "lower"},
        Case{"sales.orders", R"(("Begin SALES.ORDERS.P(); end;"))", "sales_orders"}}) {
    const Outcome run = codewiz({"--from", file.string(), "--target", "class", c.package});
    EXPECT_EQ(run.exitCode, 0) << c.package << run.err;
    EXPECT_THAT(run.out, HasSubstr(c.call)) << c.package;
    EXPECT_THAT(run.out, HasSubstr("Attribute VB_Name = \"" + c.className + "\"\r\n")) << c.package;
  }
  // A describe file's "." separates a schema; a source keeps no schema, so a
  // "." there is part of a quoted name.
  const fs::path withSchema = work() / "with_schema.json";
  writeFile(withSchema,
            test::describeFile({{"SHOP.Util Pkg", test::packageObject({{"P", 12, {}}})}}));
  EXPECT_THAT(codewiz({"--from", withSchema.string(), "--target", "script", "SHOP.Util Pkg"}).out,
              HasSubstr(R"(("Begin SHOP.""Util Pkg"".P(); end;"))"));
  const fs::path dotted = work() / "dotted.pks";
  writeFile(dotted, "create or replace package \"A.B\" as\n  procedure P;\nend;\n/\n");
  EXPECT_THAT(codewiz({"--source", dotted.string(), "--target", "script", "A.B"}).out,
              HasSubstr(R"(("Begin ""A.B"".P(); end;"))"));

  const fs::path dir = work() / "quoted";
  const Outcome all = codewiz(
      {"--from", file.string(), "--target", "script", "--output-dir", dir.string(), "--all"});
  EXPECT_EQ(all.exitCode, 0) << all.err;
  EXPECT_THAT(readFile(dir / "Util Pkg.vbs"), HasSubstr(R"(("Begin ""Util Pkg"".P(); end;"))"));
}

TEST_F(CommandTest, LoadWarningsAreReportedAndStrictMakesThemFail) {
  const std::string shaky = (kFixtures / "shaky.json").string();

  const std::string warning =
      "codewiz: warning: SHAKY.STORE_BLOB (subprogram 1): argument DATA: could not be read: "
      "\"DataSize\": the value 40000 is outside the range of a 16-bit integer; it is left out\n";

  const Outcome lenient = codewiz({"--from", shaky, "--target", "script", "SHAKY"});
  EXPECT_EQ(lenient.exitCode, 0) << lenient.err;
  EXPECT_EQ(lenient.err, warning);
  EXPECT_THAT(lenient.out, HasSubstr("Public Sub PING(ByRef KivDatabase)"));

  const Outcome strict = codewiz({"--from", shaky, "--target", "script", "--strict", "SHAKY"});
  EXPECT_EQ(strict.exitCode, 1) << strict.err;
  EXPECT_THAT(strict.out, IsEmpty());
  EXPECT_EQ(strict.err,
            warning + "codewiz: error: SHAKY: 1 warning with --strict; nothing written\n");
}

// One package of load_faults.json for each kind of fault that loading passes
// over: the exact warnings, and the wrappers still written.
struct LoadFaultCase {
  std::string name;
  std::string package;
  int exitCode;
  std::string err;
  std::vector<std::string> wrapperHeads;
};

const std::string kLoadFaults = (kFixtures / "load_faults.json").string();

class LoadWarningTest : public CommandTest, public ::testing::WithParamInterface<LoadFaultCase> {};

TEST_P(LoadWarningTest, NamesTheFaultExactly) {
  const Outcome run = codewiz({"--from", kLoadFaults, "--target", "script", GetParam().package});

  EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.err;
  EXPECT_EQ(run.err, GetParam().err);
  EXPECT_EQ(wrapperHeads(run.out), GetParam().wrapperHeads);
}

const std::string kPingHead = "Public Sub PING(ByRef KivDatabase)";

INSTANTIATE_TEST_SUITE_P(
    Kinds, LoadWarningTest,
    ::testing::Values(
        LoadFaultCase{"package_not_described",
                      "UNDESCRIBED",
                      1,
                      "codewiz: error: the inputs describe no package UNDESCRIBED; they describe "
                      "UNTYPED, NO_LIST, NO_IO_MODE, LOOPING, NOT_AN_OBJECT, NO_ARGUMENTS, "
                      "SIZE_OVERFLOW, NO_RETURN_VALUE\n",
                      {}},
        LoadFaultCase{
            "package_without_type",
            "NO_TYPE",
            1,
            "NO_TYPE is not a package name\n"
            "codewiz: warning: NO_TYPE: could not read the type of its description: the "
            "description at " +
                kLoadFaults +
                ":3:5 has no \"type\"\n"
                "codewiz: error: The code for the package \"NO_TYPE\" could not be generated: the "
                "package \"NO_TYPE\" has no list of subprograms\n",
            {}},
        LoadFaultCase{
            "package_without_subprogram_list",
            "NO_LIST",
            0,
            "codewiz: warning: NO_LIST: could not read its list of subprograms: "
            "the description at " +
                kLoadFaults +
                ":4:5 has no attribute \"Subprograms\"\n"
                "codewiz: warning: NO_LIST.Owner (subprogram 1): could not read its description: "
                "a String cannot be read as an object; it is left "
                "out\n",
            {}},
        LoadFaultCase{"subprogram_that_is_no_object",
                      "NOT_AN_OBJECT",
                      0,
                      "codewiz: warning: NOT_AN_OBJECT.BROKEN (subprogram 2): could not read its "
                      "description: a Long cannot be read as an object; it is left out\n",
                      {kPingHead}},
        LoadFaultCase{"subprogram_without_argument_list",
                      "NO_ARGUMENTS",
                      0,
                      "codewiz: warning: NO_ARGUMENTS.BROKEN (subprogram 2): could not read its "
                      "argument list: the description at " +
                          kLoadFaults + ":10:35 has no attribute \"Arguments\"; it is left out\n",
                      {kPingHead}},
        LoadFaultCase{"argument_without_io_mode",
                      "NO_IO_MODE",
                      0,
                      "codewiz: warning: NO_IO_MODE.BROKEN (subprogram 2): argument A: could not "
                      "be read: \"IO mode\": the description at " +
                          kLoadFaults + ":14:32 has no attribute \"IO mode\"; it is left out\n",
                      {kPingHead}},
        LoadFaultCase{"argument_size_beyond_16_bits",
                      "SIZE_OVERFLOW",
                      0,
                      "codewiz: warning: SIZE_OVERFLOW.BROKEN (subprogram 2): argument A: could "
                      "not be read: \"DataSize\": the value 40000 is outside the range of a "
                      "16-bit integer; it is left out\n",
                      {kPingHead}},
        LoadFaultCase{"arguments_that_contain_themselves",
                      "LOOPING",
                      0,
                      "codewiz: warning: LOOPING.BROKEN (subprogram 2): argument A: could not be "
                      "read: the description refers back to itself; it is left out\n",
                      {kPingHead}},
        LoadFaultCase{"subprogram_without_type",
                      "UNTYPED",
                      0,
                      "codewiz: warning: UNTYPED.GUESSED (subprogram 2): could not read its type, "
                      "so it is taken for a procedure: the description at " +
                          kLoadFaults + ":29:36 has no \"type\"\n",
                      {kPingHead, "Public Sub GUESSED(ByRef KivDatabase)"}},
        LoadFaultCase{"function_without_return_value",
                      "NO_RETURN_VALUE",
                      0,
                      "codewiz: warning: NO_RETURN_VALUE.VALUELESS (subprogram 2): could not take "
                      "its return value from its arguments: position 1 is not in the collection "
                      "of 0\n"
                      "codewiz: warning: NO_RETURN_VALUE.VALUELESS (subprogram 2): the "
                      "function's value: data type 0 has no Visual Basic type: the text holds it "
                      "in a Variant\n",
                      {kPingHead, "Public Function VALUELESS(ByRef KivDatabase)"}}),
    caseName<LoadFaultCase>);

// --- Describe files ---------------------------------------------------------

TEST_F(CommandTest, MalformedDescribeFileIsAUsageErrorWithItsPlace) {
  const std::string malformed = (kFixtures / "malformed.json").string();

  const Outcome run = codewiz({"--from", malformed, "--target", "class", "BROKEN"});

  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_THAT(run.out, IsEmpty());
  EXPECT_THAT(run.err, StartsWith(malformed + ":3:"));
  EXPECT_THAT(run.err, MatchesPattern(".*:3:[0-9]+: [^\n]+\n"));
}

TEST_F(CommandTest, MissingDescribeFileIsAUsageError) {
  const std::string missing = (work() / "absent.json").string();

  const Outcome run = codewiz({"--from", missing, "--target", "class", "PKG"});

  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_THAT(run.err, HasSubstr(missing));
}

TEST_F(CommandTest, NameDescribedByTwoFilesIsAnErrorNamingBoth) {
  const std::string again = (kFixtures / "pkg_again.json").string();

  const Outcome run = codewiz({"--from", kPkgFile, "--from", again, "--target", "module", "PKG"});

  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_THAT(run.err, AllOf(HasSubstr(kPkgFile), HasSubstr(again), HasSubstr("PKG")));
}

TEST_F(CommandTest, DescribeFilesAreReadTogether) {
  const std::string package = (kFixtures / "split_package.json").string();
  const std::string types = (kFixtures / "split_types.json").string();

  const Outcome alone = codewiz({"--from", package, "--target", "class", "ROUTES"});
  EXPECT_EQ(alone.exitCode, 2) << alone.err;
  EXPECT_THAT(alone.err, HasSubstr("STOP_T"));

  const Outcome together =
      codewiz({"--from", package, "--from", types, "--target", "class", "--strict", "ROUTES"});
  EXPECT_EQ(together.exitCode, 0) << together.err;
  EXPECT_THAT(together.out, HasSubstr("Public Sub ADD_STOP("));
}

// --- Hostile describe files -------------------------------------------------

struct HostileCase {
  std::string name;
  std::string describeFile;
  std::vector<std::string> arguments;  // after --from FILE
  int exitCode;
  ::testing::Matcher<const std::string&> out;
  ::testing::Matcher<const std::string&> err;
};

const std::string kBigName(1 << 20, 'N');  // a name of 1 MB

// PKG with the procedure PING and, before it, a procedure P whose one argument
// A has these attributes besides its name.
std::string packageWithArgument(const std::string& attributes) {
  return test::describeFile({{"PKG", R"({"type": 16, "attributes": {"Subprograms": {"attributes": [
         {"name": "P", "value": {"type": 12, "attributes": {"Arguments": {"attributes": [
           {"name": "A", "value": {"attributes": {"name": "A", )" +
                                         attributes + R"(}}}]}}}},
         {"name": "PING", "value": {"type": 12, "attributes": {"Arguments": {}}}}]}}})"}});
}

std::string numbers(const std::string& dataType, const std::string& size,
                    const std::string& precision, const std::string& scale) {
  return packageWithArgument(R"("DataType": )" + dataType + R"(, "IO mode": "in", "DataSize": )" +
                             size + R"(, "Precision": )" + precision + R"(, "Scale": )" + scale +
                             R"(, "Next-Level-Arguments": {})");
}

// An argument whose record holds a record, and so on, `depth` levels down.
std::string nestedArguments(int depth) {
  std::string attributes;
  for (int level = 0; level < depth; ++level) {
    attributes += R"("DataType": 250, "IO mode": "in", "DataSize": 0, "Precision": 0, "Scale": 0,
        "Next-Level-Arguments": {"attributes": [{"name": "A", "value": {"attributes": {"name": "A", )";
  }
  attributes += R"("DataType": 1, "IO mode": "in", "DataSize": 0, "Precision": 0, "Scale": 0,
      "Next-Level-Arguments": {})";
  for (int level = 0; level < depth; ++level) {
    attributes += "}}}]}";
  }
  return packageWithArgument(attributes);
}

const std::string kPing = "PKG.PING(); end;";

class HostileDescribeFileTest : public CommandTest,
                                public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileDescribeFileTest, GetsAClearAnswer) {
  const fs::path file = work() / "hostile.json";
  writeFile(file, GetParam().describeFile);
  std::vector<std::string> arguments{"--from", file.string()};
  arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  std::ostringstream out;
  std::ostringstream err;

  const int exitCode = runCodewiz(arguments, out, err);

  EXPECT_EQ(exitCode, GetParam().exitCode) << err.str().substr(0, 2000);
  EXPECT_THAT(out.str(), GetParam().out);
  EXPECT_THAT(err.str(), GetParam().err);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, HostileDescribeFileTest,
    ::testing::Values(
        HostileCase{"package_name_of_1_MB",
                    test::describeFile({{kBigName, test::packageObject({{"PING", 12, {}}})}}),
                    {"--target", "script", kBigName},
                    0,
                    IsEmpty(),
                    HasSubstr("PING (subprogram 1): a statement of 1048624 characters does not "
                              "fit into the 25 lines of 1023 characters that Visual Basic reads")},
        HostileCase{"subprogram_name_of_1_MB",
                    test::describeFile({{"PKG", test::packageObject({{kBigName, 12, {}}})}}),
                    {"--target", "module", "--subprogram", kBigName, "PKG"},
                    0,
                    IsEmpty(),
                    HasSubstr(" (subprogram 1): a statement of 1048623 characters does not fit "
                              "into the 25 lines of 1023 characters that Visual Basic reads")},
        HostileCase{"undescribed_name_of_1_MB",
                    test::describeFile({{"PKG", test::packageObject({{"PING", 12, {}}})}}),
                    {"--target", "class", kBigName},
                    1,
                    IsEmpty(),
                    Eq("codewiz: error: the inputs describe no package " + kBigName +
                       "; they describe PKG\n")},
        HostileCase{"nul_in_the_package_name",
                    test::describeFile({{"P\\u0000Q", test::packageObject({{"PING", 12, {}}})}}),
                    {"--target", "script", "P\0Q"s},
                    1,
                    IsEmpty(),
                    HasSubstr("the package name holds a control character")},
        HostileCase{"nul_in_a_subprogram_name",
                    test::describeFile({{"PKG", test::packageObject({{"PI\\u0000NG", 12, {}},
                                                                     {"PING", 12, {}}})}}),
                    {"--target", "class", "PKG"},
                    0,
                    HasSubstr("Public Sub PING()\r\n"),
                    HasSubstr(R"(PKG.PI\u0000NG (subprogram 1): its name holds a control )"
                              "character")},
        HostileCase{"arguments_nested_100000_levels",
                    nestedArguments(100'000),
                    {"--target", "script", "PKG"},
                    0,
                    HasSubstr(kPing),
                    HasSubstr("argument lists are nested deeper than 64 levels; it is left out")},
        HostileCase{"argument_list_that_refers_to_itself",
                    test::describeFile(
                        {{"PKG", R"({"type": 16, "attributes": {"Subprograms": {"attributes": [
                           {"name": "P", "value": {"type": 12, "attributes": {"Arguments": {"ref": "ARGS"}}}},
                           {"name": "PING", "value": {"type": 12, "attributes": {"Arguments": {}}}}]}}})"},
                         {"ARGS", R"({"attributes": [{"name": "A", "value": {"attributes": {
                           "name": "A", "DataType": 250, "IO mode": "in", "DataSize": 0,
                           "Precision": 0, "Scale": 0, "Next-Level-Arguments": {"ref": "ARGS"}}}}]})"}}),
                    {"--target", "script", "PKG"},
                    0,
                    HasSubstr(kPing),
                    HasSubstr("the description refers back to itself")},
        HostileCase{
            "package_that_is_its_own_subprogram_list",
            test::describeFile(
                {{"PKG", R"({"type": 16, "attributes": {"Subprograms": {"ref": "PKG"}}})"}}),
            {"--target", "module", "PKG"},
            0,
            IsEmpty(),
            HasSubstr(R"(has no attribute "Arguments")")},
        HostileCase{
            "data_type_beyond_16_bits",
            numbers("1e300", "0", "0", "0"),
            {"--target", "script", "PKG"},
            0,
            HasSubstr(kPing),
            HasSubstr(R"("DataType": the value 1E+300 is outside the range of a 16-bit integer)")},
        HostileCase{
            "precision_below_16_bits",
            numbers("1", "0", "-32769", "0"),
            {"--target", "script", "PKG"},
            0,
            HasSubstr(kPing),
            HasSubstr(R"("Precision": the value -32769 is outside the range of a 16-bit integer)")},
        HostileCase{"scale_as_text_beyond_64_bits",
                    numbers("1", "0", "0", R"("99999999999999999999")"),
                    {"--target", "script", "PKG"},
                    0,
                    HasSubstr(kPing),
                    HasSubstr(R"("Scale": the value 99999999999999999999 is outside the range)")},
        HostileCase{"size_beyond_32_bits_with_strict",
                    numbers("1", "4294967296", "0", "0"),
                    {"--target", "script", "--strict", "PKG"},
                    1,
                    IsEmpty(),
                    EndsWith("\ncodewiz: error: PKG: 1 warning with --strict; nothing written\n")}),
    caseName<HostileCase>);

TEST_F(CommandTest, DescribeFileBeyondTheLimitIsRefusedUnread) {
  // Sparse: longer than the bound without taking the disk space.
  const fs::path huge = work() / "huge.json";
  writeFile(huge, R"({"objects": {}})");
  fs::resize_file(huge, DescribeFileDatabase::kMaxFileBytes + 1);
  // A file without end is read up to the bound, here one that the user sets.
  struct TooLarge {
    std::string from;
    std::vector<std::string> bound;
    std::uintmax_t boundBytes;
  };
  std::vector<TooLarge> cases = {{huge.string(), {}, DescribeFileDatabase::kMaxFileBytes}};
#ifndef _WIN32
  // A FIFO that begins as a describe file does and never ends; its writer
  // stops once the command has closed it.
  const fs::path endless = work() / "endless.json";
  ASSERT_EQ(::mkfifo(endless.c_str(), 0600), 0);
  cases.push_back({endless.string(), {"--max-input-size", "1MiB"}, 1u << 20});
  const auto previousPipeAction = std::signal(SIGPIPE, SIG_IGN);
  std::thread writer([&endless] {
    const int fd = ::open(endless.c_str(), O_WRONLY);
    if (fd < 0)
      return;
    const std::string blanks(1 << 16, ' ');
    bool open = ::write(fd, "{", 1) == 1;
    while (open)
      open = ::write(fd, blanks.data(), blanks.size()) > 0;
    ::close(fd);
  });
#endif

  for (const auto& tooLarge : cases) {
    SCOPED_TRACE(tooLarge.from);
    std::vector<std::string> arguments = {"--from", tooLarge.from, "--target", "class", "PKG"};
    arguments.insert(arguments.begin(), tooLarge.bound.begin(), tooLarge.bound.end());
    const Outcome run = codewiz(arguments);

    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_THAT(run.out, IsEmpty());
    EXPECT_THAT(run.err, AllOf(StartsWith(tooLarge.from + ": too large: "),
                               HasSubstr("more than the " + std::to_string(tooLarge.boundBytes) +
                                         " bytes that a describe file may hold")));
  }
#ifndef _WIN32
  // Should the command never have opened the FIFO, its writer waits for a
  // reader still: one that comes and goes ends it.
  const int reader = ::open(endless.c_str(), O_RDONLY | O_NONBLOCK);
  if (reader >= 0)
    ::close(reader);
  writer.join();
  std::signal(SIGPIPE, previousPipeAction);
#endif
}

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

// The package BIG of 2,000 procedures, each named "S<number>_" and `clefs`
// musical symbols, a character beyond the Basic Multilingual Plane: a class
// module of over a megabyte, more than the command converts to UTF-8 at once.
constexpr int kLongNames = 2000;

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
  return test::describeFile(
      {{"BIG",
        R"({"type": 16, "attributes": {"Subprograms": {"attributes": [)" + subprograms + "]}}}"}});
}

// Whether the class module of packageOfLongNames(clefs) calls every
// procedure under its whole name, in order: each clef as its two halves.
bool callsEveryLongName(const std::string& text, int clefs) {
  const std::string statements = test::joinedContinuations(text);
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
  test::waitForProgram(processId);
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
  test::waitForProgram(processId);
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
      processId =
          test::startProgram(program, arguments, capture() / "stdout", capture() / "stderr");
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
    const int processId = test::startProgram(
        CODEWIZ_COMMAND_PATH,
        {"--from", from.string(), "--target", "class", "--output", file.string(), "MANY1"},
        capture() / "stdout", capture() / "stderr");
    ASSERT_GT(processId, 0);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (temporaryFilesIn(outputs) == 0 && readFile(file) == "kept\r\n") {
      ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "no temporary file was made";
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    test::endProgram(processId);
    const int exitCode = test::waitForProgram(processId);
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
    run = outcome(test::runProgramAsUser(CODEWIZ_COMMAND_PATH, arguments, capture() / "stdout",
                                         capture() / "stderr", nobody->pw_uid, nobody->pw_gid));
    if (run.exitCode == test::kCannotRunAsUser)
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

// --- The describe target ---------------------------------------------------

// From describe files, from sources, and from both read together.
TEST_F(CommandTest, DescribeTargetWritesAFileThatGeneratesTheSameText) {
  const fs::path examples = CODEWIZ_EXAMPLES_DIR;
  const std::vector<std::vector<std::string>> inputs = {
      {"--from", (examples / "order_desk.json").string()},
      {"--source", (examples / "order_desk_types.sql").string(), "--source",
       (examples / "order_desk.pks").string(), "--from", kPkgFile},
  };
  for (const std::vector<std::string>& input : inputs) {
    for (const std::string package : {"ORDER_DESK", "PKG"}) {
      if (package == "PKG" && input.size() == 2)
        continue;  // only the second input describes it
      SCOPED_TRACE(input.back() + ": " + package);
      const auto run = [&](std::vector<std::string> options) {
        options.insert(options.begin(), input.begin(), input.end());
        options.push_back(package);
        return codewiz(options);
      };
      const std::string written = (work() / (package + ".written.json")).string();

      const Outcome toFile = run({"--target", "describe", "--output", written});
      EXPECT_EQ(toFile.exitCode, 0) << toFile.err;
      EXPECT_THAT(toFile.err, IsEmpty());
      EXPECT_EQ(run({"--target", "describe"}).out, readFile(written));

      for (const std::string target : {"class", "module", "script"}) {
        const Outcome fromInput = run({"--target", target});
        const Outcome fromWritten = codewiz({"--from", written, "--target", target, package});
        EXPECT_EQ(fromWritten.exitCode, fromInput.exitCode) << fromWritten.err;
        EXPECT_EQ(fromWritten.out, fromInput.out) << target;
      }
    }
  }
}

TEST_F(CommandTest, DescribeTargetWarnsOfWhatItLeavesOutAndFailsWithStrict) {
  const std::string shaky = (kFixtures / "shaky.json").string();

  const Outcome lenient = codewiz({"--from", shaky, "--target", "describe", "SHAKY"});
  EXPECT_EQ(lenient.exitCode, 0) << lenient.err;
  EXPECT_THAT(lenient.err, StartsWith("codewiz: warning: SHAKY.STORE_BLOB (subprogram 1): "));
  EXPECT_THAT(lenient.out, HasSubstr("\"name\": \"PING\""));

  const Outcome strict = codewiz({"--from", shaky, "--target", "describe", "--strict", "SHAKY"});
  EXPECT_EQ(strict.exitCode, 1) << strict.err;
  EXPECT_THAT(strict.out, IsEmpty());

  const Outcome notAPackage = codewiz({"--from", kPkgFile, "--target", "describe", "AUDIT_LOG"});
  EXPECT_EQ(notAPackage.exitCode, 1) << notAPackage.err;
  EXPECT_THAT(notAPackage.out, IsEmpty());
  EXPECT_EQ(notAPackage.err,
            "AUDIT_LOG is not a package name\n"
            "codewiz: error: The package \"AUDIT_LOG\" could not be described: the package "
            "\"AUDIT_LOG\" has no list of subprograms\n");
}

// Forty levels of lists whose two entries each refer to the next list: the
// file holds a few kilobytes, its expansion more entries than memory does.
TEST_F(CommandTest, DescriptionsThatReferToOneAnotherTwiceAreCutAtTheirBound) {
  const std::string doubling = (kFixtures / "doubling.json").string();
  for (const char* target : {"describe", "module"}) {
    SCOPED_TRACE(target);
    const Outcome outcome = codewiz({"--from", doubling, "--target", target, "PKG"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.err,
              "codewiz: warning: PKG.P1 (subprogram 1): argument X: could not be read: its "
              "description would hold more than 100000 argument entries; it is left out\n"
              "codewiz: warning: PKG.P2 (subprogram 2): argument X: could not be read: its "
              "description would hold more than 100000 argument entries; it is left out\n");
    EXPECT_THAT(outcome.out, HasSubstr("PLAIN"));
    EXPECT_THAT(outcome.out, Not(HasSubstr("P1")));
    EXPECT_LT(outcome.out.size(), 4096u);
  }
}

// The lines of standard error that are warnings.
std::vector<std::string> warningsIn(const std::string& err) {
  std::vector<std::string> warnings;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("codewiz: warning: "))
      warnings.push_back(line);
  }
  return warnings;
}

// The class header loads the package as every operation does, and writes no
// subprogram: its warnings are the load's alone.
TEST_F(CommandTest, DescribeTargetPassesOverWhatGenerationPassesOverWithTheSameWarnings) {
  for (const char* package : {"NO_TYPE", "NO_LIST", "NOT_AN_OBJECT", "NO_ARGUMENTS", "NO_IO_MODE",
                              "SIZE_OVERFLOW", "LOOPING", "UNTYPED", "NO_RETURN_VALUE"}) {
    SCOPED_TRACE(package);
    const Outcome generated = codewiz({"--from", kLoadFaults, "--target", "script", package});
    const Outcome loaded =
        codewiz({"--from", kLoadFaults, "--target", "class", "--header-only", package});
    const std::string written = (work() / (std::string(package) + ".json")).string();
    const Outcome described =
        codewiz({"--from", kLoadFaults, "--target", "describe", "--output", written, package});

    EXPECT_EQ(described.exitCode, generated.exitCode) << described.err;
    EXPECT_FALSE(warningsIn(described.err).empty());
    EXPECT_EQ(warningsIn(described.err), warningsIn(loaded.err));
    if (described.exitCode == 0) {
      EXPECT_EQ(codewiz({"--from", written, "--target", "script", package}).out, generated.out);
    }
  }
}

// --- A whole schema at once -------------------------------------------------

struct SchemaCase {
  std::string name;
  std::string target;
  std::string extension;
};

class SchemaTargetTest : public CommandTest, public ::testing::WithParamInterface<SchemaCase> {};

// What pkg.json's package Käserei, whose names Visual Basic cannot take as
// they are, is warned of in the script target; the class target warns of its
// class name first.
const std::string kKaeseReiClassNameWarning =
    "codewiz: warning: Käserei: the class name \"Käserei\" is written \"K_serei\" in Visual "
    "Basic\n";
const std::string kKaeseReiWarning =
    "codewiz: warning: Käserei.PRÜFE_REIFE (subprogram 1): the subprogram name \"PRÜFE_REIFE\" "
    "is written \"PR_FE_REIFE\" in Visual Basic\n";

TEST_P(SchemaTargetTest, WritesEachPackageAsTheSingleRunPrintsIt) {
  const fs::path directory = work() / "schema";

  const Outcome run = codewiz({"--from", kPkgFile, "--target", GetParam().target, "--all",
                               "--output-dir", directory.string()});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string& target = GetParam().target;
  const std::string warnings = target == "describe" ? ""
                               : target == "class"  ? kKaeseReiClassNameWarning + kKaeseReiWarning
                                                    : kKaeseReiWarning;
  EXPECT_EQ(run.err, warnings + "codewiz: 2 written, 0 unchanged, 0 failed\n");
  EXPECT_THAT(run.out, IsEmpty());
  const std::string extension = GetParam().extension;
  EXPECT_EQ(entriesOf(directory),
            (std::set<std::string>{"PKG" + extension, "Käserei" + extension}));
  for (const std::string package : {"PKG", "Käserei"}) {
    EXPECT_EQ(readFile(directory / fs::path(std::u8string(package.begin(), package.end()) +
                                            std::u8string(extension.begin(), extension.end()))),
              codewiz({"--from", kPkgFile, "--target", GetParam().target, package}).out)
        << package;
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, SchemaTargetTest,
                         ::testing::Values(SchemaCase{"class", "class", ".cls"},
                                           SchemaCase{"module", "module", ".bas"},
                                           SchemaCase{"script", "script", ".vbs"},
                                           SchemaCase{"describe", "describe", ".json"}),
                         caseName<SchemaCase>);

// Packages PKG_1 and up: every seventh with a subprogram that loading leaves
// out, every eleventh one that cannot be generated (an array without its
// element).
std::string schemaOf(int packages) {
  std::string objects;
  for (int number = 1; number <= packages; ++number) {
    std::vector<test::Sub> subprograms{{"PING", 12, {}},
                                       {"ECHO", 13, {{"", 1, "out"}, {"MSG", 1}}}};
    if (number % 7 == 0)
      subprograms.push_back({"TOO_BIG", 12, {{"B", 1, "in", 40000}}});
    if (number % 11 == 0)
      subprograms.push_back({"NO_ELEMENT", 12, {{"ARR", 251, "in", 0, {}}}});
    const std::string name = "PKG_" + std::to_string(number);
    objects += (objects.empty() ? "\"" : ", \"") + name + "\": " + test::packageObject(subprograms);
  }
  return "{\"objects\": {" + objects + "}}";
}

// One package of many subprograms, with a fault of a different kind every few
// and names that clash (overloads, reserved words, names that differ only in
// case), so that every kind of message and renaming is spread over the parts
// that threads could make.
std::string manyFaultySubprograms() {
  const std::string fine =
      R"({"type": 12, "attributes": {"Arguments": {"attributes": [{"name": "A", "value": )"
      R"({"attributes": {"name": "A", "DataType": 1, "IO mode": "in/out", "DataSize": 10, )"
      R"("Precision": 0, "Scale": 0, "Next-Level-Arguments": {}}}}]}}})";
  const std::vector<std::string> faulty = {
      "5", R"({"type": 12})",
      R"({"type": 12, "attributes": {"Arguments": {"attributes": [{"name": "A", "value": )"
      R"({"attributes": {"name": "A", "DataType": 1, "DataSize": 0, "Precision": 0, )"
      R"("Scale": 0, "Next-Level-Arguments": {}}}}]}}})",
      R"({"type": 8, "attributes": {"Arguments": {"attributes": [{"name": "A", "value": )"
      R"({"attributes": {"name": "A", "DataType": 8484, "IO mode": "out", "DataSize": 0, )"
      R"("Precision": 0, "Scale": 0, "Next-Level-Arguments": {}}}}]}}})",
      R"({"attributes": {"Arguments": {}}})"};
  const std::vector<std::string> names = {"GET", "Get", "Loop", "GET_2", "DO_IT"};
  std::string entries;
  for (std::size_t index = 0; index < 3'000; ++index) {
    const std::string name =
        names[index % names.size()] + (index % 17 == 0 ? "" : std::to_string(index));
    const std::string& value = index % 11 == 3 ? faulty[index / 11 % faulty.size()] : fine;
    entries.append(index == 0 ? "" : ",").append(R"({"name": ")").append(name);
    entries.append(R"(", "value": )").append(value).append("}");
  }
  std::string file = R"({"objects": {"MANY": {"type": 16, "attributes": {"Subprograms": {)";
  return file.append(R"("attributes": [)").append(entries).append("]}}}}}");
}

TEST_F(CommandTest, OnePackageIsTheSameWhateverTheNumberOfJobs) {
  const fs::path file = work() / "many.json";
  writeFile(file, manyFaultySubprograms());
  for (const std::string target : {"class", "module", "script", "describe"}) {
    const Outcome sequential =
        codewiz({"--from", file.string(), "--target", target, "--jobs", "1", "MANY"});
    ASSERT_EQ(sequential.exitCode, 0) << target << sequential.err;
    const std::string renamed =
        target == "describe"
            ? "MANY.Loop (subprogram 103): could not read its type"
            // The second Loop of the package: the first is written Loop_.
            : "MANY.Loop (subprogram 103): the subprogram name \"Loop\" is written \"Loop__2\"";
    ASSERT_THAT(sequential.err, HasSubstr(renamed)) << target;
    for (const std::string jobs : {"3", "16"}) {
      const Outcome shared =
          codewiz({"--from", file.string(), "--target", target, "--jobs", jobs, "MANY"});
      EXPECT_EQ(shared.exitCode, 0) << target << " --jobs " << jobs << shared.err;
      EXPECT_TRUE(shared.out == sequential.out) << target << " --jobs " << jobs;
      EXPECT_EQ(shared.err, sequential.err) << target << " --jobs " << jobs;
    }
  }
}

TEST_F(CommandTest, PackagesAmongManyObjectsAreTheSameWhateverTheNumberOfJobs) {
  // Packages among subprograms and objects without a type, in two files: the
  // packages told, and those offered for a name not described, in their order.
  std::vector<std::string> from;
  for (int file = 0; file < 2; ++file) {
    std::string objects;
    for (int number = 0; number < 3'000; ++number) {
      const char* object = number % 5 == 0   ? R"({"type": 16})"
                           : number % 5 == 1 ? "{}"
                                             : R"({"type": 12})";
      objects += (objects.empty() ? "\"" : ", \"") + std::string("OBJ_") + std::to_string(file) +
                 "_" + std::to_string(number) + "\": " + object;
    }
    const fs::path path = work() / ("objects" + std::to_string(file) + ".json");
    writeFile(path, "{\"objects\": {" + objects + "}}");
    from.insert(from.end(), {"--from", path.string()});
  }
  std::vector<Outcome> runs;
  for (const std::string jobs : {"1", "8"}) {
    std::vector<std::string> arguments = from;
    arguments.insert(arguments.end(),
                     {"--target", "module", "--verbose", "--jobs", jobs, "OBJ_1_5X"});
    runs.push_back(codewiz(arguments));
  }
  EXPECT_EQ(runs[0].exitCode, 1) << runs[0].err;
  EXPECT_THAT(runs[0].err, HasSubstr("objects1.json: 3000 stored objects, 600 packages\n"));
  EXPECT_THAT(runs[0].err,
              HasSubstr("codewiz: error: the inputs describe no package OBJ_1_5X; they describe "
                        "OBJ_1_5, OBJ_1_50, OBJ_1_55, OBJ_0_5, OBJ_0_50, OBJ_0_55, OBJ_1_0, "
                        "OBJ_1_10, OBJ_1_15, OBJ_1_20 and 1190 more\n"));
  EXPECT_EQ(runs[1].exitCode, runs[0].exitCode) << runs[1].err;
  EXPECT_EQ(runs[1].out, runs[0].out);
  EXPECT_EQ(runs[1].err, runs[0].err);
}

TEST_F(CommandTest, SchemaIsTheSameWhateverTheNumberOfJobs) {
  const fs::path file = work() / "forty.json";
  writeFile(file, schemaOf(40));
  std::vector<std::string> texts;
  std::vector<std::string> messages;

  for (const std::string jobs : {"1", "8"}) {
    const fs::path directory = work() / ("jobs_" + jobs);
    const Outcome run = codewiz({"--from", file.string(), "--target", "module", "--all",
                                 "--output-dir", directory.string(), "--jobs", jobs});
    EXPECT_EQ(run.exitCode, 1) << jobs << run.err;
    std::string text;
    for (const std::string& entry : entriesOf(directory))
      text += entry + "\n" + readFile(directory / entry);
    texts.push_back(text);
    messages.push_back(run.err);
  }

  EXPECT_EQ(texts[0], texts[1]);
  EXPECT_EQ(messages[0], messages[1]);
  EXPECT_THAT(messages[0], StartsWith("codewiz: warning: PKG_7.TOO_BIG (subprogram 3): "));
  EXPECT_THAT(messages[0],
              HasSubstr("codewiz: error: The code for the package \"PKG_11\" could not be "
                        "generated: the array argument \"ARR\" has no element description\n"));
  EXPECT_THAT(messages[0], EndsWith("\ncodewiz: 37 written, 0 unchanged, 3 failed\n"));
}

#ifndef _WIN32
// Far more jobs than the system gives threads, for want of processes or of
// memory: the run makes do with the threads it gets and writes what one job
// writes, messages and exit status alike, with no temporary file left.
class FewThreadsTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    writeFile(schema(), schemaOf(300));
    // For a run as another user.
    fs::permissions(schema(), fs::perms::others_read, fs::perm_options::add);
    for (const fs::path& way : {root_, work()})
      fs::permissions(way, fs::perms::others_exec, fs::perm_options::add);
    const fs::path alone = work() / "one_job";
    oneJob_ = codewiz(arguments(alone, "1"));
    ASSERT_EQ(oneJob_.exitCode, 1) << oneJob_.err;
    ASSERT_THAT(oneJob_.err, EndsWith("\ncodewiz: 273 written, 0 unchanged, 27 failed\n"));
    oneJobWrote_ = written(alone);
  }

  fs::path schema() const { return work() / "schema.json"; }

  std::vector<std::string> arguments(const fs::path& directory, const std::string& jobs) const {
    return {"--from",       schema().string(),  "--target", "class", "--all",
            "--output-dir", directory.string(), "--jobs",   jobs};
  }

  // The names and the bytes of every file in the directory.
  static std::string written(const fs::path& directory) {
    std::string text;
    for (const std::string& entry : entriesOf(directory))
      text += entry + "\n" + readFile(directory / entry);
    return text;
  }

  void expectWhatOneJobWrites(const Outcome& run, const fs::path& directory) const {
    EXPECT_EQ(run.exitCode, oneJob_.exitCode);
    EXPECT_EQ(run.out, oneJob_.out);
    EXPECT_EQ(run.err, oneJob_.err);
    // Not EXPECT_EQ: a difference would print the texts of 300 files.
    EXPECT_TRUE(written(directory) == oneJobWrote_);
  }

  static constexpr const char* kJobs = "100000";
  Outcome oneJob_;
  std::string oneJobWrote_;
};

// RLIMIT_NPROC binds only a user other than the superuser, who so runs the
// command as nobody.
TEST_F(FewThreadsTest, ALimitOfProcessesGivesFewerWorkers) {
  const passwd* nobody = ::getpwnam("nobody");
  if (::geteuid() != 0 || nobody == nullptr || nobody->pw_uid == 0)
    GTEST_SKIP() << "a limit of processes needs a user of its own: run as the superuser, with a "
                    "user nobody";
  const fs::path directory = work() / "limited";
  fs::create_directory(directory);
  ASSERT_EQ(::chown(directory.c_str(), nobody->pw_uid, nobody->pw_gid), 0) << std::strerror(errno);
  constexpr unsigned kProcesses = 8;
  const Outcome run = outcome(test::runProgramAsUser(
      CODEWIZ_COMMAND_PATH, arguments(directory, kJobs), capture() / "stdout", capture() / "stderr",
      nobody->pw_uid, nobody->pw_gid, kProcesses));
  if (run.exitCode == test::kCannotRunAsUser)
    GTEST_SKIP() << "nobody may not run " << CODEWIZ_COMMAND_PATH << ", or has " << kProcesses
                 << " processes already";
  expectWhatOneJobWrites(run, directory);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kUnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kUnderSanitizer = true;
#else
constexpr bool kUnderSanitizer = false;
#endif
#else
constexpr bool kUnderSanitizer = false;
#endif

// Each thread's stack counts in full against a limit of the address space.
TEST_F(FewThreadsTest, ALimitOfMemoryGivesFewerWorkers) {
  if (kUnderSanitizer)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limits";
  for (const std::uintmax_t mebibytes : {256U, 1024U, 4096U}) {
    SCOPED_TRACE(std::to_string(mebibytes) + " MiB");
    const fs::path directory = work() / ("limited_" + std::to_string(mebibytes));
    const Outcome run = outcome(test::runProgramWithLimit(
        CODEWIZ_COMMAND_PATH, arguments(directory, kJobs), capture() / "stdout",
        capture() / "stderr", RLIMIT_AS, mebibytes << 20));
    expectWhatOneJobWrites(run, directory);
  }
}
#endif

TEST_F(CommandTest, UnchangedFilesAreNotRewritten) {
  const fs::path directory = work() / "schema";
  const std::vector<std::string> run{"--from", kPkgFile,       "--target",        "script",
                                     "--all",  "--output-dir", directory.string()};
  const Outcome first = codewiz(run);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const fs::path kept = directory / "PKG.vbs";
  const fs::path changed = directory / fs::path(u8"Käserei.vbs");
  const fs::file_time_type longAgo = fs::last_write_time(kept) - std::chrono::hours(24);
  fs::last_write_time(kept, longAgo);
  const std::string text = readFile(changed);
  writeFile(changed, "edited by hand\r\n");

  const Outcome again = codewiz(run);

  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.err, kKaeseReiWarning + "codewiz: 1 written, 1 unchanged, 0 failed\n");
  EXPECT_EQ(fs::last_write_time(kept), longAgo);
  EXPECT_EQ(readFile(changed), text);
  EXPECT_EQ(entriesOf(directory), (std::set<std::string>{"PKG.vbs", "Käserei.vbs"}));
}

// A file that begins with the text but is longer, or that ends before it,
// holds another text: it is rewritten.
TEST_F(CommandTest, FileThatHoldsTheTextAndMoreOrLessIsRewritten) {
  std::vector<std::string> lines = {""};
  for (std::string& line : test::logTextWrapper("Public Sub LOG_TEXT(MSG, ByRef KivDatabase)"))
    lines.push_back(std::move(line));
  lines.emplace_back();
  for (std::string& line :
       test::trimTextWrapper("Public Function TRIM_TEXT(MSG, ByRef KivDatabase)"))
    lines.push_back(std::move(line));
  const std::string text = crlfLines(lines);
  const fs::path directory = work() / "schema";
  const fs::path file = directory / "PKG.vbs";
  const std::vector<std::string> run{"--from", kPkgFile,       "--target",        "script",
                                     "PKG",    "--output-dir", directory.string()};

  for (const std::string& old : {text + "\r\n", text + "End Sub\r\n", text.substr(0, 2)}) {
    SCOPED_TRACE(old.size());
    fs::create_directory(directory);
    writeFile(file, old);

    const Outcome again = codewiz(run);

    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.err, "codewiz: 1 written, 0 unchanged, 0 failed\n");
    EXPECT_EQ(readFile(file), text);
    EXPECT_EQ(entriesOf(directory), std::set<std::string>{"PKG.vbs"});
  }
}

// Files are compared a piece at a time: a large one that differs only in its
// last byte is rewritten all the same.
TEST_F(CommandTest, LargeFileThatDiffersOnlyAtItsEndIsRewritten) {
  const fs::path from = work() / "big.json";
  writeFile(from, packageOfLongNames(100));
  const fs::path directory = work() / "schema";
  const std::vector<std::string> run{"--from", from.string(),  "--target",        "class",
                                     "--all",  "--output-dir", directory.string()};
  const Outcome first = codewiz(run);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const fs::path file = directory / "BIG.cls";
  const std::string text = readFile(file);
  ASSERT_GT(text.size(), std::size_t{1} << 20);

  EXPECT_THAT(codewiz(run).err, EndsWith("\ncodewiz: 0 written, 1 unchanged, 0 failed\n"));
  std::string edited = text;
  edited.back() = 'x';
  writeFile(file, edited);
  EXPECT_THAT(codewiz(run).err, EndsWith("\ncodewiz: 1 written, 0 unchanged, 0 failed\n"));
  EXPECT_TRUE(readFile(file) == text);
}

// A package whose list holds `unreadable` entries that are no subprogram's
// description, and after each of the first `noArguments` one a subprogram
// without its argument list.
std::string packageOfUnreadableSubprograms(int unreadable, int noArguments) {
  std::string list;
  for (int position = 1; position <= unreadable; ++position) {
    list += (position > 1 ? ", " : "") + std::string("{\"name\": \"S") + std::to_string(position) +
            "\", \"value\": 1}";
    if (position <= noArguments)
      list += ", {\"name\": \"T" + std::to_string(position) + "\", \"value\": {\"type\": 12}}";
  }
  return "{\"objects\": {\"PKG\": {\"type\": 16, \"attributes\": {\"Subprograms\": "
         "{\"attributes\": [" +
         list + "]}}}}}";
}

// Past a hundred of one kind in a package, warnings are counted, not shown:
// one line a kind says how many more there were, in the order of their kinds.
TEST_F(CommandTest, WarningsOfOneKindAreShownAHundredAndCountedBeyond) {
  const fs::path file = work() / "unreadable.json";
  writeFile(file, packageOfUnreadableSubprograms(150, 120));

  const Outcome shown = codewiz({"--from", file.string(), "--target", "module", "PKG"});
  EXPECT_EQ(shown.exitCode, 0) << shown.err;
  const std::vector<std::string> warnings = warningsIn(shown.err);
  ASSERT_EQ(warnings.size(), 202u);
  EXPECT_EQ(warnings[0],
            "codewiz: warning: PKG.S1 (subprogram 1): could not read its description: a Long "
            "cannot be read as an object; it is left out");
  EXPECT_THAT(warnings[199], StartsWith("codewiz: warning: PKG.T100 (subprogram 200): could not "
                                        "read its argument list: "));
  EXPECT_EQ(warnings[200],
            "codewiz: warning: PKG: 50 more warnings like those above (could not read its "
            "description); --verbose shows them all");
  EXPECT_EQ(warnings[201],
            "codewiz: warning: PKG: 20 more warnings like those above (could not read its "
            "argument list); --verbose shows them all");

  const Outcome verbose =
      codewiz({"--from", file.string(), "--target", "module", "--verbose", "PKG"});
  EXPECT_EQ(warningsIn(verbose.err).size(), 270u);
  EXPECT_THAT(verbose.err, Not(HasSubstr("more warning")));
  EXPECT_THAT(verbose.err, HasSubstr("codewiz: PKG: 270 subprograms described, 0 written, "
                                     "270 warnings\n"));

  const Outcome strict =
      codewiz({"--from", file.string(), "--target", "module", "--strict", "PKG"});
  EXPECT_EQ(strict.exitCode, 1);
  EXPECT_THAT(strict.err, HasSubstr("codewiz: error: PKG: 270 warnings with --strict"));
}

#ifndef _WIN32
// A million warnings go out as they are made: the run needs the memory of
// its descriptions, not of their warnings too.
TEST_F(CommandTest, AMillionWarningsFitInTheMemoryOfTheirDescriptions) {
  if (test::kUnderSanitizers)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  const fs::path file = work() / "million.json";
  writeFile(file, packageOfUnreadableSubprograms(1'000'000, 0));
  struct Run {
    const char* option;
    const char* lastWarning;
    int exitCode;
  };
  for (const Run& run : {Run{"--strict", "PKG: 999900 more warnings like those above", 1},
                         Run{"--verbose", "PKG.S1000000 (subprogram 1000000)", 0}}) {
    SCOPED_TRACE(run.option);
    const int exitCode = test::runProgram(
        "/bin/sh",
        {"-c", "ulimit -v 600000 && exec \"$0\" \"$@\"", CODEWIZ_COMMAND_PATH, "--jobs", "1",
         "--from", file.string(), "--target", "module", run.option, "PKG"},
        capture() / "stdout", capture() / "stderr");
    const std::vector<std::string> warnings = warningsIn(readFile(capture() / "stderr"));
    ASSERT_FALSE(warnings.empty());
    EXPECT_THAT(warnings.back(), HasSubstr(run.lastWarning));
    EXPECT_EQ(exitCode, run.exitCode);
  }
}
#endif

TEST_F(CommandTest, PackagesThatFailAreReportedAndTheOthersWritten) {
  const fs::path directory = work() / "schema";

  const Outcome run = codewiz({"--from", kPkgFile, "--target", "class", "--output-dir",
                               directory.string(), "PKG", "NOPE", "AUDIT_LOG", "PKG", "Käserei"});

  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.err,
            "codewiz: error: the inputs describe no package NOPE; they describe PKG, Käserei\n"
            "AUDIT_LOG is not a package name\n"
            "codewiz: error: The code for the package \"AUDIT_LOG\" could not be generated: the "
            "package \"AUDIT_LOG\" has no list of subprograms\n" +
                kKaeseReiClassNameWarning + kKaeseReiWarning +
                "codewiz: 2 written, 0 unchanged, 2 failed\n");
  EXPECT_EQ(entriesOf(directory), (std::set<std::string>{"PKG.cls", "Käserei.cls"}));
}

// For every target: nothing is written outside the directory, nor under a
// name cut short at a NUL.
// A name from the inputs never reaches standard error raw: terminal escapes,
// controls of bidirectional text and zero-width characters are written as
// escapes in every message that shows one, as warnings write them.
TEST_F(CommandTest, NamesInMessagesAreEscaped) {
  const fs::path file = work() / "escapes.json";
  // As JSON writes them: ESC [ 3 1 m; a right-to-left override and a
  // zero-width space.
  const std::string escape = "E\\u001B[31mX";
  const std::string bidi = "R\\u202EL\\u200BZ";
  writeFile(file, test::describeFile({{escape, test::packageObject({{"P", 12, {}}})},
                                      {bidi, test::packageObject({{"P", 12, {{"A", 250, "in"}}}})},
                                      {"T\\u202E", test::namedType(108)}}));
  const std::string bidiName = "R\xE2\x80\xAEL\xE2\x80\x8BZ";
  const std::vector<std::vector<std::string>> runs = {
      // The nearest names of one that is not described.
      {"--from", file.string(), "--target", "class", "NOPE"},
      {"--from", file.string(), "--target", "class", "--verbose", "E\x1B[31mX"},
      {"--from", file.string(), "--target", "class", "--strict", bidiName},
      {"--from", file.string(), "--target", "class", "--verbose", bidiName},
      // The message that a stored object is no package.
      {"--from", file.string(), "--target", "class", "T\xE2\x80\xAE"},
  };
  std::vector<std::string> errors;
  for (const std::vector<std::string>& arguments : runs) {
    const Outcome run = codewiz(arguments);
    SCOPED_TRACE(arguments.back());
    EXPECT_EQ(run.err.find('\x1B'), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("\xE2\x80\xAE"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("\xE2\x80\x8B"), std::string::npos) << run.err;
    errors.push_back(run.err);
  }
  EXPECT_THAT(errors[0], HasSubstr(escape));
  EXPECT_THAT(errors[0], HasSubstr(bidi));
  EXPECT_THAT(errors[2], HasSubstr("codewiz: error: " + bidi + ": 2 warnings with --strict"));
  EXPECT_THAT(errors[3], HasSubstr("codewiz: " + bidi + ": 1 subprogram described"));
  EXPECT_THAT(errors[4], HasSubstr("T\\u202E is not a package name"));

  // The resolver's names in a warning, and a source that cannot be read.
  const fs::path source = work() / "bidi.pks";
  writeFile(source, "create package P as\n  procedure Q(x in \"T\xE2\x80\xAE\"%TYPE);\nend;\n/\n");
  const Outcome unresolved = codewiz({"--source", source.string(), "--target", "class", "P"});
  EXPECT_THAT(unresolved.err,
              HasSubstr("no input holds a table column or package variable T\\u202E"));
  const fs::path broken = work() / "broken.pks";
  writeFile(broken, "create package \"P\xE2\x80\xAE\" ;\n/\n");
  const Outcome unreadable = codewiz({"--source", broken.string(), "--target", "class", "P"});
  EXPECT_EQ(unreadable.exitCode, 1) << unreadable.err;
  EXPECT_THAT(unreadable.err, HasSubstr("after the name of package P\\u202E, found ';'"));
  for (const Outcome& run : {unresolved, unreadable})
    EXPECT_EQ(run.err.find("\xE2\x80\xAE"), std::string::npos) << run.err;
}

// Two packages whose files only letter case sets apart would write one file
// where letter case is ignored: on every system and for every number of jobs,
// the later is an error naming the earlier.
TEST_F(CommandTest, PackagesWhoseFilesDifferOnlyInLetterCaseWriteOneFile) {
  const fs::path file = work() / "cases.json";
  writeFile(file, test::describeFile({{"pkg", test::packageObject({{"P", 12, {}}})},
                                      {"PKG", test::packageObject({{"P", 12, {}}})}}));
  for (const std::string jobs : {"1", "2"}) {
    const fs::path dir = work() / ("out" + jobs);
    const Outcome run = codewiz({"--from", file.string(), "--target", "module", "--output-dir",
                                 dir.string(), "--jobs", jobs, "pkg", "PKG"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.err,
              "codewiz: error: PKG: its file PKG.bas differs only in letter case from the file "
              "of the package pkg, and many file systems ignore letter case; nothing written\n"
              "codewiz: 1 written, 0 unchanged, 1 failed\n");
    EXPECT_EQ(entriesOf(dir), std::set<std::string>{"pkg.bas"});
  }
}

TEST_F(CommandTest, PackageNamesThatAreNoFileNamesAreNotWritten) {
  const fs::path file = work() / "names.json";
  const std::string package = test::packageObject({{"PING", 12, {}}});
  writeFile(file, test::describeFile({{"../ESCAPE", package},
                                      {"../X", package},
                                      {"A/B", package},
                                      {"A\\u0000B", package},
                                      {"..", package},
                                      {"FINE", package}}));
  const fs::path directory = work() / "schema";
  const std::pair<std::string, std::string> targets[] = {
      {"class", ".cls"}, {"module", ".bas"}, {"script", ".vbs"}, {"describe", ".json"}};

  for (const auto& [target, extension] : targets) {
    SCOPED_TRACE(target);
    const Outcome run = codewiz(
        {"--from", file.string(), "--target", target, "--all", "--output-dir", directory.string()});

    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.err,
              "codewiz: error: ../ESCAPE: the package's name cannot be a file name; nothing "
              "written\n"
              "codewiz: error: ../X: the package's name cannot be a file name; nothing written\n"
              "codewiz: error: A/B: the package's name cannot be a file name; nothing written\n"
              "codewiz: error: A\\u0000B: the package's name cannot be a file name; nothing "
              "written\n"
              "codewiz: error: ..: the package's name cannot be a file name; nothing written\n"
              "codewiz: 1 written, 0 unchanged, 5 failed\n");
    EXPECT_EQ(entriesOf(work()), (std::set<std::string>{"names.json", "schema"}));
    EXPECT_EQ(entriesOf(directory), std::set<std::string>{"FINE" + extension});
    fs::remove_all(directory);
  }
}

#ifdef _WIN32
TEST_F(CommandTest, WindowsDeviceNamesAreNotWritten) {
  const fs::path file = work() / "devices.json";
  const std::string package = test::packageObject({{"PING", 12, {}}});
  writeFile(file, test::describeFile({{"con", package}, {"LPT1", package}, {"TRAIL.", package}}));
  const fs::path directory = work() / "schema";

  const Outcome run = codewiz(
      {"--from", file.string(), "--target", "module", "--all", "--output-dir", directory.string()});

  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.err,
            "codewiz: error: con: the package's name cannot be a file name; nothing written\n"
            "codewiz: error: LPT1: the package's name cannot be a file name; nothing written\n"
            "codewiz: error: TRAIL.: the package's name cannot be a file name; nothing written\n"
            "codewiz: 0 written, 0 unchanged, 3 failed\n");
  EXPECT_THAT(entriesOf(directory), IsEmpty());
}
#endif

TEST_F(CommandTest, OutputDirectoryThatCannotBeMadeFailsTheRun) {
  writeFile(work() / "plain_file", "");
  const fs::path below = work() / "plain_file" / "schema";

  const Outcome run =
      codewiz({"--from", kPkgFile, "--target", "class", "--all", "--output-dir", below.string()});

  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_THAT(run.err,
              StartsWith("codewiz: error: cannot create the directory " + below.string() + ": "));
}

TEST(ProgressLineTest, RewritesOneLineInPlaceOnlyWhenOn) {
  std::ostringstream terminal;
  ProgressLine on(terminal, true, 4000);
  on.show(7, "ORDER_DESK");
  on.show(8, std::string(70, 'N'));
  on.clear();
  on.show(9, "Käserei");
  on.show(10, "PKG");
  on.clear();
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
  for (ssize_t count; (count = ::read(terminal, buffer, sizeof buffer)) > 0;)
    seen.append(buffer, static_cast<std::size_t>(count));
  ::close(terminal);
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
  EXPECT_EQ(seen, "\r[1/2] PKG\r" + std::string(9, ' ') + "\r" +
                      onTheTerminal(kKaeseReiClassNameWarning + kKaeseReiWarning) +
                      "\r[2/2] Käserei\r" + std::string(13, ' ') +
                      "\rcodewiz: 2 written, 0 unchanged, 0 failed\r\n");
}
#endif

// --- Command line -----------------------------------------------------------

TEST_F(CommandTest, UsageErrorExitsWithTwoAndSaysWhatToType) {
  const Outcome run = codewiz({"--from", kPkgFile, "PKG"});

  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_THAT(run.out, IsEmpty());
  EXPECT_EQ(run.err,
            "codewiz: --target is required (class, module, script or describe); try codewiz "
            "--help\n");
}

#ifndef _WIN32
// A Windows command line is UTF-16: it cannot carry bytes that are not UTF-8.
TEST_F(CommandTest, InvalidUtf8PackageNameIsAUsageError) {
  const Outcome run = codewiz({"--from", kPkgFile, "--target", "class", "PK\xC3("});

  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_THAT(run.err, HasSubstr("PACKAGE is not valid UTF-8"));
}
#endif

TEST_F(CommandTest, HelpAndVersionGoToStandardOutput) {
  const Outcome help = codewiz({"--help"});
  EXPECT_EQ(help.exitCode, 0) << help.err;
  EXPECT_THAT(help.out, HasSubstr("Usage: codewiz {--from FILE | --source FILE}..."));
  EXPECT_THAT(help.out, HasSubstr("Exit status:"));
  EXPECT_THAT(help.err, IsEmpty());

  const Outcome version = codewiz({"--version"});
  EXPECT_EQ(version.exitCode, 0) << version.err;
  EXPECT_THAT(version.out,
              MatchesPattern("codewiz \\(Tessim Code Wizard\\) [0-9]+\\.[0-9]+\\.[0-9]+\n"));
}

struct UsageCase {
  std::string name;
  std::vector<std::string> arguments;
  std::string complaint;
};

class UsageErrorTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrorTest, IsRejectedWithAHint) {
  const ParsedCommandLine parsed = parseCommandLine(GetParam().arguments);

  ASSERT_TRUE(std::holds_alternative<EarlyExit>(parsed));
  const EarlyExit& early = std::get<EarlyExit>(parsed);
  EXPECT_EQ(early.exitCode, 2) << early.text;
  EXPECT_THAT(early.text, AllOf(StartsWith("codewiz: "), HasSubstr(GetParam().complaint),
                                EndsWith("; try codewiz --help\n")));
}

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
        UsageCase{"no_package", {"--from", "f.json", "--target", "class"}, "PACKAGE is required"},
        UsageCase{"max_input_size_zero",
                  {"--from", "f.json", "--target", "class", "--max-input-size", "0", "PKG"},
                  "--max-input-size must be a size of at least 1 byte, such as 500MiB or 8GiB, "
                  "not \"0\""},
        UsageCase{"max_input_size_unknown_unit",
                  {"--from", "f.json", "--target", "class", "--max-input-size", "12x", "PKG"},
                  "not \"12x\""},
        UsageCase{
            "two_packages", {"--from", "f.json", "--target", "class", "PKG", "OTHER"}, "OTHER"},
        UsageCase{"header_only_not_class",
                  {"--from", "f.json", "--target", "module", "--header-only", "PKG"},
                  "--header-only goes only with --target class"},
        UsageCase{
            "header_only_and_subprogram",
            {"--from", "f.json", "--target", "class", "--header-only", "--subprogram", "X", "PKG"},
            "--subprogram and --header-only cannot be used together"},
        UsageCase{"overload_without_subprogram",
                  {"--from", "f.json", "--target", "class", "--overload", "2", "PKG"},
                  "--overload goes only with --subprogram NAME"},
        UsageCase{"overload_zero",
                  {"--from", "f.json", "--target", "class", "--subprogram", "X", "--overload", "0",
                   "PKG"},
                  "--overload must be a whole number from 1 up, not \"0\""},
        UsageCase{"subprogram_without_name",
                  {"--from", "f.json", "--target", "class", "--subprogram"},
                  "--subprogram"},
        UsageCase{"empty_output",
                  {"--from", "f.json", "--target", "class", "--output", "", "PKG"},
                  "--output needs a file name"},
        UsageCase{"target_twice",
                  {"--from", "f.json", "--target", "class", "--target", "module", "PKG"},
                  "--target"},
        UsageCase{"flag_with_value",
                  {"--from", "f.json", "--target", "class", "--strict=maybe", "PKG"},
                  "--strict"},
        UsageCase{"all_without_output_dir",
                  {"--from", "f.json", "--target", "class", "--all"},
                  "--all needs --output-dir DIR, where each package gets a file of its own"},
        UsageCase{"all_and_package_names",
                  {"--from", "f.json", "--target", "class", "--all", "--output-dir", "d", "PKG"},
                  "--all and PACKAGE names cannot be used together"},
        UsageCase{"output_and_output_dir",
                  {"--from", "f.json", "--target", "class", "--output", "x.cls", "--output-dir",
                   "d", "PKG"},
                  "--output and --output-dir cannot be used together"},
        UsageCase{"empty_output_dir",
                  {"--from", "f.json", "--target", "class", "--output-dir", "", "PKG"},
                  "--output-dir needs a directory name"},
        UsageCase{"output_dir_without_packages",
                  {"--from", "f.json", "--target", "class", "--output-dir", "d"},
                  "PACKAGE is required"},
        UsageCase{"no_jobs_for_one_package",
                  {"--from", "f.json", "--target", "class", "--jobs", "0", "PKG"},
                  "--jobs must be a whole number from 1 up, not \"0\""},
        UsageCase{
            "no_jobs",
            {"--from", "f.json", "--target", "class", "--output-dir", "d", "--jobs", "0", "PKG"},
            "--jobs must be a whole number from 1 up, not \"0\""},
        UsageCase{
            "jobs_not_a_number",
            {"--from", "f.json", "--target", "class", "--output-dir", "d", "--jobs", "4x", "PKG"},
            "--jobs must be a whole number from 1 up, not \"4x\""},
        UsageCase{"flag_without_value",
                  {"--source", "s.sql", "--target", "class", "--flag", "debug", "PKG"},
                  "--flag must be NAME=VALUE or PACKAGE.CONSTANT=VALUE, not \"debug\""},
        UsageCase{"flag_of_no_name",
                  {"--source", "s.sql", "--target", "class", "--flag", "a.b.c=1", "PKG"},
                  "--flag must be NAME=VALUE or PACKAGE.CONSTANT=VALUE, not \"a.b.c=1\""},
        UsageCase{"flag_of_an_empty_name",
                  {"--source", "s.sql", "--target", "class", "--flag", "=TRUE", "PKG"},
                  "--flag must be NAME=VALUE or PACKAGE.CONSTANT=VALUE, not \"=TRUE\""},
        UsageCase{"define_without_value",
                  {"--source", "s.sql", "--target", "class", "--define", "len", "PKG"},
                  "--define must be NAME=VALUE, NAME of letters, digits and _, not \"len\""},
        UsageCase{"define_of_no_name",
                  {"--source", "s.sql", "--target", "class", "--define", "a b=1", "PKG"},
                  "--define must be NAME=VALUE, NAME of letters, digits and _, not \"a b=1\""},
        UsageCase{"subprogram_not_utf8",
                  {"--from", "f.json", "--target", "class", "--subprogram", "\xFF", "PKG"},
                  "NAME of --subprogram is not valid UTF-8"}),
    caseName<UsageCase>);

TEST(ParseCommandLineTest, TakesEveryOptionAsGiven) {
  const ParsedCommandLine parsed =
      parseCommandLine({"--from", "b.json", "--target=module", "--strict", "--subprogram", "größe",
                        "--output", "out/x.bas", "--from", "a.json", "Lager"});

  ASSERT_TRUE(std::holds_alternative<CommandOptions>(parsed));
  const CommandOptions& options = std::get<CommandOptions>(parsed);
  EXPECT_EQ(options.describeFiles, (std::vector<fs::path>{"b.json", "a.json"}));
  EXPECT_EQ(options.operation, Operation::kGenProcCodeForVBModule);
  EXPECT_EQ(options.packages, std::vector<std::u16string>{u"Lager"});
  EXPECT_EQ(options.subprogram, u"größe");
  EXPECT_EQ(options.outputFile, fs::path("out/x.bas"));
  EXPECT_TRUE(options.strict);
}

TEST(ParseCommandLineTest, TakesTheOptionsOfAWholeSchema) {
  const ParsedCommandLine all =
      parseCommandLine({"--from", "a.json", "--target", "script", "--all", "--output-dir", "out",
                        "--jobs", "3", "--verbose"});
  ASSERT_TRUE(std::holds_alternative<CommandOptions>(all));
  const CommandOptions& options = std::get<CommandOptions>(all);
  EXPECT_TRUE(options.allPackages);
  EXPECT_THAT(options.packages, IsEmpty());
  EXPECT_EQ(options.outputDirectory, fs::path("out"));
  EXPECT_EQ(options.jobs, 3u);
  EXPECT_TRUE(options.verbose);
  EXPECT_FALSE(options.outputFile);

  const ParsedCommandLine named = parseCommandLine(
      {"--from", "a.json", "--target", "class", "--output-dir", "out", "A", "B", "A"});
  ASSERT_TRUE(std::holds_alternative<CommandOptions>(named));
  EXPECT_EQ(std::get<CommandOptions>(named).packages,
            (std::vector<std::u16string>{u"A", u"B", u"A"}));
  EXPECT_EQ(std::get<CommandOptions>(named).jobs, 0u);
}

TEST(ParseCommandLineTest, TakesAPackageNameThatLooksLikeAnOptionAfterTwoDashes) {
  const ParsedCommandLine parsed =
      parseCommandLine({"--from", "a.json", "--target", "class", "--", "-Lager"});

  ASSERT_TRUE(std::holds_alternative<CommandOptions>(parsed));
  EXPECT_EQ(std::get<CommandOptions>(parsed).packages, std::vector<std::u16string>{u"-Lager"});
}

// --- Pelgra sources --------------------------------------------------------------

const fs::path kSourceFixtures = fs::path(CODEWIZ_FIXTURES_DIR) / "source";

TEST_F(CommandTest, SourceThatCannotBeParsedIsAUsageErrorWithItsPlace) {
  const std::string broken = (kSourceFixtures / "broken.pks").string();
  const fs::path output = work() / "Archive.cls";

  const Outcome run =
      codewiz({"--source", broken, "--target", "class", "--output", output.string(), "ARCHIVE"});

  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_EQ(run.err, broken +
                         ":3:3: expected ';' at the end of the declaration of MOVE_ORDERS, found "
                         "'PROCEDURE'\n"
                         "codewiz: warning: ARCHIVE: left out: its unit at " +
                         broken + ":1:1 could not be parsed\n");
  EXPECT_FALSE(fs::exists(output));
}

// --- A schema's install tree ---------------------------------------------------

const fs::path kInstallTree = fs::path(CODEWIZ_FIXTURES_DIR) / "install-tree";
const fs::path kBrokenUnit = fs::path(CODEWIZ_FIXTURES_DIR) / "install-tree-broken";

// Every file below the folder, in the order of their paths: the order that a
// user's `find | sort` gives.
std::vector<std::string> filesBelow(const fs::path& folder) {
  std::vector<std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file())
      files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// "FILE: NAME NAME ..." for each file written, the subprograms in their order.
std::string subprogramsWritten(const fs::path& directory) {
  std::string written;
  for (const std::string& file : entriesOf(directory)) {
    written += file + ":";
    for (const std::string& head : wrapperHeads(readFile(directory / file))) {
      const std::size_t name = head.find(' ', head.find(' ') + 1) + 1;
      written += " " + head.substr(name, head.find('(') - name);
    }
    written += "\n";
  }
  return written;
}

// The messages with the fixtures' folder written FIXTURES.
// On Windows the paths below the folder are written with backslashes, as the
// system writes them: they read as on every system.
std::string withFixturesFolder(std::string messages) {
  const std::string folder = fs::path(CODEWIZ_FIXTURES_DIR).string();
  for (std::size_t at = messages.find(folder); at != std::string::npos;
       at = messages.find(folder, at)) {
    messages.replace(at, folder.size(), "FIXTURES");
    for (at += 8; at < messages.size() &&
                  std::string_view(":) \n").find(messages[at]) == std::string_view::npos;
         ++at) {
      if (messages[at] == '\\')
        messages[at] = '/';
    }
  }
  return messages;
}

class InstallTreeTest : public CommandTest {
 protected:
  Outcome runAll(const std::vector<std::string>& extraFiles, const fs::path& output,
                 const std::vector<std::string>& options = {}) const {
    std::vector<std::string> arguments = options;
    std::vector<std::string> files = filesBelow(kInstallTree);
    files.insert(files.end(), extraFiles.begin(), extraFiles.end());
    for (const std::string& file : files) {
      arguments.push_back("--source");
      arguments.push_back(file);
    }
    for (const char* argument : {"--target", "script", "--all", "--output-dir"})
      arguments.push_back(argument);
    arguments.push_back(output.string());
    return codewiz(arguments);
  }
};

// The warnings that reading the tree gives, in the order read (after the
// units refused), and the warnings of its packages.
const std::string kLedgerCondition =
    "codewiz: warning: FIXTURES/install-tree/billing/billing.pks:7:3: $IF "
    "ledger_config.c_vat_enabled: the condition cannot be evaluated, since no input holds "
    "package LEDGER_CONFIG; its branch is taken (--flag LEDGER_CONFIG.C_VAT_ENABLED=VALUE "
    "decides it)\n";
const std::string kNameListReplaced =
    "codewiz: warning: FIXTURES/install-tree/orders/order_types.sql:4:24: the type NAME_LIST_T "
    "replaces the one at FIXTURES/install-tree/customers/customer_types.sql:2:24, whose text "
    "differs\n";
const std::string kFunctionMisspelt =
    "codewiz: warning: FIXTURES/install-tree/orders/orders.pks:17:4: FUNCTON reads as no "
    "declaration ('RETURN' cannot follow its type ORDER_COUNT); it is passed over (did you mean "
    "FUNCTION?)\n";
const std::string kInstallTreeReading = kLedgerCondition + kNameListReplaced + kFunctionMisspelt;
const std::string kOrdersCondition =
    "codewiz: warning: FIXTURES/install-tree/customers/customers.pks:6:3: $IF "
    "orders_api.c_max_lines > 100: the condition cannot be evaluated, since no input holds "
    "package ORDERS_API; its branch is taken (--flag ORDERS_API.C_MAX_LINES=VALUE decides it)\n";
const std::string kAuditWarnings =
    "codewiz: warning: AUDIT_API.LAST_EVENT (subprogram 2): the function's value: data type 250 "
    "has no Visual Basic type: the text holds it in a Variant\n";
const std::string kOrdersWarnings =
    "codewiz: warning: ORDERS_API.ORDER_STATUS (subprogram 3): the function's value: data type "
    "250 has no Visual Basic type: the text holds it in a Variant\n";
// A pipelined function that no block may call, a view's row as a function's
// value, and a package that only another package may call.
const std::string kShippingWarnings =
    "codewiz: warning: SHIPPING.OPEN_ORDERS (subprogram 3): could not read its argument list"
    ": FIXTURES/install-tree/shipping/shipping.pks:6:46: OPEN_ORDERS is PIPELINED: "
    "only a query may call it, as TABLE(...) in its FROM clause, and the wrapper calls it from an "
    "anonymous block; it is left out\n"
    "codewiz: warning: SHIPPING.NEXT_OPEN (subprogram 2): the function's value: data type 250 has "
    "no Visual Basic type: the text holds it in a Variant\n"
    "codewiz: warning: SHIPPING_INTERNAL: FIXTURES/install-tree/shipping/shipping.pks:12:4: its "
    "specification is ACCESSIBLE BY (PACKAGE shipping): only those units may call its "
    "subprograms, and the wrapper's anonymous block is none of them; its one subprogram is not "
    "written\n";

TEST_F(InstallTreeTest, EveryPackageThatTheDatabaseWouldHaveIsWritten) {
  const fs::path output = work() / "out";

  const Outcome run = runAll({}, output);

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(withFixturesFolder(run.err), kInstallTreeReading + kAuditWarnings + kOrdersWarnings +
                                             kShippingWarnings +
                                             "codewiz: 6 written, 0 unchanged, 0 failed\n");
  EXPECT_EQ(subprogramsWritten(output),
            "AUDIT_API.vbs: LOG_EVENT LAST_EVENT\n"
            "BILLING.vbs: INVOICE_ORDERS INVOICE_TOTAL SEND_REMINDERS ADD_NOTE APPLY_VAT\n"
            "CUSTOMERS.vbs: REGISTER RENAME_ALL FIND_BY_EMAIL REGISTER_MANY\n"
            "ORDERS_API.vbs: PLACE_ORDER CANCEL_ORDERS ORDER_STATUS\n"
            "SHIPPING.vbs: SHIP NEXT_OPEN\n"
            "SHIPPING_INTERNAL.vbs:\n");
  // The order's number by the key that the table made in a block refers to,
  // the carrier by the view's column.
  const std::string shipping = readFile(output / "SHIPPING.vbs");
  EXPECT_THAT(shipping, HasSubstr("KivDatabase.Parameters.Add \"P_ORDER_NO\", P_ORDER_NO, "
                                  "KIVPARM_INPUT, 2\r\n"));
  EXPECT_THAT(shipping, HasSubstr("KivDatabase.Parameters.Add \"P_CARRIER\", P_CARRIER, "
                                  "KIVPARM_INPUT, 1\r\n"));
}

// The flags decide what the tree's conditions cannot tell; --define goes
// over the tree's own DEFINE.
TEST_F(InstallTreeTest, FlagsAndDefinesDecideWhatTheTreeLeavesOpen) {
  const fs::path output = work() / "out";

  const Outcome run = runAll(
      {}, output,
      {"--flag", "Ledger_Config.C_Vat_Enabled=FALSE", "--flag", "self_test=true", "--strict"});
  const Outcome billing =
      codewiz({"--source", (kInstallTree / "00_settings.sql").string(), "--source",
               (kInstallTree / "billing/billing_types.sql").string(), "--source",
               (kInstallTree / "billing/billing.pks").string(), "--define", "note_len=2000",
               "--flag", "ledger_config.c_vat_enabled=false", "--target", "describe", "BILLING"});

  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(withFixturesFolder(run.err),
            kNameListReplaced + kFunctionMisspelt +
                "codewiz: error: the sources gave 2 warnings with --strict; nothing written\n");
  const Outcome lenient = runAll(
      {}, output, {"--flag", "Ledger_Config.C_Vat_Enabled=FALSE", "--flag", "self_test=true"});
  EXPECT_EQ(lenient.exitCode, 0) << lenient.err;
  EXPECT_EQ(subprogramsWritten(output),
            "AUDIT_API.vbs: LOG_EVENT LAST_EVENT\n"
            "BILLING.vbs: INVOICE_ORDERS INVOICE_TOTAL SEND_REMINDERS ADD_NOTE\n"
            "CUSTOMERS.vbs: REGISTER RENAME_ALL FIND_BY_EMAIL REGISTER_MANY\n"
            "ORDERS_API.vbs: PLACE_ORDER CANCEL_ORDERS ORDER_STATUS RUN_SELF_TEST\n"
            "SHIPPING.vbs: SHIP NEXT_OPEN\n"
            "SHIPPING_INTERNAL.vbs:\n");
  EXPECT_EQ(billing.exitCode, 0) << billing.err;
  EXPECT_THAT(billing.err, IsEmpty());
  EXPECT_THAT(billing.out, HasSubstr("\"name\": \"P_NOTE\",\n"
                                     "                            \"DataType\": 1,\n"
                                     "                            \"IO mode\": \"in\",\n"
                                     "                            \"DataSize\": 2000,\n"));
}

// A unit that cannot be parsed takes with it what needs it, and nothing else.
TEST_F(InstallTreeTest, OneBrokenUnitLeavesOutOnlyWhatNeedsIt) {
  const fs::path output = work() / "out";

  const Outcome run = runAll({(kBrokenUnit / "customer_t_v2.sql").string()}, output);

  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(withFixturesFolder(run.err),
            "FIXTURES/install-tree-broken/customer_t_v2.sql:5:3: expected ',' or ')' in the "
            "attributes of type CUSTOMER_T, found 'email'\n" +
                kInstallTreeReading + kAuditWarnings +
                "codewiz: warning: CUSTOMERS: left out: it names CUSTOMER_T "
                "(FIXTURES/install-tree/customers/customers.pks:3:48), whose unit at "
                "FIXTURES/install-tree-broken/customer_t_v2.sql:2:1 could not be parsed\n" +
                kOrdersWarnings + kShippingWarnings +
                "codewiz: 5 written, 0 unchanged, 1 failed\n");
  EXPECT_EQ(subprogramsWritten(output),
            "AUDIT_API.vbs: LOG_EVENT LAST_EVENT\n"
            "BILLING.vbs: INVOICE_ORDERS INVOICE_TOTAL SEND_REMINDERS ADD_NOTE APPLY_VAT\n"
            "ORDERS_API.vbs: PLACE_ORDER CANCEL_ORDERS ORDER_STATUS\n"
            "SHIPPING.vbs: SHIP NEXT_OPEN\n"
            "SHIPPING_INTERNAL.vbs:\n");
}

// One package asked for: written when it needs nothing of the broken unit,
// the run still failing; refused with the exit of an unreadable source when
// it does.
TEST_F(CommandTest, OnePackageBesideABrokenUnit) {
  const std::vector<std::string> sources{
      "--source", (kInstallTree / "00_settings.sql").string(),
      "--source", (kInstallTree / "customers" / "customer_types.sql").string(),
      "--source", (kInstallTree / "customers" / "customers.pks").string(),
      "--source", (kInstallTree / "billing" / "billing_types.sql").string(),
      "--source", (kInstallTree / "billing" / "billing.pks").string(),
      "--source", (kBrokenUnit / "customer_t_v2.sql").string()};
  const std::string brokenUnit =
      "FIXTURES/install-tree-broken/customer_t_v2.sql:5:3: expected ',' or ')' in the "
      "attributes of type CUSTOMER_T, found 'email'\n";
  std::vector<std::string> billing = sources;
  for (const char* argument : {"--target", "script", "billing"})
    billing.push_back(argument);
  std::vector<std::string> customers = sources;
  for (const char* argument : {"--target", "script", "customers"})
    customers.push_back(argument);

  const Outcome written = codewiz(billing);
  EXPECT_EQ(written.exitCode, 1) << written.err;
  EXPECT_EQ(withFixturesFolder(written.err), brokenUnit + kOrdersCondition + kLedgerCondition);
  EXPECT_EQ(wrapperHeads(written.out).size(), 5u);

  const Outcome leftOut = codewiz(customers);
  EXPECT_EQ(leftOut.exitCode, 2) << leftOut.err;
  EXPECT_EQ(withFixturesFolder(leftOut.err),
            brokenUnit + kOrdersCondition + kLedgerCondition +
                "codewiz: warning: customers: left out: it names CUSTOMER_T "
                "(FIXTURES/install-tree/customers/customers.pks:3:48), whose unit at "
                "FIXTURES/install-tree-broken/customer_t_v2.sql:2:1 could not be parsed\n");
  EXPECT_THAT(leftOut.out, IsEmpty());
}

TEST_F(CommandTest, SubprogramOfAnUndefinedTypeIsLeftOutWithAWarningAndStrictFails) {
  const std::string source = (kSourceFixtures / "unresolved.pks").string();
  const std::string warning =
      "codewiz: warning: ARCHIVE.STORE_DOCUMENT (subprogram 2): could not read its argument list"
      ": " +
      source +
      ":4:60: parameter P_DOC of STORE_DOCUMENT: XMLTYPE is not a type that any input defines; "
      "if the database supplies it, a stub script can declare it: CREATE TYPE XMLTYPE AS OBJECT "
      "(stub NUMBER); (a collection: AS TABLE OF its element); it is left out\n";

  const Outcome lenient = codewiz({"--source", source, "--target", "script", "ARCHIVE"});
  EXPECT_EQ(lenient.exitCode, 0) << lenient.err;
  EXPECT_EQ(lenient.err, warning);
  EXPECT_EQ(wrapperHeads(lenient.out),
            std::vector<std::string>{"Public Sub MOVE_ORDERS(P_BEFORE, ByRef KivDatabase)"});

  const Outcome strict = codewiz({"--source", source, "--target", "script", "--strict", "ARCHIVE"});
  EXPECT_EQ(strict.exitCode, 1) << strict.err;
  EXPECT_THAT(strict.out, IsEmpty());
  EXPECT_THAT(strict.err, StartsWith(warning));
}

// A qualifier that no input names binds nothing, until --schema names it.
TEST_F(CommandTest, SchemaOptionLetsNamesOfTheSourcesBeQualifiedWithIt) {
  const fs::path source = work() / "supplied.sql";
  writeFile(source,
            "create type Number_Table as table of number;\n/\n"
            "create package Calc as\n"
            "  procedure Total (p_values in Supplied.Number_Table);\n"
            "  procedure Reset;\n"
            "end;\n/\n");

  const Outcome without = codewiz({"--source", source.string(), "--target", "script", "CALC"});
  const Outcome with = codewiz({"--source", source.string(), "--schema", "supplied", "--schema",
                                "\"Other\"", "--target", "script", "CALC"});

  EXPECT_EQ(without.exitCode, 0) << without.err;
  EXPECT_EQ(without.err,
            "codewiz: warning: CALC.TOTAL (subprogram 1): could not read its argument list"
            ": " +
                source.string() +
                ":4:32: parameter P_VALUES of TOTAL: SUPPLIED.NUMBER_TABLE: SUPPLIED is no "
                "package of the inputs and no schema that a CREATE of them names (if it is a "
                "schema, give --schema SUPPLIED); if the database supplies it, a stub script can "
                "declare it: CREATE PACKAGE SUPPLIED AS TYPE NUMBER_TABLE IS ...; END; for a "
                "package's type, CREATE TYPE SUPPLIED.NUMBER_TABLE AS OBJECT (stub NUMBER); for a "
                "schema's; it is left out\n");
  EXPECT_EQ(wrapperHeads(without.out),
            std::vector<std::string>{"Public Sub RESET(ByRef KivDatabase)"});
  EXPECT_EQ(with.exitCode, 0) << with.err;
  EXPECT_THAT(with.err, IsEmpty());
  EXPECT_EQ(wrapperHeads(with.out),
            (std::vector<std::string>{"Public Sub TOTAL(P_VALUES, ByRef KivDatabase)",
                                      "Public Sub RESET(ByRef KivDatabase)"}));
}

TEST_F(CommandTest, FlagsDecideConditionalCompilationAndWhatCannotBeDecidedIsWarned) {
  const fs::path source = work() / "shop.pks";
  writeFile(source,
            "CREATE OR REPLACE PACKAGE shop AS\n"
            "  $IF $$Self_Test $THEN PROCEDURE self_test; $END\n"
            "  $if ext_config.c_tracing $then procedure trace_on; $end\n"
            "  PROCEDURE sell (p_item IN NUMBER);\n"
            "END shop;\n/\n");
  const std::string warning = "codewiz: warning: " + source.string() +
                              ":3:3: $IF ext_config.c_tracing: the condition cannot be evaluated, "
                              "since no input holds package EXT_CONFIG; its branch is taken "
                              "(--flag EXT_CONFIG.C_TRACING=VALUE decides it)\n";

  const Outcome plain = codewiz({"--source", source.string(), "--target", "script", "SHOP"});
  EXPECT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_EQ(plain.err, warning);
  EXPECT_EQ(wrapperHeads(plain.out),
            (std::vector<std::string>{"Public Sub TRACE_ON(ByRef KivDatabase)",
                                      "Public Sub SELL(P_ITEM, ByRef KivDatabase)"}));

  const Outcome strict =
      codewiz({"--source", source.string(), "--target", "script", "--strict", "SHOP"});
  EXPECT_EQ(strict.exitCode, 1);
  EXPECT_THAT(strict.out, IsEmpty());
  EXPECT_EQ(
      strict.err,
      warning + "codewiz: error: the sources gave 1 warning with --strict; nothing written\n");

  const Outcome flagged =
      codewiz({"--source", source.string(), "--target", "script", "--flag", "self_test=TRUE",
               "--flag", "Ext_Config.C_Tracing=false", "--strict", "SHOP"});
  EXPECT_EQ(flagged.exitCode, 0) << flagged.err;
  EXPECT_THAT(flagged.err, IsEmpty());
  EXPECT_EQ(wrapperHeads(flagged.out),
            (std::vector<std::string>{"Public Sub SELF_TEST(ByRef KivDatabase)",
                                      "Public Sub SELL(P_ITEM, ByRef KivDatabase)"}));
}

// No anonymous block may call a subprogram of a package whose specification
// is ACCESSIBLE BY: one warning for the package, and the text of a package
// without subprograms, as for any package that has none.
TEST_F(CommandTest, PackageThatOnlyNamedUnitsMayCallGetsOneWarningAndNoSubprogram) {
  const fs::path source = work() / "internal.sql";
  writeFile(source,
            "CREATE PACKAGE shop_internal ACCESSIBLE BY (PACKAGE shop) AS\n"
            "  PROCEDURE a;\n  FUNCTION b RETURN NUMBER;\nEND;\n/\n"
            "CREATE PACKAGE shop AS PROCEDURE c; END;\n/\n");
  const fs::path dir = work() / "out";
  const std::string why = source.string() +
                          ":1:30: its specification is ACCESSIBLE BY (PACKAGE shop): only those "
                          "units may call its subprograms, and the wrapper's anonymous block is "
                          "none of them; none of its 2 subprograms is written\n";

  const Outcome all = codewiz(
      {"--source", source.string(), "--target", "module", "--output-dir", dir.string(), "--all"});
  const Outcome strict =
      codewiz({"--source", source.string(), "--target", "module", "--strict", "shop_internal"});

  EXPECT_EQ(all.exitCode, 0) << all.err;
  EXPECT_EQ(all.err, "codewiz: warning: SHOP_INTERNAL: " + why +
                         "codewiz: 2 written, 0 unchanged, 0 failed\n");
  EXPECT_EQ(readFile(dir / "SHOP_INTERNAL.bas"), "");
  EXPECT_THAT(readFile(dir / "SHOP.bas"), HasSubstr("Public Sub C("));
  EXPECT_EQ(strict.exitCode, 1);
  EXPECT_EQ(strict.err,
            "codewiz: warning: shop_internal: " + why +
                "codewiz: error: shop_internal: 1 warning with --strict; nothing written\n");
}

TEST_F(CommandTest, DefineGivesTheSubstitutionVariablesThatTheScriptsUse) {
  const fs::path settings = work() / "settings.sql";
  const fs::path module = work() / "orders.pks";
  writeFile(settings, "DEFINE t_line = order_line_t\nDEFINE len = 20\n");
  writeFile(module,
            "CREATE OR REPLACE TYPE &&t_line. AS OBJECT (sku VARCHAR2(&len.));\n/\n"
            "CREATE OR REPLACE PACKAGE orders AS\n"
            "  PROCEDURE add_line (p_line IN &&t_line., p_note IN VARCHAR2(&note_len.));\n"
            "END orders;\n/\n");

  const Outcome undefined = codewiz(
      {"--source", settings.string(), "--source", module.string(), "--target", "script", "ORDERS"});
  EXPECT_EQ(undefined.exitCode, 2);
  EXPECT_EQ(undefined.err, module.string() +
                               ":4:63: the substitution variable note_len is never defined: give "
                               "it with --define note_len=VALUE, or with a line DEFINE note_len = "
                               "VALUE in a script read before it\ncodewiz: warning: ORDERS: left "
                               "out: its unit at " +
                               module.string() + ":3:1 could not be parsed\n");

  const Outcome defined =
      codewiz({"--source", settings.string(), "--source", module.string(), "--define",
               "NOTE_LEN=80", "--define", "t_line=order_line_t", "--target", "describe", "ORDERS"});
  EXPECT_EQ(defined.exitCode, 0) << defined.err;
  EXPECT_THAT(defined.out, HasSubstr("\"TypeName\": \"ORDER_LINE_T\""));
  EXPECT_THAT(defined.out, HasSubstr("\"DataSize\": 80"));
}

TEST_F(CommandTest, SourcesAreReadTogetherWithDescribeFiles) {
  const std::string archive = (kSourceFixtures / "unresolved.pks").string();

  const Outcome fromFile = codewiz({"--from", kPkgFile, "--target", "module", "PKG"});
  const Outcome together =
      codewiz({"--source", archive, "--from", kPkgFile, "--target", "module", "PKG"});

  EXPECT_EQ(together.exitCode, 0) << together.err;
  EXPECT_EQ(together.out, fromFile.out);
}

TEST_F(CommandTest, NameThatASourceAndADescribeFileDefineIsAnErrorNamingBoth) {
  const std::string source = (kSourceFixtures / "pkg.sql").string();

  const Outcome run = codewiz({"--from", kPkgFile, "--source", source, "--target", "class", "PKG"});

  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_EQ(run.err, source + ":2:27: PKG is already defined at " + kPkgFile +
                         ":3:5; a name may be defined only once in the inputs read together\n");
}

// A newcomer's mistakes with the inputs say which option or encoding is wanted.
TEST_F(CommandTest, InputsGivenWrongSayWhatToDo) {
  const std::string script = (kSourceFixtures / "pkg.sql").string();
  const fs::path utf16 = work() / "utf16.sql";
  writeFile(utf16, "\xFF\xFE"s + std::string("C\0R\0", 4));
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string err;
  };
  const std::vector<Case> cases{
      {{"--source", kPkgFile},
       2,
       kPkgFile + ": this is a describe file (JSON), not a Pelgra source: give it with --from, "
                  "not --source\n"},
      {{"--from", script},
       2,
       script + ":1:1: a describe file must be one JSON object, {\"objects\": {...}}, beginning "
                "with \"{\"; found \"-\" (it reads as a Pelgra source script: give it with "
                "--source)\n"},
      {{"--source", utf16.string()},
       2,
       utf16.string() + ": the text is UTF-16 (its byte order mark is FF FE); sources are read "
                        "as UTF-8: save it as UTF-8\n"},
      {{"--source", script, "--source", (kSourceFixtures / ".." / "source" / "pkg.sql").string()},
       0,
       "codewiz: note: " + (kSourceFixtures / ".." / "source" / "pkg.sql").string() +
           " is given twice with --source (first as " + script + "); it is read once\n"},
      {{"--from", kPkgFile, "--from", kPkgFile},
       0,
       "codewiz: note: " + kPkgFile + " is given twice with --from; it is read once\n"},
  };
  for (const Case& wrong : cases) {
    std::vector<std::string> arguments = wrong.arguments;
    for (const char* argument : {"--target", "script", "PKG"})
      arguments.push_back(argument);
    const Outcome run = codewiz(arguments);
    EXPECT_EQ(run.exitCode, wrong.exitCode) << run.err;
    EXPECT_EQ(run.err, wrong.err);
  }
}

TEST_F(CommandTest, MissingSourceIsAUsageError) {
  const std::string missing = (work() / "absent.pks").string();

  const Outcome run = codewiz({"--source", missing, "--target", "class", "PKG"});

  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_THAT(run.err, StartsWith(missing + ": cannot read: "));
}

// --- The bundled example ----------------------------------------------------

const std::string kExample = (fs::path(CODEWIZ_EXAMPLES_DIR) / "order_desk.json").string();

// The example of docs/command.md: its command, the text it shows, and the
// copy of that text that the memcheck run of the command compares with.
TEST_F(CommandTest, DocumentedExamplePrintsItsTextByteForByte) {
  const std::vector<std::string> wrapper{
      "Public Function ORDER_STATUS(P_ORDER_NO As Variant, ByRef KivDatabase as KivDatabase)",
      "  Dim KivAdded As Long, KivError As Variant",
      "  On Error GoTo KivFailed",
      "  KivDatabase.Parameters.Add \"P_ORDER_NO\", P_ORDER_NO, KIVPARM_INPUT, 2",
      "  KivAdded = 1",
      "  KivDatabase.Parameters.Add \"result\", 0, KIVPARM_OUTPUT",
      "  KivAdded = 2",
      "  KivDatabase.Parameters(\"result\").serverType = 1",
      "",
      "  KivDatabase.ExecuteSQL (\"Begin :result := ORDER_DESK.ORDER_STATUS(:P_ORDER_NO); end;\")",
      "",
      "",
      "  KivDatabase.Parameters.Remove \"P_ORDER_NO\"",
      "  ORDER_STATUS = KivDatabase.Parameters(\"result\").Value",
      "  KivDatabase.Parameters.Remove \"result\"",
      "  Exit Function",
      "KivFailed:",
      "  KivError = VBA.Array(Err.Number, Err.Source, Err.Description)",
      "  Resume KivRemoveAdded",
      "KivRemoveAdded:",
      "  On Error Resume Next",
      "  If KivAdded >= 1 Then KivDatabase.Parameters.Remove \"P_ORDER_NO\"",
      "  If KivAdded >= 2 Then KivDatabase.Parameters.Remove \"result\"",
      "  On Error GoTo 0",
      "  Err.Raise KivError(0), KivError(1), KivError(2)",
      "End Function",
  };

  const Outcome run = codewiz(
      {"--from", kExample, "--target", "module", "--subprogram", "order_status", "ORDER_DESK"});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.err, IsEmpty());
  const std::string expected = "\r\n" + crlfLines(wrapper);
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(readFile(kFixtures / "order_status_module.bas"), expected);
  std::string shown = "prints an empty line and then\n\n```\n";
  for (const std::string& line : wrapper)
    shown += line + "\n";
  EXPECT_THAT(readFile(fs::path(CODEWIZ_EXAMPLES_DIR).parent_path() / "docs" / "command.md"),
              HasSubstr(shown + "```\n"));
}

// The smallest describe file, as docs/describe-files.md shows it, and the
// text it shows.
TEST_F(CommandTest, DocumentedSmallestDescribeFilePrintsItsTextByteForByte) {
  const std::vector<std::string> wrapper{
      "Public Sub GREET(P_NAME, ByRef KivDatabase)",
      "  Dim KivAdded, KivError",
      "  On Error Resume Next",
      "  Do",
      "  KivDatabase.Parameters.Add \"P_NAME\", P_NAME, KIVPARM_INPUT, 1",
      "  If Err.Number <> 0 Then Exit Do",
      "  KivAdded = 1",
      "",
      "  KivDatabase.ExecuteSQL (\"Begin HELLO.GREET(:P_NAME); end;\")",
      "  If Err.Number <> 0 Then Exit Do",
      "",
      "",
      "  KivDatabase.Parameters.Remove \"P_NAME\"",
      "  If Err.Number <> 0 Then Exit Do",
      "  Loop While False",
      "  If Err.Number <> 0 Then",
      "    KivError = Array(Err.Number, Err.Source, Err.Description)",
      "    If KivAdded >= 1 Then KivDatabase.Parameters.Remove \"P_NAME\"",
      "    On Error GoTo 0",
      "    Err.Raise KivError(0), KivError(1), KivError(2)",
      "  End If",
      "End Sub",
  };
  const fs::path hello = fs::path(CODEWIZ_EXAMPLES_DIR) / "hello.json";

  const Outcome run = codewiz({"--from", hello.string(), "--target", "script", "HELLO"});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.err, IsEmpty());
  EXPECT_EQ(run.out, "\r\n" + crlfLines(wrapper));
  const std::string document =
      readFile(fs::path(CODEWIZ_EXAMPLES_DIR).parent_path() / "docs" / "describe-files.md");
  EXPECT_THAT(document, HasSubstr("```\n" + readFile(hello) + "```\n"));
  std::string shown = "line and then\n\n```\n";
  for (const std::string& line : wrapper)
    shown += line + "\n";
  EXPECT_THAT(document, HasSubstr(shown + "```\n"));
}

TEST_F(CommandTest, ExampleSourcesGiveTheClassModuleOfTheDescribeFile) {
  const fs::path examples = CODEWIZ_EXAMPLES_DIR;

  const Outcome fromSources =
      codewiz({"--source", (examples / "order_desk_types.sql").string(), "--source",
               (examples / "order_desk.pks").string(), "--target", "class", "ORDER_DESK"});
  const Outcome fromFile = codewiz({"--from", kExample, "--target", "class", "ORDER_DESK"});

  EXPECT_EQ(fromSources.exitCode, 0) << fromSources.err;
  EXPECT_EQ(fromSources.err, fromFile.err);
  EXPECT_EQ(fromSources.out, fromFile.out);
}

// The warnings of reading examples/archive.pks, found at `path`, alone.
std::string archiveWarnings(const std::string& path) {
  return "codewiz: warning: ARCHIVE.STORE_DOCUMENT (subprogram 1): could not read its argument "
         "list: " +
         path +
         ":5:60: parameter P_DOC of STORE_DOCUMENT: XMLTYPE is not a type that any input "
         "defines; if the database supplies it, a stub script can declare it: CREATE TYPE XMLTYPE "
         "AS OBJECT (stub NUMBER); (a collection: AS TABLE OF its element); it is left out\n"
         "codewiz: warning: ARCHIVE.ARCHIVED_BY (subprogram 2): could not read its argument list"
         ": " +
         path +
         ":6:54: the return value of ARCHIVED_BY: STAFF.CLERKS.CLERK_ID%TYPE: STAFF is no "
         "package of the inputs and no schema that a CREATE of them names (if it is a schema, "
         "give --schema STAFF); if the database supplies it, a stub script can declare it: "
         "CREATE TABLE STAFF.CLERKS (CLERK_ID type);; it is left out\n";
}

// docs/sources.md, "Stubs for what the database supplies": without the
// stand-ins each subprogram that names what the database supplies is left
// out with the warnings that the document shows; with them both are written.
TEST_F(CommandTest, StubsOfWhatTheDatabaseSuppliesGiveTheSubprogramsThatNameIt) {
  const fs::path examples = CODEWIZ_EXAMPLES_DIR;
  const std::string package = (examples / "archive.pks").string();

  const Outcome alone = codewiz({"--source", package, "--target", "module", "ARCHIVE"});
  const Outcome stubbed =
      codewiz({"--source", package, "--source", (examples / "archive_stubs.sql").string(),
               "--target", "module", "ARCHIVE"});

  EXPECT_EQ(alone.exitCode, 0) << alone.err;
  EXPECT_EQ(alone.err, archiveWarnings(package));
  EXPECT_EQ(alone.out, "");
  EXPECT_THAT(readFile(examples.parent_path() / "docs" / "sources.md"),
              HasSubstr("```\n" + archiveWarnings("examples/archive.pks") + "```\n"));
  EXPECT_EQ(stubbed.exitCode, 0) << stubbed.err;
  EXPECT_THAT(stubbed.err, IsEmpty());
  EXPECT_THAT(wrapperHeads(stubbed.out),
              ::testing::ElementsAre("Public Sub STORE_DOCUMENT(P_ORDER_NO As Variant, P_DOC As "
                                     "KivObject, ByRef KivDatabase as KivDatabase)",
                                     "Public Function ARCHIVED_BY(P_ORDER_NO As Variant, ByRef "
                                     "KivDatabase as KivDatabase)"));
  EXPECT_THAT(stubbed.out, HasSubstr("KivDatabase.Parameters.Add \"P_DOC\", P_DOC, KIVPARM_INPUT, "
                                     "108, \"XMLTYPE\"\r\n"));
  EXPECT_THAT(stubbed.out, HasSubstr("KivDatabase.Parameters(\"result\").serverType = 2\r\n"));
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

TEST_F(CommandTest, BundledExampleLoadsCleanlyAndWritesEverySubprogram) {
  const Outcome run = codewiz({"--from", kExample, "--target", "class", "ORDER_DESK"});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.out, StartsWith("VERSION 1.0 CLASS\r\n"));
  const std::vector<std::string> heads = wrapperHeads(run.out);
  EXPECT_EQ(heads.size(), 11u);
  // The two overloads, each under a name of its own.
  EXPECT_EQ(std::count_if(heads.begin(), heads.end(),
                          [](const std::string& head) {
                            return head.starts_with("Public Sub CANCEL_ORDER(") ||
                                   head.starts_with("Public Sub CANCEL_ORDER_2(");
                          }),
            2);
}

// Each overload of the example's CANCEL_ORDER is reached on its own, under the
// name that the whole module gives it; the block calls the stored name.
TEST_F(CommandTest, OverloadIsChosenByItsNumberAndNamedAsInTheWholeModule) {
  const auto one = [this](const std::string& overload) {
    return codewiz({"--from", kExample, "--target", "script", "--subprogram", "cancel_order",
                    "--overload", overload, "ORDER_DESK"});
  };
  const Outcome first = one("1");
  EXPECT_EQ(first.exitCode, 0) << first.err;
  EXPECT_THAT(first.out,
              StartsWith("\r\nPublic Sub CANCEL_ORDER(P_ORDER_NO, ByRef KivDatabase)\r\n"));
  EXPECT_EQ(first.err,
            "codewiz: note: ORDER_DESK.CANCEL_ORDER has 2 overloads; this is overload 1 "
            "(--overload N writes another)\n");

  const Outcome second = one("2");
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_THAT(second.out, StartsWith("\r\nPublic Sub CANCEL_ORDER_2(P_ORDER_NO, P_REASON, "
                                     "ByRef KivDatabase)\r\n"));
  EXPECT_THAT(second.out,
              HasSubstr("(\"Begin ORDER_DESK.CANCEL_ORDER(:P_ORDER_NO, :P_REASON); end;\")"));
  EXPECT_EQ(second.err,
            "codewiz: warning: ORDER_DESK.CANCEL_ORDER (subprogram 3): the subprogram name "
            "\"CANCEL_ORDER\" is written \"CANCEL_ORDER_2\" in Visual Basic\n"
            "codewiz: note: ORDER_DESK.CANCEL_ORDER has 2 overloads; this is overload 2 "
            "(--overload N writes another)\n");

  const Outcome third = one("3");
  EXPECT_EQ(third.exitCode, 0) << third.err;
  EXPECT_THAT(third.out, IsEmpty());
  EXPECT_EQ(
      third.err,
      "codewiz: warning: ORDER_DESK.CANCEL_ORDER has 2 overloads, not 3; the text is empty\n");

  // Without --overload the first, as the server's operations write it.
  const Outcome plain = codewiz(
      {"--from", kExample, "--target", "script", "--subprogram", "CANCEL_ORDER", "ORDER_DESK"});
  EXPECT_EQ(plain.out, first.out);
}

// A name in double quotes is matched as it stands, not upper-cased.
TEST_F(CommandTest, QuotedSubprogramNameIsMatchedExactly) {
  const fs::path file = work() / "quoted.json";
  writeFile(file,
            test::describeFile(
                {{"HR", test::packageObject({{"Give Raise", 12, {}}, {"GIVE RAISE", 12, {}}})}}));
  const Outcome quoted = codewiz(
      {"--from", file.string(), "--target", "module", "--subprogram", "\"Give Raise\"", "HR"});
  EXPECT_EQ(quoted.exitCode, 0) << quoted.err;
  EXPECT_THAT(quoted.out, HasSubstr("(\"Begin HR.\"\"Give Raise\"\"(); end;\")"));
  EXPECT_THAT(quoted.out, HasSubstr("Public Sub Give_Raise(ByRef KivDatabase as KivDatabase)"));

  const Outcome bare =
      codewiz({"--from", file.string(), "--target", "module", "--subprogram", "Give Raise", "HR"});
  EXPECT_THAT(bare.out, HasSubstr("(\"Begin HR.\"\"GIVE RAISE\"\"(); end;\")"));
  EXPECT_THAT(bare.out, HasSubstr("Public Sub GIVE_RAISE_2(ByRef KivDatabase as KivDatabase)"));
}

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

// --- Placeholders for missing types -------------------------------------------

struct PlaceholderCase {
  std::string name;
  std::string target;
  std::size_t comments;  // ends of lines that name a placeholder
};

class PlaceholderWarningTest : public CommandTest,
                               public ::testing::WithParamInterface<PlaceholderCase> {};

// The same in every target: a script holds the record in a Variant too.
const std::string kExampleWarnings =
    "codewiz: warning: ORDER_DESK.CANCEL_ORDER (subprogram 3): the subprogram name "
    "\"CANCEL_ORDER\" is written \"CANCEL_ORDER_2\" in Visual Basic\n"
    "codewiz: warning: ORDER_DESK.GET_ORDER_TOTALS (subprogram 4): argument P_TOTALS: data type "
    "250 has no Visual Basic type: the text holds it in a Variant\n";

TEST_P(PlaceholderWarningTest, NamesEachPlaceholderInTheText) {
  const Outcome run = codewiz({"--from", kExample, "--target", GetParam().target, "ORDER_DESK"});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, kExampleWarnings);
  EXPECT_EQ(occurrences(run.out, "unsupportedType"), GetParam().comments);
  EXPECT_EQ(occurrences(run.out, "ByRef P_TOTALS As Variant"), GetParam().comments);
  EXPECT_EQ(occurrences(run.out, ") ' P_TOTALS: unsupportedType (data type 250)\r\n"),
            GetParam().comments);

  const Outcome strict =
      codewiz({"--from", kExample, "--target", GetParam().target, "--strict", "ORDER_DESK"});
  EXPECT_EQ(strict.exitCode, 1) << strict.err;
  EXPECT_TRUE(strict.out.empty());
}

INSTANTIATE_TEST_SUITE_P(Example, PlaceholderWarningTest,
                         ::testing::Values(PlaceholderCase{"class", "class", 1},
                                           PlaceholderCase{"module", "module", 1},
                                           // Untyped: no declaration to comment on.
                                           PlaceholderCase{"script", "script", 0}),
                         caseName<PlaceholderCase>);

TEST_F(CommandTest, FunctionOfAClassWithoutAVisualBasicTypeIsNamedToo) {
  const fs::path file = work() / "rates.json";
  writeFile(file, test::describeFile(
                      {{"RATES", test::packageObject({{"RATE", 13, {{"", 3, "out"}}},
                                                      {"STAMP", 13, {{"", 250, "out"}}}})}}));

  const Outcome run = codewiz({"--from", file.string(), "--target", "class", "RATES"});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err,
            "codewiz: warning: RATES.STAMP (subprogram 2): the function's value: data type 250 has "
            "no Visual Basic type: the text holds it in a Variant\n");
  EXPECT_THAT(run.out, HasSubstr("\r\nPublic Function STAMP() As Variant ' STAMP: unsupportedType "
                                 "(data type 250)\r\n"));
  EXPECT_THAT(run.out, HasSubstr("(\"Begin :result := RATES.RATE(); end;\")"));
}

// --- Messages -----------------------------------------------------------------

struct MessageCase {
  std::string name;
  std::vector<std::string> arguments;
  int exitCode;
  std::string err;
};

class MessageTest : public CommandTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(MessageTest, SaysExactlyWhatToDo) {
  const Outcome run = codewiz(GetParam().arguments);

  EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.err;
  EXPECT_THAT(run.out, IsEmpty());
  EXPECT_EQ(run.err, GetParam().err);
}

std::vector<std::string> pkgRun(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"--from", kPkgFile});
  return arguments;
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, MessageTest,
    ::testing::Values(
        MessageCase{"misspelt_option", pkgRun({"--taget", "class", "PKG"}), 2,
                    "codewiz: unknown option --taget (did you mean --target?)\n"},
        MessageCase{"misspelt_option_with_its_value",
                    pkgRun({"--target=class", "--subprogam=x", "PKG"}), 2,
                    "codewiz: unknown option --subprogam (did you mean --subprogram?)\n"},
        MessageCase{"option_in_the_wrong_case", pkgRun({"--Target", "class", "PKG"}), 2,
                    "codewiz: unknown option --Target (did you mean --target?)\n"},
        MessageCase{"short_option_t", pkgRun({"-t", "class", "PKG"}), 2,
                    "codewiz: unknown option -t (did you mean --target?)\n"},
        MessageCase{"short_option_f",
                    {"-f", kPkgFile, "--target", "class", "PKG"},
                    2,
                    "codewiz: unknown option -f (did you mean --from or --flag?)\n"},
        MessageCase{"short_option_with_its_value", pkgRun({"-tclass", "PKG"}), 2,
                    "codewiz: unknown option -t (did you mean --target?)\n"},
        MessageCase{"short_option_of_several", pkgRun({"--target", "class", "-s", "PKG"}), 2,
                    "codewiz: unknown option -s (did you mean --source, --schema, --subprogram or "
                    "--strict?)\n"},
        MessageCase{"beginning_of_options", pkgRun({"--target", "class", "--out", "x.cls", "PKG"}),
                    2, "codewiz: unknown option --out (did you mean --output or --output-dir?)\n"},
        MessageCase{"nothing_near", pkgRun({"--target", "class", "--colour", "PKG"}), 2,
                    "codewiz: unknown option --colour; try codewiz --help\n"},
        MessageCase{"misspelt_package", pkgRun({"--target", "class", "PGK"}), 1,
                    "codewiz: error: the inputs describe no package PGK; they describe PKG, "
                    "Käserei\n"},
        MessageCase{"nearest_package_first", pkgRun({"--target", "module", "Kaserei"}), 1,
                    "codewiz: error: the inputs describe no package Kaserei; they describe "
                    "Käserei, PKG\n"},
        MessageCase{
            "package_not_described_with_verbose",
            pkgRun({"--target", "script", "--verbose", "PGK"}), 1,
            "codewiz: read " + kPkgFile +
                ": 3 stored objects, 2 packages\n"
                "codewiz: PGK: no stored object is named \"PGK\" (Invalid procedure call or "
                "argument, 0x800A0005)\n"
                "codewiz: error: the inputs describe no package PGK; they describe PKG, "
                "Käserei\n"},
        MessageCase{
            "no_package_described",
            {"--from", (kFixtures / "split_types.json").string(), "--target", "class", "ROUTES"},
            1,
            "codewiz: error: the inputs describe no package ROUTES; they describe no "
            "package at all\n"},
        MessageCase{"subprogram_that_matches_nothing_with_strict",
                    pkgRun({"--target", "module", "--subprogram", "nope", "--strict", "PKG"}), 1,
                    "codewiz: warning: PKG: no subprogram is named NOPE; the text is empty\n"
                    "codewiz: error: PKG: 1 warning with --strict; nothing written\n"}),
    caseName<MessageCase>);

TEST_F(CommandTest, NotDescribedPackageListsTenNamesNearestFirst) {
  std::string objects;
  for (char letter = 'A'; letter <= 'L'; ++letter) {
    objects += std::string(objects.empty() ? "" : ", ") + "\"PKG_" + letter +
               "\": {\"type\": 16, \"attributes\": {\"Subprograms\": {}}}";
  }
  const fs::path file = work() / "twelve.json";
  writeFile(file, "{\"objects\": {" + objects + "}}");

  const Outcome run = codewiz({"--from", file.string(), "--target", "class", "PKG_X"});

  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.err,
            "codewiz: error: the inputs describe no package PKG_X; they describe PKG_A, PKG_B, "
            "PKG_C, PKG_D, PKG_E, PKG_F, PKG_G, PKG_H, PKG_I, PKG_J and 2 more\n");
}

// A swap of neighbours is one step, as a change of one letter is; of names
// equally near, the one described first comes first.
TEST_F(CommandTest, NearestNamesCountASwapAsOneStepAndKeepTheirOrderOnATie) {
  const std::string package = test::packageObject({});
  const fs::path file = work() / "desks.json";
  writeFile(file, test::describeFile({{"SHIPPING", package},
                                      {"ORDER_DESK", package},
                                      {"ORDER_DEKT", package},
                                      {"ORDER_DE", package}}));

  const Outcome run = codewiz({"--from", file.string(), "--target", "module", "ORDER_DEKS"});

  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.err,
            "codewiz: error: the inputs describe no package ORDER_DEKS; they describe ORDER_DESK, "
            "ORDER_DEKT, ORDER_DE, SHIPPING\n");
}

TEST_F(CommandTest, WarningNamesTheArgumentByItsPath) {
  // P_ORDER is a record whose field LINES is a table of records with QTY.
  const fs::path file = work() / "orders.json";
  writeFile(file,
            test::describeFile(
                {{"SHOP", R"({"type": 16, "attributes": {"Subprograms": {"attributes": [
                         {"name": "PING", "value": {"type": 12, "attributes": {"Arguments": {}}}},
                         {"name": "TOTAL", "value": {"type": 13, "attributes": {"Arguments": )" +
                              test::argumentList({{"", 70000, "out"}}) + R"(}}},
                         {"name": "PLACE_ORDER", "value": {"type": 12, "attributes": {"Arguments":
                           )" +
                              test::argumentList(
                                  {{"P_ORDER",
                                    250,
                                    "in",
                                    0,
                                    {{"LINES",
                                      108,
                                      "in",
                                      0,
                                      {{"ELEMENT", 250, "in", 0, {{"SKU", 1}, {"QTY", 70000}}}},
                                      "LINES_T",
                                      "LINES_T"}}}}) +
                              R"(}}}]}}})"},
                 {"LINES_T", test::namedType(122, 248)}}));

  const Outcome run = codewiz({"--from", file.string(), "--target", "script", "SHOP"});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  // A function's value, first in its list, has no name: its place stands for it.
  EXPECT_EQ(
      run.err,
      "codewiz: warning: SHOP.TOTAL (subprogram 2): argument (entry 1): could not be read: "
      "\"DataType\": the value 70000 is outside the range of a 16-bit integer; it is left out\n"
      "codewiz: warning: SHOP.PLACE_ORDER (subprogram 3): argument P_ORDER.LINES(1).QTY: "
      "could not be read: \"DataType\": the value 70000 is outside the range of a 16-bit "
      "integer; it is left out\n");
}

TEST_F(CommandTest, VerboseSaysWhatWasReadFromWhere) {
  const std::string types = (kFixtures / "split_types.json").string();

  const Outcome run =
      codewiz({"--from", kPkgFile, "--from", types, "--target", "class", "--verbose", "PKG"});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "codewiz: read " + kPkgFile + ": 3 stored objects, 2 packages\n" +
                         "codewiz: read " + types + ": 1 stored object, 0 packages\n" +
                         "codewiz: PKG: 2 subprograms described, 2 written, 0 warnings\n");
}

}  // namespace
}  // namespace codewiz
