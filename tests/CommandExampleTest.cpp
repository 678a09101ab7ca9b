// The bundled examples, and what the documents show of them, byte for byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "CommandTestSupport.h"

namespace codewiz::test {
namespace {

namespace fs = std::filesystem;
using test::PrintTo;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// --- The bundled example ----------------------------------------------------

// The example of docs/command.md: its command, the text it shows, and the
// copy of that text that the memcheck run of the command compares with.
TEST_F(CommandTest, DocumentedExamplePrintsItsTextByteForByte) {
  // The lines are kept without line ends because the list serves two texts: the output, where they
  // end in CRLF, and the document, where they end in a bare newline. The empty entries are lines
  // of the wrapper too, so dropping one breaks both comparisons.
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

  // The subprogram is typed in lower case while the expected text has ORDER_STATUS, so the run
  // also shows that the name is found regardless of case and written in its stored spelling.
  const Outcome run = codewiz(
      {"--from", kExample, "--target", "module", "--subprogram", "order_status", "ORDER_DESK"});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.err, IsEmpty());
  // The text opens with an empty line before the first wrapper line. The same string is compared
  // with the output and with the fixture, so a change to the wrapper has to be made in this list,
  // in order_status_module.bas and in the document together.
  const std::string expected = "\r\n" + crlfLines(wrapper);
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(readFile(kFixtures / "order_status_module.bas"), expected);
  // The end of the document's sentence and the opening fence come first, which ties the match to
  // the block under that sentence. The closing fence added in the comparison makes the block end
  // right after the last wrapper line, so an extra line in the document fails too.
  std::string shown = "prints an empty line and then\n\n```\n";
  for (const std::string& line : wrapper)
    shown += line + "\n";
  // The documents are found beside the examples directory: from root/examples the parent is root,
  // which gives root/docs/command.md. CODEWIZ_EXAMPLES_DIR must not end in a slash, since
  // parent_path would then strip just the slash and stay inside examples.
  EXPECT_THAT(readFile(fs::path(CODEWIZ_EXAMPLES_DIR).parent_path() / "docs" / "command.md"),
              HasSubstr(shown + "```\n"));
}

// The smallest describe file, as docs/describe-files.md shows it, and the
// text it shows.
TEST_F(CommandTest, DocumentedSmallestDescribeFilePrintsItsTextByteForByte) {
  // A script cannot jump to an error label, so this form wraps the work in a loop that runs once.
  // Each failed step leaves it by Exit Do, and the code after the loop uses KivAdded to remove
  // just what was added: if the first Add fails, KivAdded is still unset and nothing is removed.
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

  // No subprogram is named, so this writes the whole package, and the list above must account for
  // the complete output.
  const Outcome run = codewiz({"--from", hello.string(), "--target", "script", "HELLO"});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.err, IsEmpty());
  EXPECT_EQ(run.out, "\r\n" + crlfLines(wrapper));
  const std::string document =
      readFile(fs::path(CODEWIZ_EXAMPLES_DIR).parent_path() / "docs" / "describe-files.md");
  // The describe file must appear in the document unchanged, between fences. It has to end with a
  // newline of its own, or the closing fence would be expected on the same line as its last text.
  EXPECT_THAT(document, HasSubstr("```\n" + readFile(hello) + "```\n"));
  // As in the test above, the tail of the sentence before the block picks out the right one; this
  // document also holds the block with the describe file.
  std::string shown = "line and then\n\n```\n";
  for (const std::string& line : wrapper)
    shown += line + "\n";
  EXPECT_THAT(document, HasSubstr(shown + "```\n"));
}

// No expected text is spelled out here: the two ways of giving the same package are run side by
// side and must agree. A change to the example therefore has to be made both in the SQL sources
// and in the describe file.
TEST_F(CommandTest, ExampleSourcesGiveTheClassModuleOfTheDescribeFile) {
  const fs::path examples = CODEWIZ_EXAMPLES_DIR;

  // The option is repeated, once for each file, and both files together form the input of one run.
  const Outcome fromSources =
      codewiz({"--source", (examples / "order_desk_types.sql").string(), "--source",
               (examples / "order_desk.pks").string(), "--target", "class", "ORDER_DESK"});
  const Outcome fromFile = codewiz({"--from", kExample, "--target", "class", "ORDER_DESK"});

  EXPECT_EQ(fromSources.exitCode, 0) << fromSources.err;
  // The warnings are compared rather than expected to be empty, because the example does give
  // some: one for the renamed overload and one for the record argument. Both inputs must lead to
  // the same ones, in the same order.
  EXPECT_EQ(fromSources.err, fromFile.err);
  EXPECT_EQ(fromSources.out, fromFile.out);
}

// The warnings of reading examples/archive.pks, found at `path`, alone.
std::string archiveWarnings(const std::string& path) {
  // The path is a parameter because the messages repeat it as it was given: the test passes the
  // full path of the file, while the document shows examples/archive.pks. The positions 5:60 and
  // 6:54 point into that file, so moving its declarations changes this text and the document.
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
  // This run differs from the one before in the added stubs file alone, so whatever changes in the
  // result comes from the stubs.
  const Outcome stubbed =
      codewiz({"--source", package, "--source", (examples / "archive_stubs.sql").string(),
               "--target", "module", "ARCHIVE"});

  // Leaving out a subprogram is a warning and not a failure, so the exit status stays 0 even
  // though both subprograms are dropped and no text is left to print.
  EXPECT_EQ(alone.exitCode, 0) << alone.err;
  EXPECT_EQ(alone.err, archiveWarnings(package));
  EXPECT_EQ(alone.out, "");
  EXPECT_THAT(readFile(examples.parent_path() / "docs" / "sources.md"),
              HasSubstr("```\n" + archiveWarnings("examples/archive.pks") + "```\n"));
  EXPECT_EQ(stubbed.exitCode, 0) << stubbed.err;
  EXPECT_THAT(stubbed.err, IsEmpty());
  // ElementsAre fixes number and order as well as wording: the two subprograms of the package
  // appear once each, and the stubs add no wrapper of their own.
  EXPECT_THAT(wrapperHeads(stubbed.out),
              ElementsAre("Public Sub STORE_DOCUMENT(P_ORDER_NO As Variant, P_DOC As "
                          "KivObject, ByRef KivDatabase as KivDatabase)",
                          "Public Function ARCHIVED_BY(P_ORDER_NO As Variant, ByRef "
                          "KivDatabase as KivDatabase)"));
  // The name of the declared type reaches the text as the last argument of Add, which shows that
  // the parameter was resolved to XMLTYPE and not merely tolerated.
  EXPECT_THAT(stubbed.out, HasSubstr("KivDatabase.Parameters.Add \"P_DOC\", P_DOC, KIVPARM_INPUT, "
                                     "108, \"XMLTYPE\"\r\n"));
  // The return type is given as STAFF.CLERKS.CLERK_ID%TYPE, so a server type for the result can be
  // written once the inputs declare that column.
  EXPECT_THAT(stubbed.out, HasSubstr("KivDatabase.Parameters(\"result\").serverType = 2\r\n"));
}

// The search resumes one character after the last match, so overlapping matches count: "aa" occurs
// twice in "aaa". An empty part matches at each position and at the end, giving the length plus
// one, and the loop still ends because a search past the end finds nothing.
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
  // Adding a subprogram to the example or removing one changes this number; it is what catches a
  // wrapper that silently goes missing.
  EXPECT_EQ(heads.size(), 11u);
  // The two overloads, each under a name of its own.
  EXPECT_EQ(std::count_if(heads.begin(), heads.end(),
                          [](const std::string& head) {
                            // The opening parenthesis belongs to the prefix. Without it the first
                            // prefix would also match CANCEL_ORDER_2, and two wrappers with the
                            // second name could pass for the pair.
                            return head.starts_with("Public Sub CANCEL_ORDER(") ||
                                   head.starts_with("Public Sub CANCEL_ORDER_2(");
                          }),
            2);
}

// Each overload of the example's CANCEL_ORDER is reached on its own, under the
// name that the whole module gives it; the block calls the stored name.
TEST_F(CommandTest, OverloadIsChosenByItsNumberAndNamedAsInTheWholeModule) {
  // All other arguments are fixed, so the runs below differ in the overload number alone. It is
  // passed as text, just as it would be typed.
  const auto one = [this](const std::string& overload) {
    return codewiz({"--from", kExample, "--target", "script", "--subprogram", "cancel_order",
                    "--overload", overload, "ORDER_DESK"});
  };
  const Outcome first = one("1");
  EXPECT_EQ(first.exitCode, 0) << first.err;
  // The first overload keeps the stored name, so its run gives a note about the other overload but
  // no warning about a rename.
  EXPECT_THAT(first.out,
              StartsWith("\r\nPublic Sub CANCEL_ORDER(P_ORDER_NO, ByRef KivDatabase)\r\n"));
  EXPECT_EQ(first.err,
            "codewiz: note: ORDER_DESK.CANCEL_ORDER has 2 overloads; this is overload 1 "
            "(--overload N writes another)\n");

  const Outcome second = one("2");
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_THAT(second.out, StartsWith("\r\nPublic Sub CANCEL_ORDER_2(P_ORDER_NO, P_REASON, "
                                     "ByRef KivDatabase)\r\n"));
  // The suffix exists in Visual Basic alone. The block needs the stored name, and the server picks
  // the overload from the arguments: the two binds here select the one that also takes a reason.
  EXPECT_THAT(second.out,
              HasSubstr("(\"Begin ORDER_DESK.CANCEL_ORDER(:P_ORDER_NO, :P_REASON); end;\")"));
  // The comparison of the whole text also fixes the order, warning before note. The two numbers
  // differ because subprogram 3 is the place in the package, while overload 2 counts within
  // CANCEL_ORDER.
  EXPECT_EQ(second.err,
            "codewiz: warning: ORDER_DESK.CANCEL_ORDER (subprogram 3): the subprogram name "
            "\"CANCEL_ORDER\" is written \"CANCEL_ORDER_2\" in Visual Basic\n"
            "codewiz: note: ORDER_DESK.CANCEL_ORDER has 2 overloads; this is overload 2 "
            "(--overload N writes another)\n");

  // A number beyond the last overload is well formed, so it is a matter of the package and not of
  // usage: the run warns, prints nothing and exits with 0. An overload of 0, by contrast, is
  // rejected as a usage error.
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

// --- Placeholders for missing types -------------------------------------------

struct PlaceholderCase {
  std::string name;
  std::string target;
  // It is 1 where the target declares types and 0 where it does not; the warnings on standard
  // error are expected in either case.
  std::size_t comments;  // ends of lines that name a placeholder
};

// CommandTest is already a test class, so the parameter comes in through WithParamInterface.
// TestWithParam would bring a second Test base and make the class ambiguous.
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
  // The three counts work together. The bare word, the declaration and the full comment at the end
  // of a line must occur equally often, so a placeholder written in some other form or place
  // raises the first count alone and fails.
  EXPECT_EQ(occurrences(run.out, "unsupportedType"), GetParam().comments);
  EXPECT_EQ(occurrences(run.out, "ByRef P_TOTALS As Variant"), GetParam().comments);
  EXPECT_EQ(occurrences(run.out, ") ' P_TOTALS: unsupportedType (data type 250)\r\n"),
            GetParam().comments);

  // With --strict the same input fails: the warnings that were harmless above now lead to status
  // 1, and no partial text may reach standard output.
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
  // The two functions each have a single out entry and differ in its data type, 3 for RATE and 250
  // for STAMP. That RATE draws no warning shows that the message depends on the type and not on
  // being a function.
  writeFile(file, describeFile({{"RATES", packageObject({{"RATE", 13, {{"", 3, "out"}}},
                                                         {"STAMP", 13, {{"", 250, "out"}}}})}}));

  const Outcome run = codewiz({"--from", file.string(), "--target", "class", "RATES"});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err,
            "codewiz: warning: RATES.STAMP (subprogram 2): the function's value: data type 250 has "
            "no Visual Basic type: the text holds it in a Variant\n");
  // The match runs from one line end to the next, so the placeholder comment has to close the
  // declaration line with nothing after it. The name in the comment is that of the function, as a
  // result has no parameter name to show.
  EXPECT_THAT(run.out, HasSubstr("\r\nPublic Function STAMP() As Variant ' STAMP: unsupportedType "
                                 "(data type 250)\r\n"));
  // The neighbour is still written with its call, so one unsupported type does not cost the
  // package its other functions.
  EXPECT_THAT(run.out, HasSubstr("(\"Begin :result := RATES.RATE(); end;\")"));
}

}  // namespace
}  // namespace codewiz::test
