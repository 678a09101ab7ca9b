// The codewiz command run as a user runs it: the text it writes for one
// package, how the operation fails, and its messages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "CommandTestSupport.h"

namespace codewiz::test {
namespace {

namespace fs = std::filesystem;
using test::PrintTo;
using ::testing::AllOf;
using ::testing::AnyOf;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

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
  for (std::string& line : logTextWrapper("Public Sub LOG_TEXT(MSG, ByRef KivDatabase)"))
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

// A name in double quotes is matched as it stands, not upper-cased.
TEST_F(CommandTest, QuotedSubprogramNameIsMatchedExactly) {
  const fs::path file = work() / "quoted.json";
  writeFile(file, describeFile(
                      {{"HR", packageObject({{"Give Raise", 12, {}}, {"GIVE RAISE", 12, {}}})}}));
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
  writeFile(file,
            describeFile({{"PKG", packageObject({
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
  writeFile(file, describeFile({{"Util Pkg", packageObject({{"P", 12, {}}})},
                                {"lower", packageObject({{"P", 12, {}}})},
                                {"SALES.ORDERS", packageObject({{"P", 12, {}}})}}));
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
  writeFile(withSchema, describeFile({{"SHOP.Util Pkg", packageObject({{"P", 12, {}}})}}));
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
  // The whole of standard error, not a part of it: a second message caused by the same fault would
  // make the case fail.
  std::string err;
  std::vector<std::string> wrapperHeads;
};

class LoadWarningTest : public CommandTest, public ::testing::WithParamInterface<LoadFaultCase> {};

TEST_P(LoadWarningTest, NamesTheFaultExactly) {
  const Outcome run = codewiz({"--from", kLoadFaults, "--target", "script", GetParam().package});

  EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.err;
  EXPECT_EQ(run.err, GetParam().err);
  EXPECT_EQ(wrapperHeads(run.out), GetParam().wrapperHeads);
}

// The head of the sound procedure that most of these packages hold beside the faulty one. Finding
// it in the text shows that a fault costs its own subprogram and not those next to it.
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

// Puts the usual input in front of a case's arguments. The list is taken by value because it is
// changed and handed back.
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
  const std::string package = packageObject({});
  const fs::path file = work() / "desks.json";
  writeFile(file, describeFile({{"SHIPPING", package},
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
  writeFile(
      file,
      describeFile(
          {{"SHOP", R"({"type": 16, "attributes": {"Subprograms": {"attributes": [
                         {"name": "PING", "value": {"type": 12, "attributes": {"Arguments": {}}}},
                         {"name": "TOTAL", "value": {"type": 13, "attributes": {"Arguments": )" +
                        argumentList({{"", 70000, "out"}}) + R"(}}},
                         {"name": "PLACE_ORDER", "value": {"type": 12, "attributes": {"Arguments":
                           )" +
                        argumentList({{"P_ORDER",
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
           {"LINES_T", namedType(122, 248)}}));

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
}  // namespace codewiz::test
