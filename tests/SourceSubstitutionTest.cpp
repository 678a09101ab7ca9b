// The source reader over the script tool's substitution variables: the
// DEFINE lines of the scripts in the order they run, --define over them,
// and `&name`, `&&name`, `&name.` replaced where the tool replaces them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "SourceOutline.h"
#include "source/SourceDatabase.h"

namespace codewiz::test {
namespace {

// A failure shows each case by its name, as the test's name does.
using test::PrintTo;

using namespace codewiz::source;

using Scripts = std::vector<std::pair<std::string, std::string_view>>;

// One run of the reader: the scripts, what `--define` adds to them, and the text that PKG must
// come out as. Units of other names may stand in the scripts. They take no part in the expected
// text, but a warning about one of them still fails the test.
struct SubstitutionCase {
  // Ends up in the test's name, so GoogleTest wants it unique within the suite and made of
  // letters, digits and underscores only.
  std::string name;
  // The keys have to be in upper case, although scripts write a name in any case: {"LEN", "12"}
  // answers `&len` and beats both `def Len=40` and `DEFINE len = 99`, so the parameter's length is
  // 12.
  std::map<std::string, std::string> defines;  // --define, by the upper-cased name
  // Pairs of file name and text. The text is a string_view and must outlive the case: string
  // literals and the constexpr settings do, a temporary std::string would not.
  Scripts scripts;
  // A parameter is indented by two spaces under its subprogram, and the attributes or elements of
  // its type by two more. After a name come the type code, the type's name if it has one, the
  // mode, then size, precision and scale: `v NUMBER(&len)` with len 40 gives `V 2 in 22 40 0`,
  // while a VARCHAR2 of that length gives `1 in 40 0 0`. A collection shows two codes, as in
  // NAMES_T(122 248).
  std::string outline;  // of PKG
};

std::shared_ptr<SourceDatabase> read(const SubstitutionCase& given) {
  SourceSettings settings;
  // The other settings keep their defaults, so a case differs from a plain parse only by its
  // `--define` values.
  settings.defines = given.defines;
  return SourceDatabase::parse(given.scripts, {}, settings);
}

// The fixture holds no state: each case parses a database of its own, so cases can run alone or in
// any order.
class SubstitutionTest : public ::testing::TestWithParam<SubstitutionCase> {};

TEST_P(SubstitutionTest, ReadsTheScriptsAsTheToolRunsThem) {
  const auto database = read(GetParam());

  // EXPECT and not ASSERT, so that a wrong outline does not hide the warnings that may explain it.
  EXPECT_EQ(outline(*database, u"PKG"), GetParam().outline);
  // The outline alone would not show a complaint about text outside PKG. Undefined variables in
  // REM, PROMPT, SPOOL, comments and package bodies must pass without a warning, and so must a
  // type written twice that is the same once its variables are replaced.
  EXPECT_THAT(database->warnings(), ::testing::IsEmpty());
}

// The settings of an install tree, in the forms that scripts write them.
constexpr std::string_view kSettings =
    "-- settings.sql: what the modules are named\n"
    "SET DEFINE ON\n"
    "DEFINE t_line = order_line_t\n"
    "def Len=40\n"
    "DEFINE owner = \"APP\"   \n"
    "Define label_type = 'VARCHAR2(80 CHAR)'\n"
    "DEFINE suffix = v2 -- the second version\n"
    "DEFINE unused\n"
    "DEFINE\n";

// The cases lean on details of their text. A value ends before a trailing `--` comment, so `suffix
// = v2 -- the second version` makes add_line_&suffix. into ADD_LINE_V2. The first period after a
// name belongs to the variable, so `&owner..pkg` keeps one period before pkg. A use takes the
// value in force at its place: between `len = 10` and `len = 20` it reads 10. After `set define
// '^'` the mark is `^`, so ^len. is 7 while R&D stays text. An ampersand with no name directly
// after it, as in `A & B`, is left alone.
INSTANTIATE_TEST_SUITE_P(
    Variables, SubstitutionTest,
    ::testing::Values(
        SubstitutionCase{
            "EveryFormOfUseWhereverItStands",
            {},
            {{"settings.sql", kSettings},
             {"module.sql",
              "PROMPT Creating &&t_line. in &owner ...\r\n"
              "CREATE OR REPLACE TYPE &&owner..&&t_line. AS OBJECT (\r\n"
              "  sku   VARCHAR2(&len.),   -- R&D writes these\r\n"
              "  label &label_type /* not &substituted here */\r\n"
              ");\r\n/\r\n"
              "create or replace package &owner..pkg as\r\n"
              "  c_note constant varchar2(100) := 'see &&t_line. &\r\n"
              "    and &len.';\r\n"
              "  procedure add_line_&suffix. (p_line in &&T_LINE, p_tag in \"tag_&suffix\");\r\n"
              "end;\r\n/\r\n"
              "CREATE TYPE \"tag_v2\" AS OBJECT (v NUMBER(&len));\n/\n"}},
            "PROCEDURE ADD_LINE_V2\n"
            "  P_LINE 108 ORDER_LINE_T(108) in 0 0 0\n"
            "    SKU 1 in 40 0 0\n"
            "    LABEL 1 in 80 0 0\n"
            "  P_TAG 108 tag_v2(108) in 0 0 0\n"
            "    V 2 in 22 40 0\n"},
        SubstitutionCase{"DefineGivenOnTheCommandLineOverridesTheScripts",
                         {{"LEN", "12"}},
                         {{"settings.sql", kSettings},
                          {"module.sql",
                           "DEFINE len = 99\n"
                           "CREATE PACKAGE pkg AS PROCEDURE p (a VARCHAR2(&len)); END;\n"}},
                         "PROCEDURE P\n  A 1 in 12 0 0\n"},
        SubstitutionCase{"DefinesHoldInTheOrderTheScriptsRun",
                         {},
                         {{"first.sql", "DEFINE len = 10\n"},
                          {"second.sql",
                           "CREATE PACKAGE pkg AS PROCEDURE p (a VARCHAR2(&len)); END;\n/\n"
                           "DEFINE len = 20\n"
                           "CREATE PACKAGE later AS PROCEDURE q (a VARCHAR2(&len)); END;\n"}},
                         "PROCEDURE P\n  A 1 in 10 0 0\n"},
        SubstitutionCase{"SetDefineOffLeavesAmpersandsAloneToTheEndOfItsScript",
                         {},
                         {{"notes.sql",
                           "SET DEFINE OFF\n"
                           "CREATE PACKAGE notes AS\n"
                           "  c_legal CONSTANT VARCHAR2(20) := 'R&D; Q&A';\n"
                           "  PROCEDURE p (a IN VARCHAR2 := 'AT&T');\n"
                           "END;\n/\n"},
                          {"pkg.sql",
                           "DEFINE len = 7\n"
                           "set define '^'\n"
                           "CREATE PACKAGE pkg AS\n"
                           "  PROCEDURE p (a VARCHAR2(^len.), b IN VARCHAR2 := 'R&D');\n"
                           "END;\n/\n"
                           "SET SCAN OFF\n"
                           "CREATE PACKAGE other AS PROCEDURE q (a VARCHAR2 := '&x'); END;\n"}},
                         "PROCEDURE P\n  A 1 in 7 0 0\n  B 1 in 0 0 0\n"},
        SubstitutionCase{"UnusedOrOutsideWhatIsReadNeedsNoDefinition",
                         {},
                         {{"install.sql",
                           "REM installs &app_name\n"
                           "PROMPT &&app_name. &&version\n"
                           "SPOOL &log_file..log\n"
                           "-- &in_a_comment\n"
                           "CREATE PACKAGE BODY pkg AS\n"
                           "  PROCEDURE p IS BEGIN dbms_output.put_line('AT&T'); END;\n"
                           "END;\n/\n"
                           "CREATE PACKAGE &&schema..pkg AS PROCEDURE p; END;\n/\n"
                           "BEGIN\n  NULL; -- &nothing\nEND;\n/\n"}},
                         "PROCEDURE P\n"},
        SubstitutionCase{
            "TheSameTypeWrittenWithVariablesAndWithoutReplacesItSilently",
            {},
            {{"customers.sql",
              "DEFINE t_names = names_t\nDEFINE len = 30\n"
              "CREATE OR REPLACE TYPE &&t_names. AS TABLE OF VARCHAR2(&len);\n/\n"},
             {"orders.sql",
              "create or replace type Names_T as table of varchar2(30)\n/\n"
              "CREATE OR REPLACE TYPE &&t_names. AS TABLE OF VARCHAR2(&len.);\n/\n"
              "CREATE PACKAGE pkg AS PROCEDURE p (a names_t); END;\n"}},
            "PROCEDURE P\n  A 108 NAMES_T(122 248) in 0 0 0\n    ELEMENT 1 in 30 0 0\n"},
        SubstitutionCase{"UndefineAndAmpersandsThatAreNoVariables",
                         {},
                         {{"pkg.sql",
                           "DEFINE gone = x\n"
                           "UNDEFINE gone other\n"
                           "DEFINE len = 5\n"
                           "CREATE PACKAGE pkg AS\n"
                           "  PROCEDURE p (a IN VARCHAR2 := 'A & B', b IN NUMBER := 1 &&);\n"
                           "  PROCEDURE q (a VARCHAR2(&len), b VARCHAR2(&&len.));\n"
                           "END;\n"}},
                         "PROCEDURE P\n  A 1 in 0 0 0\n  B 2 in 22 0 0\n"
                         "PROCEDURE Q\n  A 1 in 5 0 0\n  B 1 in 5 0 0\n"}),
    caseName<SubstitutionCase>);

struct UndefinedCase {
  std::string name;
  // The order decides the result: with pkg.sql before settings.sql, the DEFINE in the second comes
  // too late for the `&len` in the first.
  Scripts scripts;
  std::string message;
};

class UndefinedVariableTest : public ::testing::TestWithParam<UndefinedCase> {};

TEST_P(UndefinedVariableTest, IsAnErrorThatSaysHowToGiveIt) {
  // No settings are passed, so a variable can get its value from the scripts alone. The failure is
  // read from the tree afterwards; parse is expected to return a database all the same.
  const auto database = SourceDatabase::parse(GetParam().scripts);

  // ElementsAre wants exactly one error, so a follow-up error from the same unit fails the case
  // just as another wording does.
  EXPECT_THAT(database->tree().unitErrors, ::testing::ElementsAre(GetParam().message));
}

// Places refer to the script as written, not to the text after replacement. In `p (a &&t. b)` the
// value has 25 characters, yet b is reported at column 43, not 64. A character counts once however
// many bytes it takes: the two before `&len` take six bytes together, and the column is 67, not
// 71. The last two cases do define their variable and check where a later syntax error is placed.
// Any change to the text before the reported spot, even a space, moves the expected column.
INSTANTIATE_TEST_SUITE_P(
    Variables, UndefinedVariableTest,
    ::testing::Values(
        UndefinedCase{"AsATypeName",
                      {{"types.sql",
                        "CREATE OR REPLACE PACKAGE pkg AS\n"
                        "  PROCEDURE p (a IN &&t_name.);\n"
                        "END;\n"}},
                      "types.sql:2:21: the substitution variable t_name is never defined: give it "
                      "with --define t_name=VALUE, or with a line DEFINE t_name = VALUE in a "
                      "script read before it"},
        UndefinedCase{"AsALengthThatWouldBeZero",
                      {{"settings.sql", "DEFINE owner = app\n"},
                       {"t.sql",
                        "create table &owner..items (\n"
                        "  label VARCHAR2(&len.) not null\n);\n"}},
                      "t.sql:2:18: the substitution variable len is never defined: give it with "
                      "--define len=VALUE, or with a line DEFINE len = VALUE in a script read "
                      "before it"},
        UndefinedCase{"DefinedOnlyInALaterScript",
                      {{"pkg.sql", "CREATE PACKAGE pkg AS PROCEDURE p (a VARCHAR2(&len)); END;\n"},
                       {"settings.sql", "DEFINE len = 4\n"}},
                      "pkg.sql:1:47: the substitution variable len is never defined: give it with "
                      "--define len=VALUE, or with a line DEFINE len = VALUE in a script read "
                      "before it"},
        UndefinedCase{"AfterUndefine",
                      {{"pkg.sql",
                        "DEFINE len = 4\nUNDEF len\n"
                        "CREATE PACKAGE pkg AS PROCEDURE p (a VARCHAR2(&len)); END;\n"}},
                      "pkg.sql:3:47: the substitution variable len is never defined: give it with "
                      "--define len=VALUE, or with a line DEFINE len = VALUE in a script read "
                      "before it"},
        UndefinedCase{"InAStringThatTheUnitHolds",
                      {{"pkg.sql",
                        "DEFINE a = 1\nCREATE PACKAGE pkg AS\n"
                        "  PROCEDURE p (x VARCHAR2 := '&a and\n  R&D');\nEND;\n"}},
                      "pkg.sql:4:4: the substitution variable D is never defined: give it with "
                      "--define D=VALUE, or with a line DEFINE D = VALUE in a script read before "
                      "it"},
        // Columns count characters, on a line whose variables are replaced too.
        UndefinedCase{"AfterCharactersOfSeveralBytes",
                      {{"pkg.sql",
                        "CREATE PACKAGE pkg AS PROCEDURE p (a VARCHAR2 := "
                        "'\xC3\xA9\xF0\x9F\x98\x80', b VARCHAR2(&len)); END;\n"}},
                      "pkg.sql:1:67: the substitution variable len is never defined: give it with "
                      "--define len=VALUE, or with a line DEFINE len = VALUE in a script read "
                      "before it"},
        UndefinedCase{"FaultAfterAValueAndCharactersOfSeveralBytes",
                      {{"pkg.sql",
                        "DEFINE t = 'caf\xC3\xA9_t'\n"
                        "CREATE PACKAGE pkg AS PROCEDURE p (c VARCHAR2 := "
                        "'\xC3\xA9\xF0\x9F\x98\x80', a &&t. b); END;\n"}},
                      "pkg.sql:2:63: expected ',' or ')' after parameter A, found 'b'"},
        UndefinedCase{"FaultAfterAValueIsPlacedInTheScript",
                      {{"pkg.sql",
                        "DEFINE t = a_rather_long_type_name_t\n"
                        "CREATE PACKAGE pkg AS PROCEDURE p (a &&t. b); END;\n"}},
                      "pkg.sql:2:43: expected ',' or ')' after parameter A, found 'b'"}),
    caseName<UndefinedCase>);

}  // namespace
}  // namespace codewiz::test
