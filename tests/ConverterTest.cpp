// The seven generation operations, end to end from a describe file.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "TestSupport.h"
#include "describefile/DescribeFile.h"
#include "wizard/Converter.h"
#include "wizard/GenerationContext.h"

namespace codewiz::test {
namespace {

// The package "PKG" with a procedure LOG_TEXT and a function TRIM_TEXT, each
// with one IN VARCHAR2 argument MSG.
std::string worked() {
  // Type 12 is a procedure and 13 a function, whose RESULT entry is its return value. Beside PKG,
  // each object serves one edge case: EMPTY_PKG has no subprograms, ONLY_LOG has exactly one,
  // BROKEN loads but its argument cannot be written, and LOG_TEXT exists without being a package.
  return describeFile(
      {{"PKG", packageObject({{"LOG_TEXT", 12, {{"MSG", 1, "in"}}},
                              {"TRIM_TEXT", 13, {{"RESULT", 1, "out"}, {"MSG", 1, "in"}}}})},
       {"EMPTY_PKG", packageObject({})},
       {"ONLY_LOG", packageObject({{"LOG_TEXT", 12, {{"MSG", 1, "in"}}}})},
       {"BROKEN", packageObject({{"BAD_ARRAY", 12, {{"P1", 251, "in"}}}})},
       {"LOG_TEXT", R"({"type": 12})"}});
}

const std::vector<std::string> kScaffolding = classScaffolding("PKG");

// Each wrapper follows one empty line.
std::vector<std::string> logText(const std::string& header, const std::string& package = "PKG") {
  // The leading empty string becomes the blank line before the wrapper once crlfLines joins the
  // lines, so callers add no separator of their own.
  std::vector<std::string> lines = {""};
  for (std::string& line : logTextWrapper(header, package))
    lines.push_back(std::move(line));
  return lines;
}

std::vector<std::string> trimText(const std::string& header) {
  std::vector<std::string> lines = {""};
  for (std::string& line : trimTextWrapper(header))
    lines.push_back(std::move(line));
  return lines;
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> lines;
  for (const auto& part : parts)
    lines.insert(lines.end(), part.begin(), part.end());
  return lines;
}

// The database given to Init belongs to the thread, not to the Converter object. Each test
// therefore starts with a freshly parsed one, and TearDown takes it away again, or it would stay
// set for the next test on the same thread.
class ConverterTest : public ::testing::Test {
 protected:
  void SetUp() override { converter_.Init(DescribeFileDatabase::parse(worked())); }
  void TearDown() override { converter_.Init(nullptr); }

  // The text of a result that succeeded; what the user would be told of it
  // goes to messages_.
  std::string text(const GenerationResult& result) {
    // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
    // that returns a string. A failed result still goes on to give its text.
    EXPECT_TRUE(result.succeeded()) << utf8(result.description);
    // A result can succeed and still carry this message: the class header is written even for a
    // name that is not a package.
    if (result.notAPackage)
      messages_.push_back(messageOf(result.notAPackage));
    return utf8(result.text);
  }

  // Grows with each call of text() in a test, in call order; results read without text() leave
  // nothing here.
  std::vector<std::string> messages_;
  Converter converter_;
};

// Only the class target puts the scaffolding before the wrappers, and its header operation gives
// the scaffolding alone. Module and script wrappers have no class to hold the database object, so
// they take it as a last parameter, which the script target writes without types.
TEST_F(ConverterTest, WholePackageForEachTarget) {
  EXPECT_EQ(text(converter_.GenVBClass(u"PKG")),
            crlfLines(joined({kScaffolding, logText("Public Sub LOG_TEXT(MSG As String)"),
                              trimText("Public Function TRIM_TEXT(MSG As String) As String")})));
  EXPECT_EQ(
      text(converter_.GenCodeForVBModule(u"PKG")),
      crlfLines(joined(
          {logText("Public Sub LOG_TEXT(MSG As String, ByRef KivDatabase as KivDatabase)"),
           trimText(
               "Public Function TRIM_TEXT(MSG As String, ByRef KivDatabase as KivDatabase)")})));
  EXPECT_EQ(text(converter_.GenCodeForVBScript(u"PKG")),
            crlfLines(joined({logText("Public Sub LOG_TEXT(MSG, ByRef KivDatabase)"),
                              trimText("Public Function TRIM_TEXT(MSG, ByRef KivDatabase)")})));
  EXPECT_EQ(text(converter_.GenVBClassHeader(u"PKG")), crlfLines(kScaffolding));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(ConverterTest, OneSubprogramByItsUpperCasedName) {
  struct Case {
    // The procedure name is a reference that is not const because the operation writes the
    // upper-cased name back into the caller's variable.
    GenerationResult (Converter::*operation)(const std::u16string&, std::u16string&);
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {&Converter::GenProcCodeForVBClass,
       trimText("Public Function TRIM_TEXT(MSG As String) As String")},
      {&Converter::GenProcCodeForVBModule,
       trimText("Public Function TRIM_TEXT(MSG As String, ByRef KivDatabase as KivDatabase)")},
      {&Converter::GenProcCodeForVBScript,
       trimText("Public Function TRIM_TEXT(MSG, ByRef KivDatabase)")},
  };
  for (const Case& c : cases) {
    // Set anew for each case, since the call before has already changed it to upper case and the
    // next one would no longer show the conversion.
    std::u16string procedureName = u"trim_text";
    EXPECT_EQ(text((converter_.*c.operation)(u"PKG", procedureName)), crlfLines(c.expected));
    EXPECT_EQ(procedureName, u"TRIM_TEXT");
  }
}

TEST_F(ConverterTest, AllOrOneGiveTheSameTextForASingleSubprogram) {
  std::u16string procedureName = u"LOG_TEXT";
  EXPECT_EQ(text(converter_.GenProcCodeForVBScript(u"ONLY_LOG", procedureName)),
            text(converter_.GenCodeForVBScript(u"ONLY_LOG")));
}

// A name that matches nothing in a package that loaded is not a failure: the result succeeds with
// no text. The caller's name is upper-cased all the same.
TEST_F(ConverterTest, UnmatchedSubprogramGivesAnEmptyText) {
  std::u16string procedureName = u"no_such";
  const GenerationResult result = converter_.GenProcCodeForVBModule(u"PKG", procedureName);
  EXPECT_TRUE(result.succeeded());
  EXPECT_EQ(result.text, u"");
  EXPECT_EQ(procedureName, u"NO_SUCH");
}

// The block calls the package that the database found, PKG; the class is
// named as the caller asked.
TEST_F(ConverterTest, PackageIsCalledAsTheDatabaseKeepsItAndNamedAsGiven) {
  // The lower-case "pkg" still finds PKG. The module text shows the name that the database keeps,
  // inside the block; the class text shows the name as given, in its VB_Name attribute.
  const std::string module = text(converter_.GenCodeForVBModule(u"pkg"));
  EXPECT_NE(module.find("(\"Begin PKG.LOG_TEXT(:MSG); end;\")"), std::string::npos);
  EXPECT_NE(text(converter_.GenVBClass(u"pkg")).find("Attribute VB_Name = \"pkg\"\r\n"),
            std::string::npos);
}

// Without wrappers the whole class equals its header, and a script, which has no scaffolding, is
// empty yet still succeeds.
TEST_F(ConverterTest, PackageWithoutSubprogramsIsTheScaffoldingAlone) {
  const std::vector<std::string> scaffolding = classScaffolding("EMPTY_PKG");
  EXPECT_EQ(text(converter_.GenVBClass(u"EMPTY_PKG")), crlfLines(scaffolding));
  EXPECT_EQ(text(converter_.GenVBClassHeader(u"EMPTY_PKG")), crlfLines(scaffolding));
  EXPECT_EQ(text(converter_.GenCodeForVBScript(u"EMPTY_PKG")), "");
}

TEST_F(ConverterTest, NotAPackageFailsAllButTheHeader) {
  std::u16string procedureName = u"x";
  for (const GenerationResult& result :
       {converter_.GenVBClass(u"LOG_TEXT"), converter_.GenCodeForVBModule(u"LOG_TEXT"),
        converter_.GenProcCodeForVBScript(u"LOG_TEXT", procedureName)}) {
    // These results are examined directly and not through text(), which would expect success and
    // add their messages to messages_.
    EXPECT_EQ(result.status, Status::kNoObject);
    EXPECT_EQ(result.text, u"");
    EXPECT_NE(utf8(result.description).find("\"LOG_TEXT\""), std::string::npos);
    EXPECT_EQ(messageOf(result.notAPackage), "LOG_TEXT is not a package name");
  }
  // The header needs no subprograms, so it succeeds where the others fail. Its text() call is the
  // only one in this test whose result carries a message, hence exactly one entry in messages_.
  const std::vector<std::string> scaffolding = classScaffolding("LOG_TEXT");
  EXPECT_EQ(text(converter_.GenVBClassHeader(u"LOG_TEXT")), crlfLines(scaffolding));
  EXPECT_EQ(messages_, std::vector<std::string>{"LOG_TEXT is not a package name"});
}

// An empty name fails like a missing object but brings no "is not a package name" message, as
// there is no name to put in it. The procedure name is upper-cased even though nothing is loaded.
TEST_F(ConverterTest, EmptyPackageNameLoadsNothing) {
  std::u16string procedureName = u"log_text";
  const GenerationResult oneSubprogram = converter_.GenProcCodeForVBClass(u"", procedureName);
  EXPECT_EQ(oneSubprogram.status, Status::kNoObject);
  EXPECT_EQ(procedureName, u"LOG_TEXT");
  const GenerationResult script = converter_.GenCodeForVBScript(u"");
  EXPECT_EQ(script.status, Status::kNoObject);
  // A class needs a name: the empty one is written "X".
  const std::vector<std::string> scaffolding = classScaffolding("X");
  EXPECT_EQ(text(converter_.GenVBClassHeader(u"")), crlfLines(scaffolding));
  EXPECT_EQ(messageOf(oneSubprogram.notAPackage), "");
  EXPECT_EQ(messageOf(script.notAPackage), "");
  EXPECT_TRUE(messages_.empty());
}

// The package loads, but writing P1 fails. The status is then that of the writing, the description
// names the argument, and no partly written text is handed out.
TEST_F(ConverterTest, EmissionFailureEndsTheRequestWithoutText) {
  const GenerationResult result = converter_.GenCodeForVBModule(u"BROKEN");
  EXPECT_EQ(result.status, Status::kPositionOutOfRange);
  EXPECT_EQ(result.text, u"");
  EXPECT_NE(utf8(result.description).find("\"P1\""), std::string::npos);
}

TEST_F(ConverterTest, SuccessiveOperationsShareNothingButTheDatabase) {
  // The result is dropped on purpose: the call only gives the converter a chance to keep something
  // of PKG, which would then show up in the text for ONLY_LOG.
  text(converter_.GenVBClass(u"PKG"));
  EXPECT_EQ(text(converter_.GenCodeForVBScript(u"ONLY_LOG")),
            crlfLines(logText("Public Sub LOG_TEXT(MSG, ByRef KivDatabase)", "ONLY_LOG")));
  // A second converter on the thread uses the database given to the first.
  Converter other;
  EXPECT_EQ(text(other.GenCodeForVBScript(u"ONLY_LOG")),
            text(converter_.GenCodeForVBScript(u"ONLY_LOG")));
}

TEST_F(ConverterTest, DatabaseForOneLoadIsLetGoOfOnceThePackageIsLoaded) {
  for (const GenerationOperation operation :
       {GenerationOperation::kGenVBClass, GenerationOperation::kDescribePackage}) {
    GenerationRequest request;
    request.operation = operation;
    request.package = u"PKG";
    converter_.Init(DescribeFileDatabase::parse(worked()));
    // The reference result comes from a database of its own that is kept, so the comparison below
    // shows that an early release changes nothing in the text.
    const GenerationResult kept = converter_.Generate(request);
    std::shared_ptr<Database> database = DescribeFileDatabase::parse(worked());
    // The weak pointer watches the database without keeping it alive. Moving the shared pointer
    // into Init leaves the test no share of its own, so the pointer can expire only if the
    // converter side has dropped every share.
    const std::weak_ptr<Database> freed = database;
    converter_.Init(std::move(database));

    GenerationRequest forOneLoad = request;
    forOneLoad.releaseDatabaseOnceLoaded = true;
    const GenerationResult result = converter_.Generate(forOneLoad);

    EXPECT_TRUE(freed.expired());
    EXPECT_EQ(text(result), text(kept));
    // With the database gone, the same request that succeeded before now finds no object; a new
    // Init is needed before another load.
    EXPECT_EQ(converter_.Generate(request).status, Status::kNoObject);
  }
}

TEST_F(ConverterTest, TrappedFailuresComeWithTheResult) {
  const GenerationResult clean = converter_.GenCodeForVBScript(u"PKG");
  EXPECT_TRUE(clean.issues.empty());
  const GenerationResult failed = converter_.GenCodeForVBScript(u"NOPE");
  EXPECT_FALSE(failed.succeeded());
  // ASSERT stops the test here if there are no issues, as reading element 0 of an empty vector is
  // undefined.
  ASSERT_FALSE(failed.issues.empty());
  EXPECT_EQ(failed.issues[0].step, LoadStep::kDescribePackage);
}

// Names as a database or a describe file may hold them, each as the name of a
// subprogram, of an argument and of an argument's type, through every target.
struct NameCase {
  std::string title;
  std::string name;
  std::string identifier;  // what Visual Basic calls it
  std::string literal;     // the name in a Visual Basic string
  // Two layers of quoting meet here. The name A"B is first quoted for the server as "A""B", and
  // then each quote is doubled again for the Visual Basic string, which gives ""A""""B"". An
  // upper-case name such as LOG_TEXT needs no quotes, while log_text does, to keep its letter
  // case.
  std::string callee;      // the subprogram name in the ExecuteSQL line's string
  bool bindName;           // can be an argument's name
  bool writable;           // holds no control character
  std::string shown = {};  // of a name that is not writable, as warnings show it
};

// The name in a JSON string.
std::string jsonEscaped(const std::string& name) {
  std::string escaped;
  for (const char c : name) {
    if (c == '"' || c == '\\') {
      escaped += '\\';
      escaped += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      constexpr char kHex[] = "0123456789abcdef";
      escaped += "\\u00";
      escaped += kHex[c >> 4];
      escaped += kHex[c & 0xF];
    } else {
      // Bytes of UTF-8 pass through unchanged, so U+2028 reaches the parser as its three raw bytes
      // and not as an escape.
      escaped += c;
    }
  }
  return escaped;
}

// PKG: a procedure of the name, one with an argument of the name, one with
// an object argument of a type of the name, and PING, which holds none.
std::string packageOfNames(const std::string& name) {
  const std::string json = jsonEscaped(name);
  return describeFile(
      {{"PKG", packageObject({{json, 12, {{"MSG", 1, "in"}}},
                              {"TAKES_ARG", 12, {{json, 1, "in"}}},
                              {"TAKES_OBJECT", 12, {{"OBJ", 108, "in", 0, {}, "T_DESC", json}}},
                              {"PING", 12, {}}})},
       {"T_DESC", namedType(108)}});
}

// The procedures of one module: the first of a name keeps it, a later one
// that meets it in any letter case, as written in Visual Basic, takes the
// next free one; each block calls its stored name. In a class, the events
// are mended as reserved words.
TEST(ConverterNames, ProceduresOfAModuleAreNamedApart) {
  // Traced by name: "a:b" becomes a_b; "a b" would too and takes a_b_2; A_B equals a_b when case
  // is ignored and takes A_B_3. The reserved word end becomes end_, so the first END, mended to
  // END_, meets it and takes END__2, and the last END takes END__3.
  Converter converter;
  converter.Init(DescribeFileDatabase::parse(
      describeFile({{"PKG", packageObject({{"a:b", 12, {}},
                                           {"a b", 12, {}},
                                           {"A_B", 12, {}},
                                           {"end", 12, {}},
                                           {"END", 12, {}},
                                           {"CLASS_INITIALIZE", 12, {}},
                                           {"END", 12, {{"X", 1, "in"}}}})}})));
  const std::string klass = utf8(converter.GenVBClass(u"PKG").text);
  const std::string module = utf8(converter.GenCodeForVBModule(u"PKG").text);
  const struct {
    std::string procedure;
    std::string block;
  } expected[] = {{"a_b", R"(""a:b"")"}, {"a_b_2", R"(""a b"")"},
                  {"A_B_3", "A_B"},      {"end_", R"(""end"")"},
                  {"END__2", "END"},     {"CLASS_INITIALIZE", "CLASS_INITIALIZE"},
                  {"END__3", "END"}};
  // Each search starts where the one before matched, so the procedures must also appear in the
  // order of the package. The "(" that ends the pattern keeps a_b from matching a_b_2.
  std::size_t atModule = 0;
  std::size_t atClass = 0;
  for (const auto& [procedure, block] : expected) {
    // Only a class has the Initialize event, so the module keeps the plain name while the class
    // adds an underscore.
    const std::string classProcedure =
        procedure == "CLASS_INITIALIZE" ? "CLASS_INITIALIZE_" : procedure;
    atClass = klass.find("\r\nPublic Sub " + classProcedure + "(", atClass);
    ASSERT_NE(atClass, std::string::npos) << classProcedure;
    EXPECT_NE(klass.find("(\"Begin PKG." + block + "(", atClass), std::string::npos) << block;
    atModule = module.find("\r\nPublic Sub " + procedure + "(", atModule);
    ASSERT_NE(atModule, std::string::npos) << procedure;
  }
}

// An argument must not hide the database object that the wrapper calls, nor,
// in a class, the property that sets it; in any letter case, as Visual Basic
// compares names. The server still sees the name as it is.
TEST(ConverterNames, ArgumentsDoNotHideTheDatabaseObjectOrTheClassProperty) {
  const struct {
    std::string name;
    std::string inClass;
    std::string inModule;
  } cases[] = {{"DATABASE", "DATABASE_2", "DATABASE"},
               {"database", "database_2", "database"},
               {"KivDatabase", "KivDatabase_2", "KivDatabase_2"},
               {"KIVDATABASE", "KIVDATABASE_2", "KIVDATABASE_2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Converter converter;
    converter.Init(DescribeFileDatabase::parse(
        describeFile({{"PKG", packageObject({{"SET_DB", 12, {{c.name, 1, "in"}}}})}})));
    // The first part is the bind name, which stays as the server knows it; the second is the
    // Visual Basic variable that supplies the value. For DATABASE in a class the line reads Add
    // "DATABASE", DATABASE_2, so a renamed argument still binds to the right parameter.
    const auto binding = [&c](const std::string& identifier) {
      return "\r\n  KivDatabase.Parameters.Add \"" + c.name + "\", " + identifier +
             ", KIVPARM_INPUT, 1\r\n";
    };

    const GenerationResult klass = converter.GenVBClass(u"PKG");
    const std::string classText = utf8(klass.text);
    EXPECT_NE(classText.find("\r\nPublic Sub SET_DB(" + c.inClass + " As String)\r\n"),
              std::string::npos)
        << classText;
    EXPECT_NE(classText.find(binding(c.inClass)), std::string::npos) << classText;
    // Exactly one issue: the renaming is reported once, not again for each line that uses the new
    // name. It also guards the index below.
    ASSERT_EQ(klass.issues.size(), 1u);
    EXPECT_EQ(describeLoadIssue(klass.issues[0], u"PKG"),
              "PKG.SET_DB (subprogram 1): the argument name \"" + c.name + "\" is written \"" +
                  c.inClass + "\" in Visual Basic");

    const std::string moduleText = utf8(converter.GenCodeForVBModule(u"PKG").text);
    EXPECT_NE(moduleText.find("\r\nPublic Sub SET_DB(" + c.inModule +
                              " As String, ByRef KivDatabase as KivDatabase)\r\n"),
              std::string::npos)
        << moduleText;
    EXPECT_NE(moduleText.find(binding(c.inModule)), std::string::npos) << moduleText;
  }
}

TEST(ConverterNames, ReachVisualBasicAsIdentifiersAndTheServerAsTheyAre) {
  const std::string longName(1000, 'L');
  const std::string lineSeparator = "\xE2\x80\xA8";  // U+2028
  // Characters that an identifier cannot hold turn into underscores, and X goes first where the
  // name would not start with a letter: 1A gives X1A, and two quotes give X__. The 1,000 letters
  // are cut to 255 for the identifier but stay whole in the literal and the block. Names with
  // control characters leave the middle fields empty, since their branch below never reads them.
  // NUL needs the explicit length 3, or the string would end after A.
  const std::vector<NameCase> cases = {
      {"plain", "LOG_TEXT", "LOG_TEXT", R"("LOG_TEXT")", "LOG_TEXT", true, true},
      {"lower case", "log_text", "log_text", R"("log_text")", R"(""log_text"")", true, true},
      {"a quote", "A\"B", "A_B", R"("A""B")", R"(""A""""B"")", false, true},
      {"two quotes", "\"\"", "X__", R"("""""")", R"("""""""""""")", false, true},
      {"a semicolon", "A;B", "A_B", R"("A;B")", R"(""A;B"")", false, true},
      {"CR LF", "A\r\nB", {}, {}, {}, false, false, R"(A\u000D\u000AB)"},
      {"NUL", std::string("A\0B", 3), {}, {}, {}, false, false, R"(A\u0000B)"},
      {"U+2028", "A" + lineSeparator + "B", {}, {}, {}, false, false, R"(A\u2028B)"},
      {"a blank", "A B", "A_B", R"("A B")", R"(""A B"")", false, true},
      {"a digit first", "1A", "X1A", R"("1A")", R"(""1A"")", false, true},
      {"1,000 characters", longName, longName.substr(0, 255), "\"" + longName + "\"", longName,
       true, true},
  };
  // A new converter and database for each name; the three targets then read the same package in
  // turn.
  for (const NameCase& c : cases) {
    Converter converter;
    converter.Init(DescribeFileDatabase::parse(packageOfNames(c.name)));
    const std::pair<std::string, GenerationResult (Converter::*)(const std::u16string&)> targets[] =
        {{"class", &Converter::GenVBClass},
         {"module", &Converter::GenCodeForVBModule},
         {"script", &Converter::GenCodeForVBScript}};
    for (const auto& [target, operation] : targets) {
      SCOPED_TRACE(c.title + ", " + target);
      const GenerationResult result = (converter.*operation)(u"PKG");
      const std::vector<LoadIssue>& issues = result.issues;
      ASSERT_TRUE(result.succeeded()) << utf8(result.description);
      if (!c.writable) {
        // Every subprogram that writes the name into a literal is left out,
        // each with its warning; PING alone is written.
        std::vector<std::string> expected =
            target == "class" ? classScaffolding("PKG") : std::vector<std::string>();
        const std::string head = target == "class"    ? "Public Sub PING()"
                                 : target == "module" ? "Public Sub PING(ByRef KivDatabase as "
                                                        "KivDatabase)"
                                                      : "Public Sub PING(ByRef KivDatabase)";
        // PING has no arguments, so its wrapper is only the header, the call and the end, without
        // lines that add or remove parameters. For a class it follows the scaffolding; for the
        // other targets it is the whole text.
        expected.insert(expected.end(),
                        {"", head, "", "  KivDatabase.ExecuteSQL (\"Begin PKG.PING(); end;\")", "",
                         "", "End Sub"});
        EXPECT_EQ(utf8(result.text), crlfLines(expected));
        std::vector<std::string> warnings;
        for (const LoadIssue& issue : issues)
          warnings.push_back(describeLoadIssue(issue, u"PKG"));
        const std::string why =
            " holds a control character, which no string can carry (Invalid procedure call or "
            "argument, 0x800A0005); it is left out";
        // The whole list is compared, so a further warning, a missing one or a changed order fails
        // too. The name appears only in its escaped form: a line break in it would otherwise split
        // the warning.
        EXPECT_EQ(warnings,
                  (std::vector<std::string>{
                      "PKG." + c.shown + " (subprogram 1): its name" + why,
                      "PKG.TAKES_ARG (subprogram 2): the argument name \"" + c.shown + "\"" + why,
                      "PKG.TAKES_OBJECT (subprogram 3): the type name \"" + c.shown +
                          "\" of the argument \"OBJ\"" + why}));
        // The checks below read the identifier and literal, which are empty for these names, and
        // expect wrappers that were left out.
        continue;
      }
      // Long lines are broken with " _"; the statements are searched whole.
      const std::string text = joinedContinuations(utf8(result.text));
      const auto holds = [&text](const std::string& part) {
        return text.find(part) != std::string::npos;
      };
      // Findings of the writing name no loader step.
      const auto warned = [&issues](bool leavesOut, const std::string& part) {
        // Sorts warnings by their effect: leavesOut is true where a subprogram is dropped and
        // false where a name is merely rewritten. The step filter keeps issues of loading from
        // counting as either.
        return std::any_of(issues.begin(), issues.end(), [&](const LoadIssue& issue) {
          return issue.step == LoadStep::kNone && issue.leavesOut == leavesOut &&
                 describeLoadIssue(issue, u"PKG").find(part) != std::string::npos;
        });
      };

      // The pattern stops after MSG because what follows differs by target: a type, a database
      // parameter, or neither.
      EXPECT_TRUE(holds("Public Sub " + c.identifier + "(MSG"));
      EXPECT_TRUE(holds("  KivDatabase.ExecuteSQL (\"Begin PKG." + c.callee + "(:MSG); end;\")"));
      EXPECT_TRUE(holds("  KivDatabase.ExecuteSQL (\"Begin PKG.PING(); end;\")"));
      // Comparing with bindName checks both ways: the lines must be there for a name that can be
      // bound, and must be absent when TAKES_ARG is left out.
      EXPECT_EQ(holds("  KivDatabase.Parameters.Add " + c.literal + ", " + c.identifier +
                      ", KIVPARM_INPUT, 1\r\n"),
                c.bindName);
      EXPECT_EQ(holds("Begin PKG.TAKES_ARG(:" + c.name + "); end;"), c.bindName);
      EXPECT_EQ(holds("  KivDatabase.Parameters.Remove " + c.literal + "\r\n"), c.bindName);
      // As a type name the text only stands inside a string literal, so names that cannot be
      // bound, such as "A B", still work here and TAKES_OBJECT is kept.
      EXPECT_TRUE(holds("  KivDatabase.Parameters.Add \"OBJ\", OBJ, KIVPARM_INPUT, 108, " +
                        c.literal + "\r\n"));
      EXPECT_TRUE(holds("Public Sub TAKES_OBJECT("));

      EXPECT_EQ(warned(true, "cannot be a bind name"), !c.bindName);
      EXPECT_EQ(warned(true, "; it is left out"), !c.bindName);
      // A rewriting is reported only if the identifier differs from the name: log_text stays
      // silent, while the 1,000 letters are reported as shortened although they can be bound.
      EXPECT_EQ(warned(false, "is written \"" + c.identifier + "\" in Visual Basic"),
                c.identifier != c.name);
    }
  }
}

// Init on the main thread does not reach a converter on another thread. The header succeeds there
// because it needs no subprograms, but it still reports that PKG was not found to be a package.
TEST(ConverterThreads, ThreadWithoutInitHasNoDatabase) {
  Converter converter;
  converter.Init(DescribeFileDatabase::parse(worked()));
  GenerationResult script;
  GenerationResult header;
  // The results are written through references to locals of the test; join ends the thread before
  // they are read, so no lock is needed.
  std::thread([&] {
    Converter onOtherThread;
    script = onOtherThread.GenCodeForVBScript(u"PKG");
    header = onOtherThread.GenVBClassHeader(u"PKG");
  }).join();
  EXPECT_EQ(script.status, Status::kNoObject);
  EXPECT_EQ(script.description,
            u"The code for the package \"PKG\" could not be generated: Init was not called: the "
            u"converter has no database object");
  EXPECT_TRUE(header.succeeded());
  EXPECT_EQ(messageOf(script.notAPackage), "PKG is not a package name");
  EXPECT_EQ(messageOf(header.notAPackage), "PKG is not a package name");
  // No fixture clears the database here, so the test does it itself for those that follow on this
  // thread.
  converter.Init(nullptr);
}

// Each operation that needs the subprograms says that the database object is
// missing, not that the package has no list of them: on a thread that never
// called Init, and after Init with none.
TEST(ConverterThreads, OperationsWithoutADatabaseSayWhatIsMissing) {
  const std::u16string generated = u"The code for the package \"PKG\" could not be generated: ";
  const std::u16string described = u"The package \"PKG\" could not be described: ";
  const std::u16string neverCalled = u"Init was not called: the converter has no database object";
  const std::u16string givenNothing =
      u"Init was given Nothing: the converter has no database object";
  // One list per round. A new thread is needed for the first, as the main thread may already have
  // had an Init call. Each round ends with Init(nullptr), so the second one sees the other reason.
  std::vector<std::vector<std::u16string>> descriptions(2);
  std::thread([&] {
    Converter converter;
    for (std::vector<std::u16string>& seen : descriptions) {
      std::u16string name = u"log_text";
      seen.push_back(converter.GenVBClass(u"PKG").description);
      seen.push_back(converter.GenCodeForVBModule(u"PKG").description);
      seen.push_back(converter.GenCodeForVBScript(u"PKG").description);
      seen.push_back(converter.GenProcCodeForVBClass(u"PKG", name).description);
      seen.push_back(converter.GenProcCodeForVBModule(u"PKG", name).description);
      seen.push_back(converter.GenProcCodeForVBScript(u"PKG", name).description);
      seen.push_back(converter.DescribePackage(u"PKG").description);
      seen.push_back(converter.GenVBClassHeader(u"PKG").description);
      converter.Init(nullptr);
    }
  }).join();
  for (std::size_t round = 0; round < descriptions.size(); ++round) {
    SCOPED_TRACE(round == 0 ? "Init never called" : "Init given nothing");
    const std::u16string& why = round == 0 ? neverCalled : givenNothing;
    // In the order of the calls above: six generating operations, then DescribePackage with its
    // own opening words, then the header, whose description is empty because it succeeds.
    const std::vector<std::u16string> expected{
        generated + why, generated + why, generated + why, generated + why,
        generated + why, generated + why, described + why, u""};
    EXPECT_EQ(descriptions[round], expected);
  }
}

TEST(ConverterThreads, TwoThreadsGenerateFromTheirOwnDatabases) {
  // Each thread's database describes PKG with another subprogram.
  constexpr int kRounds = 200;
  // Converter and database are both made inside the lambda, hence on the thread that uses them;
  // Init called before the thread started would have set the database of the main thread.
  auto generateRepeatedly = [](const Sub& subprogram, std::vector<std::u16string>& texts) {
    Converter converter;
    converter.Init(
        DescribeFileDatabase::parse(describeFile({{"PKG", packageObject({subprogram})}})));
    for (int i = 0; i < kRounds; ++i)
      texts.push_back(converter.GenCodeForVBScript(u"PKG").text);
  };
  std::vector<std::u16string> first;
  std::vector<std::u16string> second;
  // Each thread fills a vector of its own, and both are read only after the joins, so the test
  // adds no shared data to what the converters may share.
  std::thread a([&] { generateRepeatedly({"LOG_TEXT", 12, {{"MSG", 1, "in"}}}, first); });
  std::thread b([&] {
    generateRepeatedly({"TRIM_TEXT", 13, {{"RESULT", 1, "out"}, {"MSG", 1, "in"}}}, second);
  });
  a.join();
  b.join();
  const std::u16string logTextScript =
      u(crlfLines(logText("Public Sub LOG_TEXT(MSG, ByRef KivDatabase)")));
  const std::u16string trimTextScript =
      u(crlfLines(trimText("Public Function TRIM_TEXT(MSG, ByRef KivDatabase)")));
  // All 200 texts must match, so a single round that picked up the other thread's subprogram fails
  // the test.
  EXPECT_EQ(first, std::vector<std::u16string>(kRounds, logTextScript));
  EXPECT_EQ(second, std::vector<std::u16string>(kRounds, trimTextScript));
}

}  // namespace
}  // namespace codewiz::test
