#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace codewiz {

// Text is UTF-16 inside the wizard; UTF-8 appears only where text enters or
// leaves a process.

// Inputs are UTF-8: a text may begin with this mark, which says nothing more.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Strict decoding: nullopt for anything that is not well-formed UTF-8
// (overlong forms, surrogates, code points above U+10FFFF, truncation).
std::optional<std::u16string> utf8ToUtf16(std::string_view utf8);

// Counts the characters (code points) of UTF-8 text that begin from
// `position` up to `end`, each byte that is part of no well-formed sequence
// counting as one, and moves `position` past the last of them, which may run
// on past `end`.
std::size_t countUtf8Characters(std::string_view text, std::size_t& position, std::size_t end);

// A lone surrogate, which UTF-8 cannot carry, becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view utf16);
// The same into `utf8`, in place of what it held: its memory is used again.
void utf16ToUtf8(std::u16string_view utf16, std::string& utf8);

// Whether the text holds a surrogate that is not part of a pair, and so has no
// UTF-8 form.
bool holdsLoneSurrogate(std::u16string_view utf16);

// The simple (one-to-one) Unicode upper-case mapping of every code point,
// independent of any locale: "é" gives "É", "ß" stays "ß". Lone surrogates
// are kept as they are.
std::u16string upperCase(std::u16string_view text);

// The simple upper-case mapping of one code point; itself when it has none.
char32_t upperCaseCodePoint(char32_t codePoint);

// Whether Unicode counts the code point a letter (the categories Lu, Ll, Lt,
// Lm and Lo), locale or not.
bool isLetter(char32_t codePoint);

// Characters that no line of generated text or of a message may carry as they
// are: below U+0020, U+007F to U+009F, and the separators U+2028 and U+2029.
bool isControlCharacter(char32_t codePoint);
bool holdsControlCharacter(std::u16string_view text);

// The text in UTF-8 for a message, each control character, zero-width
// character and control of bidirectional text written as an escape such as
// "\u000A" or "\u202E": a name shown in a warning stays on its line and reads
// as what it is.
std::string escapeControlCharacters(std::u16string_view text);
// The same for a message in UTF-8 that may hold such a name; a text that is
// no UTF-8 is given back as it is.
std::string escapeControlCharactersInUtf8(std::string_view text);
// A text that may hold bytes of another encoding, for a message: as it is
// when it is UTF-8, else each byte beyond ASCII as "\xFF".
std::string bytesShownInUtf8(std::string_view text);

// Calls `visit` with each code point of the text in turn; a lone surrogate
// comes as itself.
template <typename Visit>
void forEachCodePoint(std::u16string_view text, Visit&& visit);

// Decodes the code point at `position` of `text` and advances `position`; a
// lone surrogate comes back as itself.
char32_t decodeUtf16(std::u16string_view text, std::size_t& position);

template <typename Visit>
void forEachCodePoint(std::u16string_view text, Visit&& visit) {
  for (std::size_t position = 0; position < text.size();)
    visit(decodeUtf16(text, position));
}

}  // namespace codewiz
