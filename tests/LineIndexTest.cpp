/*
 * Checks how a byte offset in a UTF-8 text becomes a line and a column, both counted from 1, with
 * columns in characters rather than bytes. A table runs single questions, each on a fresh index,
 * and the later tests put many questions to one index: from a given starting place, forward,
 * backward and along one very long line. Places are compared as "line:column" text, so a failure
 * shows both numbers at once.
 */
#include "common/LineIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace codewiz {
namespace {

std::string placeText(LineAndColumn place) {
  return std::to_string(place.line) + ":" + std::to_string(place.column);
}

struct PlaceCase {
  const char* label;
  std::string text;
  std::size_t offset;
  const char* place;
};

// Offsets are bytes from 0. In "mixed widths" the characters take 1, 2, 3, 4 and 1 bytes, so
// offset 11 is the sixth character. An offset inside a character gives that character's place, one
// past the end gives the end, and each byte of an ill-formed sequence counts as a character.
// Literals are split where a hex digit such as "a" or "b" follows an escape, which would otherwise
// take it in.
const PlaceCase kPlaces[] = {
    {"the first byte", "abc", 0, "1:1"},
    {"ASCII", "ab c", 3, "1:4"},
    {"a tab is one character", "\t\tx", 2, "1:3"},
    {"after a two-byte character", "\xC3\xA9x", 2, "1:2"},
    {"after a three-byte character", "\xE2\x82\xACx", 3, "1:2"},
    {"after a four-byte character", "\xF0\x9F\x98\x80x", 4, "1:2"},
    {"mixed widths", "a\xC3\xA9\xE2\x82\xAC\xF0\x90\x90\xA8 z", 11, "1:6"},
    {"inside a character", "\xF0\x9F\x98\x80x", 2, "1:1"},
    {"the end of the text", "\xC3\xA9", 2, "1:2"},
    {"past the end of the text", "ab", 9, "1:3"},
    {"after LF", "ab\ncd", 4, "2:2"},
    {"after CR LF", "ab\r\ncd", 5, "2:2"},
    {"a CR alone ends no line", "ab\rcd", 4, "1:5"},
    {"on the LF itself", "ab\n", 2, "1:3"},
    {"characters of earlier lines count nothing", "\xC3\xA9\xC3\xA9\n\xC3\xA9x", 7, "2:2"},
    {"an empty line", "a\n\n\nb", 4, "4:1"},
    {"far along, over lines", std::string(80, 'a') + "\n\xC3\xA9" + std::string(80, ' ') + "x", 163,
     "2:82"},
    {"a lone continuation byte", "\x80\x80x", 2, "1:3"},
    {"a lead byte cut short", "\xC3x", 1, "1:2"},
    {"a three-byte form cut short, byte by byte", "\xE2\x82x", 2, "1:3"},
    {"an overlong form", "\xC0\xAFx", 2, "1:3"},
    {"a surrogate", "\xED\xA0\x80x", 3, "1:4"},
    {"beyond the last code point", "\xF4\x90\x80\x80x", 4, "1:5"},
    {"a bad byte before a good character", "\xFF\xC3\xA9x", 3, "1:3"},
    {"a byte order mark at the start is not counted",
     "\xEF\xBB\xBF"
     "ab",
     4, "1:2"},
    {"on the byte order mark", "\xEF\xBB\xBF", 1, "1:1"},
    {"a byte order mark after the start counts",
     "a\xEF\xBB\xBF"
     "b",
     4, "1:3"},
    {"a byte order mark, then lines", "\xEF\xBB\xBF\r\n\xC3\xA9x", 7, "2:2"},
};

TEST(LineIndexTest, CountsLinesAndCharacters) {
  for (const PlaceCase& test : kPlaces) {
    EXPECT_EQ(placeText(LineIndex(test.text).placeOf(test.offset)), test.place) << test.label;
  }
}

// The statement of a literal, or one description of a describe file, read on
// its own.
TEST(LineIndexTest, ATextThatStandsInAnotherGivesPlacesInTheOther) {
  // The starting column counts only on the first line: offset 2 is one character after 7:12, while
  // offset 7 is the third character of the next line, 8:3.
  const std::string text = "\xC3\xA9x\ny\xC3\xA9z";
  LineIndex index(text, LineAndColumn{7, 12});
  EXPECT_EQ(placeText(index.placeOf(0)), "7:12");
  EXPECT_EQ(placeText(index.placeOf(2)), "7:13");
  EXPECT_EQ(placeText(index.placeOf(7)), "8:3");
  // A byte order mark goes uncounted only where the text starts at 1:1; from 1:5 or 2:1 it takes a
  // column like any other character.
  EXPECT_EQ(placeText(LineIndex("\xEF\xBB\xBFx", LineAndColumn{1, 5}).placeOf(3)), "1:6");
  EXPECT_EQ(placeText(LineIndex("\xEF\xBB\xBFx", LineAndColumn{2, 1}).placeOf(3)), "2:2");
}

// Asked out of order (a reader that reports a fault, a lexer that reads a
// line again), each place is the same as when asked first.
TEST(LineIndexTest, AnEarlierOffsetIsCountedAgain) {
  const std::string text =
      "\xEF\xBB\xBF\xC3\xA9"
      "a\n\xF0\x9F\x98\x80"
      "b\n\tc";
  LineIndex index(text);
  std::vector<std::string> forward;
  for (std::size_t offset = 0; offset <= text.size(); ++offset) {
    forward.push_back(placeText(index.placeOf(offset)));
  }
  // One entry per offset, 0 to 15, the last being the end of the text. The mark (bytes 0 to 2) and
  // both bytes of the next character share 1:1, so "a" at offset 5 is 1:2.
  const std::vector<std::string> expected = {"1:1", "1:1", "1:1", "1:1", "1:1", "1:2",
                                             "1:3", "2:1", "2:1", "2:1", "2:1", "2:2",
                                             "2:3", "3:1", "3:2", "3:3"};
  EXPECT_EQ(forward, expected);
  // The test decrements after comparing, so the body sees 15 down to 0 and the unsigned offset is
  // never used after it wraps.
  for (std::size_t offset = text.size() + 1; offset-- > 0;) {
    EXPECT_EQ(placeText(index.placeOf(offset)), expected[offset]) << offset;
  }
  // The loop left off at offset 0, so this is a jump ahead over two lines, followed by one back to
  // the first.
  EXPECT_EQ(placeText(index.placeOf(12)), "2:3");
  EXPECT_EQ(placeText(index.placeOf(5)), "1:2");
}

TEST(LineIndexTest, PlacesAlongOneLongLine) {
  std::string text;
  for (int i = 0; i < 100000; ++i) {
    text += i % 3 == 0 ? "\xF0\x9F\x98\x80" : i % 3 == 1 ? "\xC3\xA9" : "a";
  }
  LineIndex index(text);
  std::size_t offset = 0;
  for (std::size_t character = 0; character < 100000; ++character) {
    // An assertion, so that one wrong column ends the test instead of failing for every character
    // after it.
    ASSERT_EQ(index.placeOf(offset).column, character + 1);
    // The widths must follow the same cycle of 4, 2 and 1 bytes that built the text, or the
    // offsets drift off the character starts.
    offset += character % 3 == 0 ? 4 : character % 3 == 1 ? 2 : 1;
  }
  EXPECT_EQ(placeText(index.placeOf(offset)), "1:100001");
}

}  // namespace
}  // namespace codewiz
