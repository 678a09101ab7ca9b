#include "common/Text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace codewiz {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char32_t kMaxCodePoint = 0x10FFFF;

// Every stride-th code point from first to last maps to itself plus delta.
struct UpperCaseRun {
  char32_t first;
  char32_t last;
  std::int32_t delta;
  // Must not be 0, since upperCaseCodePoint takes a remainder by it. A stride of 2 suits stretches
  // where capital and small letters alternate and only every other code point changes.
  char32_t stride;
};

constexpr UpperCaseRun kUpperCaseRuns[] = {
#include "UpperCaseTable.inc"
};

// Both ends belong to the range. isLetter looks only at the last range that starts at or below the
// code point, so the ranges must ascend without overlap.
struct LetterRange {
  char32_t first;
  char32_t last;
};

constexpr LetterRange kLetterRanges[] = {
#include "LetterTable.inc"
};

constexpr bool runsAscendWithoutOverlap() {
  // The predicate describes a bad pair, so reaching the end means that none was found.
  return std::adjacent_find(std::begin(kUpperCaseRuns), std::end(kUpperCaseRuns),
                            [](const UpperCaseRun& run, const UpperCaseRun& next) {
                              return run.first > run.last || run.last >= next.first;
                            }) == std::end(kUpperCaseRuns);
}
static_assert(runsAscendWithoutOverlap(), "the upper-case runs must ascend without overlap");

bool isSurrogate(char32_t codePoint) {
  return codePoint >= 0xD800 && codePoint <= 0xDFFF;
}
bool isHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}
bool isContinuationByte(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// Above U+FFFF the 20 bits of the offset are split in halves: U+1F600 has the offset 0xF600, which
// gives 0xD800 + 0x3D and 0xDC00 + 0x200, the pair D83D DE00.
void appendUtf16(std::u16string& out, char32_t codePoint) {
  if (codePoint < 0x10000) {
    out.push_back(static_cast<char16_t>(codePoint));
    return;
  }
  const char32_t offset = codePoint - 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
}

// Does not check for surrogates: the callers put U+FFFD in their place first, as they would
// otherwise come out as three bytes that are not valid UTF-8. U+00E9 becomes C3 A9.
void appendUtf8(std::string& out, char32_t codePoint) {
  const auto byte = [](char32_t bits) {
    return static_cast<char>(static_cast<unsigned char>(bits));
  };
  if (codePoint < 0x80) {
    out.push_back(byte(codePoint));
  } else if (codePoint < 0x800) {
    out.push_back(byte(0xC0 | (codePoint >> 6)));
    out.push_back(byte(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out.push_back(byte(0xE0 | (codePoint >> 12)));
    out.push_back(byte(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(byte(0x80 | (codePoint & 0x3F)));
  } else {
    out.push_back(byte(0xF0 | (codePoint >> 18)));
    out.push_back(byte(0x80 | ((codePoint >> 12) & 0x3F)));
    out.push_back(byte(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(byte(0x80 | (codePoint & 0x3F)));
  }
}

// The number of bytes of a sequence that starts with this byte; 0 for a byte
// that cannot start one (continuation bytes, C0, C1, F5 to FF).
std::size_t utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) {
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    return 2;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    return 4;
  }
  return 0;
}

char32_t smallestCodePointOfLength(std::size_t length) {
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  return kSmallest[length];
}

// Decodes the sequence at the start of `bytes`; nullopt when it is not
// well-formed. Advances `bytes` past it.
std::optional<char32_t> decodeUtf8(std::string_view& bytes) {
  // The caller must make sure that `bytes` is not empty. On failure `bytes` stays as it was.
  const auto lead = static_cast<unsigned char>(bytes.front());
  const std::size_t length = utf8SequenceLength(lead);
  if (length == 0 || length > bytes.size()) {
    return std::nullopt;
  }
  constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t codePoint = lead & kLeadBits[length];
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (!isContinuationByte(byte)) {
      return std::nullopt;
    }
    codePoint = (codePoint << 6) | (byte & 0x3Fu);
  }
  // The bit pattern alone admits too much. E0 80 AF yields 0x2F, which is below 0x800 and so
  // overlong; F4 90 80 80 yields 0x110000, beyond the last code point.
  if (codePoint < smallestCodePointOfLength(length) || isSurrogate(codePoint) ||
      codePoint > kMaxCodePoint) {
    return std::nullopt;
  }
  bytes.remove_prefix(length);
  return codePoint;
}

// Sixteen units at a time where it can: the loop over a block is one that
// the compiler makes vector code of.
std::size_t endOfAscii(std::u16string_view text, std::size_t position) {
  constexpr std::size_t kBlock = 16;
  while (text.size() - position >= kBlock) {
    char16_t any = 0;
    for (std::size_t unit = 0; unit < kBlock; ++unit)
      any |= text[position + unit];
    if (any >= 0x80)
      break;
    position += kBlock;
  }
  while (position < text.size() && text[position] < 0x80)
    ++position;
  return position;
}

// The bytes below 0x80 that `utf8` begins with, eight at a time.
std::size_t lengthOfAscii(std::string_view utf8) {
  std::size_t length = 0;
  while (utf8.size() - length >= 8) {
    std::uint64_t block = 0;
    std::memcpy(&block, utf8.data() + length, sizeof block);
    if ((block & 0x8080808080808080u) != 0)
      break;
    length += 8;
  }
  while (length < utf8.size() && static_cast<unsigned char>(utf8[length]) < 0x80)
    ++length;
  return length;
}

}  // namespace

// `position` must be below the text's size. It moves by two for a complete pair and by one
// otherwise, so a unit after an unpaired high surrogate is left for the next call.
char32_t decodeUtf16(std::u16string_view text, std::size_t& position) {
  const char16_t unit = text[position++];
  if (isHighSurrogate(unit) && position < text.size() && isLowSurrogate(text[position])) {
    const char16_t low = text[position++];
    return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
           (static_cast<char32_t>(low) - 0xDC00);
  }
  return unit;
}

std::size_t countUtf8Characters(std::string_view text, std::size_t& position, std::size_t end) {
  std::size_t count = 0;
  while (position < end) {
    const std::size_t ascii = lengthOfAscii(text.substr(position, end - position));
    count += ascii;
    position += ascii;
    if (position < end) {
      std::string_view rest = text.substr(position);
      position += decodeUtf8(rest) ? text.size() - position - rest.size() : 1;
      ++count;
    }
  }
  return count;
}

std::optional<std::u16string> utf8ToUtf16(std::string_view utf8) {
  std::u16string result;
  result.reserve(utf8.size());
  while (!utf8.empty()) {
    // The names and texts of descriptions are nearly all ASCII: their runs
    // are widened in one loop, not decoded a character at a time.
    const std::size_t ascii = lengthOfAscii(utf8);
    if (ascii > 0) {
      const std::size_t out = result.size();
      result.resize(out + ascii);
      char16_t* const to = result.data() + out;
      for (std::size_t unit = 0; unit < ascii; ++unit)
        to[unit] = static_cast<unsigned char>(utf8[unit]);
      utf8.remove_prefix(ascii);
      continue;
    }
    const std::optional<char32_t> codePoint = decodeUtf8(utf8);
    if (!codePoint) {
      return std::nullopt;
    }
    appendUtf16(result, *codePoint);
  }
  return result;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
  std::string result;
  utf16ToUtf8(utf16, result);
  return result;
}

void utf16ToUtf8(std::u16string_view utf16, std::string& result) {
  result.clear();
  result.reserve(utf16.size());
  for (std::size_t position = 0; position < utf16.size();) {
    // Generated text is nearly all ASCII: its runs are narrowed in one loop,
    // not decoded and encoded a character at a time.
    const std::size_t asciiEnd = endOfAscii(utf16, position);
    if (asciiEnd > position) {
      const std::size_t length = asciiEnd - position;
      const std::size_t out = result.size();
      result.resize(out + length);
      char* const to = result.data() + out;
      const char16_t* const from = utf16.data() + position;
      for (std::size_t unit = 0; unit < length; ++unit)
        to[unit] = static_cast<char>(from[unit]);
      position = asciiEnd;
      continue;
    }
    const char32_t codePoint = decodeUtf16(utf16, position);
    appendUtf8(result, isSurrogate(codePoint) ? kReplacementCharacter : codePoint);
  }
}

std::u16string upperCase(std::u16string_view text) {
  std::u16string result;
  result.reserve(text.size());
  for (std::size_t position = 0; position < text.size();) {
    appendUtf16(result, upperCaseCodePoint(decodeUtf16(text, position)));
  }
  return result;
}

char32_t upperCaseCodePoint(char32_t codePoint) {
  // Most names are ASCII, whose only change is a to z.
  if (codePoint < 0x80)
    return codePoint >= u'a' && codePoint <= u'z' ? codePoint - (u'a' - u'A') : codePoint;
  // Finds the first run that starts after the code point; the run before it is the only one that
  // can contain it.
  const auto* next =
      std::upper_bound(std::begin(kUpperCaseRuns), std::end(kUpperCaseRuns), codePoint,
                       [](char32_t value, const UpperCaseRun& run) { return value < run.first; });
  if (next == std::begin(kUpperCaseRuns)) {
    return codePoint;
  }
  const UpperCaseRun& run = *std::prev(next);
  // The code point lies in the gap after the run, or between two of its strides.
  if (codePoint > run.last || (codePoint - run.first) % run.stride != 0) {
    return codePoint;
  }
  // Added as signed numbers because a delta can be negative: U+00E9 to U+00C9 is -32.
  return static_cast<char32_t>(static_cast<std::int32_t>(codePoint) + run.delta);
}

bool isLetter(char32_t codePoint) {
  // Most names are ASCII, whose letters need no search of the table.
  if (codePoint < 0x80)
    return (codePoint >= u'A' && codePoint <= u'Z') || (codePoint >= u'a' && codePoint <= u'z');
  const auto* next = std::upper_bound(
      std::begin(kLetterRanges), std::end(kLetterRanges), codePoint,
      [](char32_t value, const LetterRange& range) { return value < range.first; });
  // At the first range there is no earlier one to look at: the code point lies below the whole
  // table.
  return next != std::begin(kLetterRanges) && codePoint <= std::prev(next)->last;
}

bool holdsLoneSurrogate(std::u16string_view utf16) {
  bool found = false;
  // decodeUtf16 joins complete pairs, so a surrogate that reaches the visitor is a lone one. The
  // visitor cannot stop the walk, hence the flag that stays set.
  forEachCodePoint(utf16,
                   [&found](char32_t codePoint) { found = found || isSurrogate(codePoint); });
  return found;
}

bool isControlCharacter(char32_t codePoint) {
  return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F) || codePoint == 0x2028 ||
         codePoint == 0x2029;
}

// By code unit: every control character is a single one, and no half of a
// surrogate pair is one.
bool holdsControlCharacter(std::u16string_view text) {
  return std::any_of(text.begin(), text.end(), [](char16_t c) { return isControlCharacter(c); });
}

namespace {

// Characters that show nothing of their own but change how the text around
// them reads: zero-width characters and the controls of bidirectional text,
// which can make a name in a message look like another.
bool isInvisibleFormatCharacter(char32_t codePoint) {
  return (codePoint >= 0x200B && codePoint <= 0x200F) ||
         (codePoint >= 0x202A && codePoint <= 0x202E) ||
         (codePoint >= 0x2066 && codePoint <= 0x2069) || codePoint == 0xFEFF;
}

}  // namespace

std::string escapeControlCharacters(std::u16string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  forEachCodePoint(text, [&escaped](char32_t codePoint) {
    if (isControlCharacter(codePoint) || isInvisibleFormatCharacter(codePoint)) {
      constexpr char kHexDigits[] = "0123456789ABCDEF";
      escaped += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4)
        escaped += kHexDigits[(codePoint >> shift) & 0xF];
    } else {
      appendUtf8(escaped, isSurrogate(codePoint) ? kReplacementCharacter : codePoint);
    }
  });
  return escaped;
}

std::string bytesShownInUtf8(std::string_view text) {
  if (utf8ToUtf16(text)) {
    return std::string(text);
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      shown += c;
    } else {
      shown += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
    }
  }
  return shown;
}

std::string escapeControlCharactersInUtf8(std::string_view text) {
  const std::optional<std::u16string> wide = utf8ToUtf16(text);
  return wide ? escapeControlCharacters(*wide) : std::string(text);
}

}  // namespace codewiz
