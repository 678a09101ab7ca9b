#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace codewiz {

// Text is UTF-16 inside the wizard; UTF-8 appears only where text enters or
// leaves a process.

// Strict decoding: nullopt for anything that is not well-formed UTF-8
// (overlong forms, surrogates, code points above U+10FFFF, truncation).
std::optional<std::u16string> utf8ToUtf16(std::string_view utf8);

// A lone surrogate, which UTF-8 cannot carry, becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view utf16);

// The simple (one-to-one) Unicode upper-case mapping of every code point,
// independent of any locale: "é" gives "É", "ß" stays "ß". Lone surrogates
// are kept as they are.
std::u16string upperCase(std::u16string_view text);

// The simple upper-case mapping of one code point; itself when it has none.
char32_t upperCaseCodePoint(char32_t codePoint);

}  // namespace codewiz
