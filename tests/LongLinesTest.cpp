// Lines longer than Visual Basic reads, broken with " _".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "visualbasic/LongLines.h"

namespace codewiz::test {
namespace {

// Splits at CR LF and drops whatever follows the last one, so a text that ends in CR LF yields no
// empty last line.
std::vector<std::string> physicalLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// The line broken as the emitters break it, as UTF-8.
std::string broken(const std::string& line) {
  std::u16string text = u"Before\r\n" + u(line) + u"\r\n";
  // 8 is where the line starts, just behind "Before" and its CR LF. The text in front must come
  // through untouched, and being ASCII it is 8 units long in UTF-8 as well.
  breakLongLine(text, 8);
  const std::string written = utf8(text);
  EXPECT_EQ(written.substr(0, 8), "Before\r\n");
  return written.substr(8);
}

TEST(LongLines, AListIsBrokenAfterBlanksAsLateAsEachLineTakes) {
  std::string header = "Public Sub P(";
  // The header comes to about 3,000 characters: too long for two lines of 1023, short enough for
  // three.
  for (int i = 0; i < 100; ++i)
    header +=
        (i == 0 ? "" : ", ") + std::string("ARGUMENT_NUMBER_") + std::to_string(i) + " As String";
  header += ")";
  const std::string text = broken(header);
  const std::vector<std::string> lines = physicalLines(text);
  ASSERT_EQ(lines.size(), 3u);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    // Each ends where the next word would not fit.
    EXPECT_GT(lines[i].size(), 1023u - std::string("ARGUMENT_NUMBER_10 ").size()) << i;
    EXPECT_LE(lines[i].size(), 1023u) << i;
    EXPECT_EQ(lines[i].substr(lines[i].size() - 2), " _") << i;
    // Exactly four blanks, then a word: the header itself has no indentation.
    EXPECT_EQ(lines[i + 1].substr(0, 5).find_first_not_of(' '), 4u) << i;
  }
  EXPECT_EQ(lines[2].substr(lines[2].size() - 10), "As String)");
  // Joining the pieces must give back the header, so breaking may neither lose nor add a character
  // of the statement.
  EXPECT_EQ(joinedContinuations(text), header + "\r\n");
}

TEST(LongLines, ALiteralIsClosedAndJoinedWithTheRest) {
  const std::string statement =
      "  KivDatabase.ExecuteSQL (\"Begin PKG.P(:" + std::string(1500, 'A') + "); end;\")";
  const std::string text = broken(statement);
  const std::vector<std::string> lines = physicalLines(text);
  ASSERT_EQ(lines.size(), 2u);
  // A literal can be cut between any two letters, so the first line is filled to the last column,
  // the closing quote and " & _" included.
  EXPECT_EQ(lines[0].size(), 1023u);
  EXPECT_EQ(lines[0].substr(lines[0].size() - 6), "A\" & _");
  EXPECT_EQ(lines[1].substr(0, 7), "      \"");  // two blanks more than the statement's four
  EXPECT_EQ(joinedContinuations(text), statement + "\r\n");
}

TEST(LongLines, ADoubledQuoteStaysWhole) {
  // Only quotes inside the literal: it can be broken only between two pairs.
  const std::string statement = "X = \"" + std::string(2400, '"') + "\"";
  const std::string text = broken(statement);
  for (const std::string& line : physicalLines(text)) {
    EXPECT_LE(line.size(), 1023u);
    // The first line starts with "X = " rather than a quote, but those four characters leave the
    // parity as it is.
    const std::size_t quotes = line.find_first_not_of(' ');
    const std::string body = line.substr(quotes);
    // Each line holds whole pairs between its own opening and closing quote.
    EXPECT_EQ((body.rfind(" & _") == body.size() - 4 ? body.size() - 4 : body.size()) % 2, 0u)
        << line.substr(0, 40);
  }
  EXPECT_EQ(joinedContinuations(text), statement + "\r\n");
}

TEST(LongLines, AStatementThatNeedsMoreThan24ContinuationsIsRefusedAndLeftAsItWas) {
  // 25 lines of 1023 hold 25,575 characters at most, fewer than these 26,598.
  const std::string statement = "X = \"" + std::string(26 * 1023, 'A') + "\"";
  std::u16string text = u(statement) + u"\r\n";
  const std::u16string before = text;
  EXPECT_THROW(breakLongLine(text, 0), LineTooLong);
  // The refusal must come before any change to the text, so a caller that catches it still has the
  // whole line.
  EXPECT_EQ(text, before);
  // Just within: 24 continuations.
  const std::string fits = "X = \"" + std::string(25'000, 'A') + "\"";
  // A middle line spends 10 characters on its indent, quotes and " & _", which leaves 1013
  // letters: 24 lines are too few for 25,000, 25 are enough.
  EXPECT_EQ(physicalLines(broken(fits)).size(), 25u);
}

TEST(LongLines, ACommentGoesBehindTheLineOrOnLinesOfItsOwn) {
  const std::vector<std::u16string> parts = {u"P_A: unsupportedType (data type 250)",
                                             u"P_B: unsupportedType (data type 252)"};
  std::u16string shortLine = u"Public Sub P(P_A As Variant, P_B As Variant)\r\n";
  // The comment goes in front of the line's CR LF, its parts joined by "; ".
  appendLineComment(shortLine, parts);
  EXPECT_EQ(utf8(shortLine),
            "Public Sub P(P_A As Variant, P_B As Variant) ' P_A: unsupportedType (data type 250); "
            "P_B: unsupportedType (data type 252)\r\n");

  // This line has 1004 characters, and the first part alone would take it past 1023, so each part
  // gets a comment line after the statement.
  std::u16string longLine = u"Public Sub P(" + std::u16string(990, u'A') + u")\r\n";
  appendLineComment(longLine, parts);
  const std::vector<std::string> lines = physicalLines(utf8(longLine));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "' P_A: unsupportedType (data type 250)");
  EXPECT_EQ(lines[2], "' P_B: unsupportedType (data type 252)");
}

}  // namespace
}  // namespace codewiz::test
