// How names from the database are written: Visual Basic identifiers, string
// literals, and names in the Pelgra text of the anonymous block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "model/Argument.h"
#include "model/PelgraNames.h"
#include "visualbasic/ArgumentWriter.h"
#include "visualbasic/TextOutput.h"
#include "visualbasic/VisualBasicNames.h"

namespace codewiz::test {
namespace {

// Holds names from the database against the exact text expected for them. A test fills a table,
// turns a name into UTF-16 with u(), passes it to the function under test and compares the answer
// as UTF-8, so that a failure prints readable text beside the name. Rows for identifiers and
// quoting are independent of one another. The clash tests instead keep one VisualBasicNames object
// through a run of take() calls, where earlier answers decide later ones, so the order of those
// calls matters.
struct NameCase {
  std::string name;
  std::string written;
};

TEST(VisualBasicNames, IdentifierOfEachKindOfName) {
  const std::string long300(300, 'N');
  const std::vector<NameCase> cases = {
      // Names that both languages take stay exactly as they are.
      {"P1", "P1"},
      {"p_Id", "p_Id"},
      {"A_", "A_"},
      {"Types", "Types"},
      {std::string(255, 'N'), std::string(255, 'N')},
      // Reserved words, in any letter case.
      {"TYPE", "TYPE_"},
      {"end", "end_"},
      {"Next", "Next_"},
      {"ME", "ME_"},
      {"DATE", "DATE_"},
      {"STRING", "STRING_"},
      {"OPEN", "OPEN_"},
      {"PRINT", "PRINT_"},
      {"ERROR", "ERROR_"},
      {"nOtHiNg", "nOtHiNg_"},
      {"Rem", "Rem_"},
      // What every wrapper uses: the error object, ChrW, the mode constants.
      {"ERR", "ERR_"},
      {"chrw", "chrw_"},
      {"KIVPARM_INPUT", "KIVPARM_INPUT_"},
      {"kivparm_output", "kivparm_output_"},
      {"KIVPARM_BOTH", "KIVPARM_BOTH_"},
      // "$" and "#" inside, type-declaration characters at the end.
      {"A$B", "A_B"},
      {"A#B", "A_B"},
      {"COUNT%", "COUNT_"},
      {"X&", "X_"},
      {"X!", "X_"},
      {"X#", "X_"},
      {"X@", "X_"},
      {"X$", "X_"},
      {"X^", "X_"},
      {"END$", "END_"},
      // Quoted names with blanks and other characters.
      {"Mixed Case", "Mixed_Case"},
      {"a\"b", "a_b"},
      {"a;b", "a_b"},
      {"SCOTT.PKG", "SCOTT_PKG"},
      // No letter first.
      {"1ST", "X1ST"},
      {"_A", "X_A"},
      {"", "X"},
      {"$", "X_"},
      // Letters outside ASCII, one "_" for each, beyond 16 bits too.
      {"PRÜFE", "PR_FE"},
      {"\xF0\x9D\x94\xB8"
       "B",
       "X_B"},
      // Cut to 255 characters.
      {long300, std::string(255, 'N')},
      {"1" + long300, "X1" + std::string(253, 'N')},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(utf8(VisualBasicNames::identifierOf(u(c.name))), c.written) << c.name;
  }
}

TEST(VisualBasicNames, ClashesInAScopeAreNumbered) {
  // The name given here is taken from the start, so "kivdatabase" is already a clash and gets
  // "_2".
  VisualBasicNames scope{u"KivDatabase"};
  // One scope serves all rows, so they cannot be reordered. "a" has taken "a_2", which is why
  // "A_2" becomes "A_2_2", and the last "a" finds both "a" and "a_2" gone and gets "a_3".
  const std::vector<NameCase> takenInTurn = {
      {"kivdatabase", "kivdatabase_2"},
      {"A", "A"},
      {"a", "a_2"},    // identifiers ignore letter case
      {"A$", "A_"},    // made, and free
      {"A#", "A__2"},  // made, and then numbered
      {"A_2", "A_2_2"},
      {"a", "a_3"},
  };
  for (const NameCase& c : takenInTurn) {
    EXPECT_EQ(utf8(scope.take(u(c.name))), c.written) << c.name;
  }
}

TEST(VisualBasicNames, HelperNamesOfAnArrayAreFreeAndFitToo) {
  const std::span<const std::u16string_view> helpers(ArgumentWriter::kArrayHelperSuffixes);
  {
    VisualBasicNames scope;
    EXPECT_EQ(scope.take(u"P", helpers), u"P");
    EXPECT_EQ(scope.take(u"P_KivParamArray"), u"P_KivParamArray_2");
    EXPECT_EQ(scope.take(u"p_kivparamarray_count"), u"p_kivparamarray_count_2");
  }
  {
    VisualBasicNames scope;
    EXPECT_EQ(scope.take(u"Q_KIVPARAMARRAY"), u"Q_KIVPARAMARRAY");
    EXPECT_EQ(scope.take(u"Q", helpers), u"Q_2");
  }
  {
    // With the longest helper an identifier has 255 characters at most.
    VisualBasicNames scope;
    const std::u16string name(300, u'M');
    EXPECT_EQ(scope.take(name, helpers), std::u16string(235, u'M'));
    EXPECT_EQ(scope.take(name, helpers), std::u16string(233, u'M') + u"_2");
    EXPECT_EQ(scope.take(name), std::u16string(255, u'M'));
    EXPECT_EQ(scope.take(name), std::u16string(253, u'M') + u"_2");
  }
}

TEST(VisualBasicNames, ClassEventsAreMendedWhereTheScopeReservesThem) {
  constexpr std::u16string_view events[] = {u"CLASS_INITIALIZE", u"CLASS_TERMINATE"};
  VisualBasicNames inClass({}, events);
  EXPECT_EQ(inClass.take(u"Class_Initialize"), u"Class_Initialize_");
  EXPECT_EQ(inClass.take(u"CLASS_TERMINATE"), u"CLASS_TERMINATE_");
  EXPECT_EQ(inClass.take(u"CLASS_INITIALIZE"), u"CLASS_INITIALIZE__2");
  VisualBasicNames inModule;
  EXPECT_EQ(inModule.take(u"CLASS_INITIALIZE"), u"CLASS_INITIALIZE");
}

TEST(Quoting, VisualBasicStringDoublesItsQuotesAndWritesAllElseAsChrW) {
  const std::vector<NameCase> cases = {
      {"", R"("")"},
      {"P1", R"("P1")"},
      {"a\"b", R"("a""b")"},
      {"\"\"", R"("""""")"},
      {R"(X", 0, 1: Shell "cmd" ')", R"("X"", 0, 1: Shell ""cmd"" '")"},
      {"PRÜFE", R"("PR" & ChrW(220) & "FE")"},
      {"Ü", "ChrW(220)"},
      {"ÜA", R"(ChrW(220) & "A")"},
      {"AÜ", R"("A" & ChrW(220))"},
      {"ÄÖ", "ChrW(196) & ChrW(214)"},
      // A right-to-left override, a zero-width space, a character beyond
      // 16 bits as its two halves.
      {"A\xE2\x80\xAE"
       "B",
       R"("A" & ChrW(8238) & "B")"},
      {"A\xE2\x80\x8B", R"("A" & ChrW(8203))"},
      {"\xF0\x9D\x84\x9E", "ChrW(55348) & ChrW(56606)"},
      {"\xEF\xBF\xBF", "ChrW(65535)"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(utf8(visualBasicString(u(c.name))), c.written) << c.name;
  }
}

TEST(Quoting, PelgraNamesThatAreNoPlainIdentifierAreQuoted) {
  // Plain means a capital letter first, "Ü" included, then capitals, digits, "_", "$" or "#". A
  // small letter is enough to need quotes, and a quote inside is doubled.
  const std::vector<NameCase> cases = {
      {"LOG_TEXT", "LOG_TEXT"},
      {"A$#1", "A$#1"},
      {"PRÜFE_REIFE", "PRÜFE_REIFE"},
      {"Mixed", R"("Mixed")"},
      {"Mixed Case", R"("Mixed Case")"},
      {"a;b", R"("a;b")"},
      {"A.B", R"("A.B")"},
      {"1A", R"("1A")"},
      {"_A", R"("_A")"},
      {"A\"B", R"("A""B")"},
      {"", R"("")"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(utf8(pelgraIdentifier(u(c.name))), c.written) << c.name;
  }
}

TEST(Quoting, PackagesAreCalledWithEachPartQuotedWhereItMustBe) {
  struct Case {
    std::string name;
    bool holdsSchema;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"PKG", false, "PKG"},
      {"SALES.ORDERS", true, "SALES.ORDERS"},
      {"lower", false, R"("lower")"},
      {"Util Pkg", false, R"("Util Pkg")"},
      {"sales.ORDERS", true, R"("sales".ORDERS)"},
      {"SHOP.Util Pkg", true, R"(SHOP."Util Pkg")"},
      // A name of its own that holds a ".", created quoted.
      {"A.B", false, R"("A.B")"},
      {"A..B", true, R"(A.".B")"},
      {"Käserei", false, R"("Käserei")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8(pelgraPackageReference(u(c.name), c.holdsSchema)), c.written) << c.name;
  }
  EXPECT_TRUE(isWritablePackageName(u"Util Pkg"));
  EXPECT_FALSE(isWritablePackageName(u"A\"B"));
  EXPECT_FALSE(isWritablePackageName(u"A\nB"));
}

// Where a package name can stand bare, read in upper case by the server.
TEST(Quoting, BindAndBarePackageNames) {
  struct Case {
    std::string name;
    bool bindName;
    bool packageName;
  };
  const std::vector<Case> cases = {
      {"PKG", true, true},
      {"pkg", true, true},
      {"p_Id$#9", true, true},
      {"Käserei", true, true},
      {"SCOTT.PKG", false, true},
      {"1PKG", false, false},
      {"_A", false, false},
      {"$P", false, false},
      {"SCOTT.1PKG", false, false},
      {"", false, false},
      {"a b", false, false},
      {"a;b", false, false},
      {"a\"b", false, false},
      {"A..B", false, false},
      {".A", false, false},
      {"A.", false, false},
      {"A.B.C", false, false},
      {std::string("P\0Q", 3), false, false},
      {"P\xE2\x80\xA8Q", false, false},  // U+2028
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isPelgraBindName(u(c.name)), c.bindName) << c.name;
    EXPECT_EQ(isBarePackageName(u(c.name)), c.packageName) << c.name;
  }
}

}  // namespace
}  // namespace codewiz::test
