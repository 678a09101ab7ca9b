/*
 * Holds the UTF-8 and UTF-16 conversions, upper-casing, letter recognition and control-character
 * escaping to tables of expected results. The two directions of conversion treat bad input
 * differently: ill-formed UTF-8 gives no result at all, while UTF-16 with a surrogate outside a
 * pair still converts, with U+FFFD in its place. Upper-casing is tested with chosen texts and,
 * where the Unicode character data is installed, code point by code point as well. The loops use
 * non-fatal expectations, so one wrong case does not hide those after it.
 */
#include "common/Text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>

#ifndef CODEWIZ_UNICODE_DATA_PATH
// A build can define the macro itself to point at another copy; the comparison with Unicode data
// is skipped when the file cannot be opened.
#define CODEWIZ_UNICODE_DATA_PATH "/usr/share/unicode/UnicodeData.txt"
#endif

namespace codewiz {
namespace {

// The texts are string objects rather than plain pointers so that they keep their length when they
// contain a NUL.
struct WellFormedCase {
  const char* label;
  std::string utf8;
  std::u16string utf16;
};

// The cases sit on both sides of the code points where the encoded length changes, and around the
// surrogate gap. For C3 A9, the lead byte gives 3 and the continuation byte 29 hexadecimal, so the
// code point is 3 * 40 + 29 = E9 hexadecimal. The text with a NUL states its length of 3, since a
// string built from the bare literal would end after the first letter.
const WellFormedCase kWellFormed[] = {
    {"empty", "", u""},
    {"ASCII", "log_text", u"log_text"},
    {"embedded NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    {"last one-byte form", "\x7F", u"\u007F"},
    {"first two-byte form", "\xC2\x80", u"\u0080"},
    {"two bytes", "\xC3\xA9", u"\u00E9"},
    {"last two-byte form", "\xDF\xBF", u"\u07FF"},
    {"first three-byte form", "\xE0\xA0\x80", u"\u0800"},
    {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
    {"just below the surrogates", "\xED\x9F\xBF", u"\uD7FF"},
    {"just above the surrogates", "\xEE\x80\x80", u"\uE000"},
    {"last three-byte form", "\xEF\xBF\xBF", u"\uFFFF"},
    {"first four-byte form", "\xF0\x90\x80\x80", u"\U00010000"},
    {"four bytes", "\xF0\x90\x90\xA8", u"\U00010428"},
    {"last code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    {"mixed", "A\xC3\xA9\xE2\x82\xAC\xF0\x90\x90\xA8z", u"A\u00E9\u20AC\U00010428z"},
};

TEST(Utf8ConversionTest, WellFormedTextConvertsBothWays) {
  for (const WellFormedCase& c : kWellFormed) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(utf8ToUtf16(c.utf8), c.utf16);
    EXPECT_EQ(utf16ToUtf8(c.utf16), c.utf8);
  }
}

// Long ASCII runs are converted blocks at a time: a character outside ASCII
// at any place before, in or after such a block.
TEST(Utf8ConversionTest, ACharacterOutsideAsciiAtAnyPlaceOfALongTextConverts) {
  const std::u16string ascii(40, u'x');
  // The upper bound is included, so the characters also stand after the last x, where no ASCII
  // follows them.
  for (std::size_t place = 0; place <= ascii.size(); ++place) {
    SCOPED_TRACE(place);
    std::u16string utf16 = ascii;
    // These are one and two UTF-16 units, but two and four bytes in UTF-8, so source and result
    // positions drift apart after the insertion. With 40 letters that makes 43 units against 46
    // bytes.
    utf16.insert(place, u"\u00e9\U00010428");
    const std::string utf8 = std::string(place, 'x') + "\xC3\xA9\xF0\x90\x90\xA8" +
                             std::string(ascii.size() - place, 'x');
    EXPECT_EQ(utf16ToUtf8(utf16), utf8);
    EXPECT_EQ(utf8ToUtf16(utf8), utf16);
    // A continuation byte without a lead byte must be noticed however many ASCII bytes were passed
    // over before it.
    EXPECT_EQ(utf8ToUtf16(std::string(place, 'x') + "\xBF"), std::nullopt);
  }
}

struct IllFormedCase {
  const char* label;
  std::string utf8;
};

// An overlong form spends more bytes than its code point needs: C1 BF would decode to 7F, which
// fits in one byte. ED A0 80 would decode to the surrogate D800, and F4 90 80 80 to 110000, one
// past the last code point. The truncated forms end before the number of bytes that their lead
// byte announces.
const IllFormedCase kIllFormed[] = {
    {"overlong two-byte NUL", "\xC0\x80"},
    {"overlong two-byte form of 7F", "\xC1\xBF"},
    {"overlong three-byte form", "\xE0\x80\x80"},
    {"overlong three-byte form of 7FF", "\xE0\x9F\xBF"},
    {"overlong four-byte form of FFFF", "\xF0\x8F\xBF\xBF"},
    {"first high surrogate", "\xED\xA0\x80"},
    {"last low surrogate", "\xED\xBF\xBF"},
    {"surrogate pair encoded separately", "\xED\xA0\x81\xED\xB0\x80"},
    {"just above U+10FFFF", "\xF4\x90\x80\x80"},
    {"lead byte F5", "\xF5\x80\x80\x80"},
    {"byte FF", "\xFF"},
    {"stray continuation byte", "\x80"},
    {"stray continuation byte after ASCII", "a\xBF"},
    {"truncated two-byte form", "\xC3"},
    {"truncated three-byte form", "\xE2\x82"},
    {"truncated four-byte form", "\xF0\x90\x90"},
    {"ASCII where a continuation byte belongs", "\xE2\x82\x41"},
    {"lead byte where a continuation byte belongs", "\xC3\xC3\xA9"},
    {"well-formed text ending truncated", "ok\xC3"},
};

// The result is nothing even when a well-formed part comes first, as in "ok" followed by a lone
// lead byte; no partial text is returned.
TEST(Utf8ConversionTest, IllFormedTextGivesNothing) {
  for (const IllFormedCase& c : kIllFormed) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(utf8ToUtf16(c.utf8), std::nullopt);
  }
}

TEST(Utf8ConversionTest, SurrogatesOutsideAPairAreFoundAndBecomeReplacementCharacters) {
  const struct {
    const char* label;
    std::u16string utf16;
    // True when at least one surrogate has no partner, even if the text holds a proper pair too.
    bool lone;
    std::string utf8;
  } cases[] = {
      {"empty", u"", false, ""},
      {"pair", u"\U00010428", false, "\xF0\x90\x90\xA8"},
      {"pairs between letters", u"a\U00010428\U00010400z", false,
       "a\xF0\x90\x90\xA8\xF0\x90\x90\x80z"},
      {"high surrogate alone", u"\xD800", true, "\xEF\xBF\xBD"},
      {"high surrogate at the end", u"a\xDBFF", true, "a\xEF\xBF\xBD"},
      {"low surrogate alone", u"\xDC00", true, "\xEF\xBF\xBD"},
      {"low surrogate between letters", u"a\xDC00z", true, "a\xEF\xBF\xBDz"},
      {"pair in the wrong order", u"\xDC00\xD800", true, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"high surrogate before a pair", u"\xD800\xD801\xDC28", true, "\xEF\xBF\xBD\xF0\x90\x90\xA8"},
  };
  // Each unpaired unit gets its own replacement character, so a pair in the wrong order gives two.
  // In D800 D801 DC28 only the first unit is replaced: the converter must not consume D801 along
  // with it, because D801 and DC28 still form U+10428.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(holdsLoneSurrogate(c.utf16), c.lone);
    EXPECT_EQ(utf16ToUtf8(c.utf16), c.utf8);
  }
}

// The mapping is one code point to one code point. A letter whose capital form takes several
// letters, such as sharp s, therefore stays as it is, and unpaired surrogates pass through
// unchanged. A pair is mapped as a whole: D801 DC28 becomes D801 DC00. The result can leave the
// block of the source, as the micro sign B5 does in becoming 39C.
TEST(UpperCaseTest, MapsEveryCodePointOfTheText) {
  const struct {
    const char* label;
    std::u16string text;
    std::u16string upper;
  } cases[] = {
      {"empty", u"", u""},
      {"ASCII with digits and punctuation", u"log_text 42!", u"LOG_TEXT 42!"},
      {"already upper case", u"LOG_TEXT", u"LOG_TEXT"},
      {"Latin-1 letter", u"\u00E9t\u00E9", u"\u00C9T\u00C9"},
      {"sharp s has no single upper-case letter", u"stra\u00DFe", u"STRA\u00DFE"},
      {"digraph dz with caron", u"\u01C6", u"\u01C4"},
      {"title-case digraph", u"\u01C5", u"\u01C4"},
      {"Greek final sigma", u"\u03C2", u"\u03A3"},
      {"Cyrillic", u"\u0436\u0451", u"\u0416\u0401"},
      {"surrogate pair", u"\U00010428", u"\U00010400"},
      {"surrogate pair between letters", u"a\U00010428b", u"A\U00010400B"},
      {"lone high surrogate kept", u"a\xD801z", u"A\xD801Z"},
      {"lone low surrogate kept", u"\xDC28x", u"\xDC28X"},
      {"CJK has no case", u"\u4E2D\u6587", u"\u4E2D\u6587"},
      {"Cyrillic alphabet", u"абвгдежзийклмнопрстуфхцчшщъыьэюя",
       u"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"},
      {"Cyrillic beyond the Russian alphabet", u"ѐёђѓєѕіїјљњћќѝўџ ґ", u"ЀЁЂЃЄЅІЇЈЉЊЋЌЍЎЏ Ґ"},
      {"Greek alphabet with both sigmas", u"αβγδεζηθικλμνξοπρςστυφχψω",
       u"ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΣΤΥΦΧΨΩ"},
      {"Greek with tonos, dialytika and a final sigma", u"λόγος άέήίύώ ϊϋ", u"ΛΌΓΟΣ ΆΈΉΊΎΏ ΪΫ"},
      {"Greek iota with dialytika and tonos has no single upper-case letter", u"ΐ", u"ΐ"},
      {"micro sign becomes Greek capital mu", u"\u00B5", u"\u039C"},
      {"Armenian alphabet", u"աբգդեզէըթժիլխծկհձղճմյնշոչպջռսվտրցւփքօֆ",
       u"ԱԲԳԴԵԶԷԸԹԺԻԼԽԾԿՀՁՂՃՄՅՆՇՈՉՊՋՌՍՎՏՐՑՒՓՔՕՖ"},
      {"Armenian ech yiwn ligature has no single upper-case letter", u"և", u"և"},
      {"Deseret: first, a middle and last small letters", u"\U00010428\U0001043B\U0001044F",
       u"\U00010400\U00010413\U00010427"},
      {"Deseret capitals and Shavian have no upper case to go to",
       u"\U00010400\U00010427\U00010450", u"\U00010400\U00010427\U00010450"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(upperCase(c.text), c.upper);
  }
}

// Maps a code point to its single upper-case counterpart, read from the semicolon-separated fields
// of UnicodeData.txt. Code points without such a counterpart are left out of the map, so a caller
// must take absence to mean that the code point maps to itself.
std::map<char32_t, char32_t> readUpperCaseMappings(std::ifstream& file) {
  // The fields are bare hexadecimal digits without a prefix, so "0041" gives 65.
  const auto hex = [](std::string_view field) {
    std::uint32_t value = 0;
    std::from_chars(field.data(), field.data() + field.size(), value, 16);
    return static_cast<char32_t>(value);
  };
  std::map<char32_t, char32_t> mappings;
  for (std::string line; std::getline(file, line);) {
    std::string_view rest = line;
    const std::string_view code = rest.substr(0, rest.find(';'));
    // Dropping twelve fields, the code point among them, leaves the simple upper-case mapping at
    // the front of the rest.
    for (int field = 0; field < 12; ++field) {
      rest.remove_prefix(rest.find(';') + 1);
    }
    const std::string_view upper = rest.substr(0, rest.find(';'));
    if (!upper.empty()) {
      mappings[hex(code)] = hex(upper);
    }
  }
  return mappings;
}

TEST(UpperCaseTest, AgreesWithUnicodeDataForEveryCodePoint) {
  std::ifstream file(CODEWIZ_UNICODE_DATA_PATH);
  if (!file) {
    GTEST_SKIP() << CODEWIZ_UNICODE_DATA_PATH << " is not available";
  }
  const std::map<char32_t, char32_t> mappings = readUpperCaseMappings(file);
  // Stops the test here if hardly anything was read; otherwise a file in another format would be
  // reported as errors of the mapping.
  ASSERT_GT(mappings.size(), 1000u);
  int mismatches = 0;
  // Ends after ten mismatches, so that a systematic error does not flood the output with over a
  // million failures.
  for (char32_t codePoint = 0; codePoint <= 0x10FFFF && mismatches < 10; ++codePoint) {
    const auto mapping = mappings.find(codePoint);
    // Unassigned code points and surrogates are checked too; having no entry, they must come back
    // unchanged.
    const char32_t expected = mapping == mappings.end() ? codePoint : mapping->second;
    if (upperCaseCodePoint(codePoint) != expected) {
      ++mismatches;
      ADD_FAILURE() << "U+" << std::hex << static_cast<std::uint32_t>(codePoint) << " gives U+"
                    << static_cast<std::uint32_t>(upperCaseCodePoint(codePoint)) << ", not U+"
                    << static_cast<std::uint32_t>(expected);
    }
  }
}

TEST(LetterTest, KnowsTheLettersOfUnicode) {
  // Cased and caseless letters, inside the ranges that UnicodeData.txt gives
  // by their first and last code point too.
  for (const char32_t letter :
       {U'A', U'z', U'\u00AA', U'\u00C0', U'\u00FF', U'\u0131', U'\u03A9', U'\u05D0', U'\u4E00',
        U'\u9FFF', U'\uAC00', U'\uD7A3', U'\U00020000', U'\U0001D538'}) {
    EXPECT_TRUE(isLetter(letter)) << std::hex << static_cast<std::uint32_t>(letter);
  }
  // Several of these lie right beside letters: D7 and F7 are the multiplication and division signs
  // amid the Latin-1 letters, and D7A4 follows the last Hangul syllable, D7A3. A check by coarse
  // ranges would accept them.
  for (const char32_t other : {U'0', U'_', U'$', U'#', U' ', U'\u00A0', U'\u00D7', U'\u00F7',
                               U'\u2028', U'\u3000', U'\uFF1B', U'\uD7A4', U'\U0010FFFF'}) {
    EXPECT_FALSE(isLetter(other)) << std::hex << static_cast<std::uint32_t>(other);
  }
}

// Finding and escaping cover different sets. The C0 and C1 controls, DEL and the separators U+2028
// and U+2029 count for both, while zero-width and bidirectional characters are escaped without
// being reported as controls.
TEST(ControlCharacterTest, AreFoundAndEscapedForMessages) {
  struct Case {
    std::u16string text;
    bool holdsControl;
    std::string escaped;
  };
  const Case cases[] = {
      {u"PLAIN", false, "PLAIN"},
      {u"Käse \"x\" ;", false, "Käse \"x\" ;"},
      {u"A\nB", true, "A\\u000AB"},
      {u"\r\n", true, "\\u000D\\u000A"},
      {std::u16string(u"A\0B", 3), true, "A\\u0000B"},
      {u"\u001F\u007F\u0085\u009F", true, "\\u001F\\u007F\\u0085\\u009F"},
      {u"A\u2028B\u2029", true, "A\\u2028B\\u2029"},
      // Zero-width characters and the controls of bidirectional text are
      // escaped in messages, though a literal of the code can carry them.
      {u"\u00A0\u2027\u202A", false, "\u00A0\u2027\\u202A"},
      {u"A\u200B\u200FB", false, "A\\u200B\\u200FB"},
      {u"\u202E\u2066\u2069\uFEFF", false, "\\u202E\\u2066\\u2069\\uFEFF"},
      {u"\u200A\u2010\u202F\u206A", false, "\u200A\u2010\u202F\u206A"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(holdsControlCharacter(c.text), c.holdsControl) << c.escaped;
    EXPECT_EQ(escapeControlCharacters(c.text), c.escaped);
  }
}

}  // namespace
}  // namespace codewiz
