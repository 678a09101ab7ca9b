#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "source/SourceLexer.h"

namespace codewiz::source {

// The end of the text, a line "/", or a string that runs to the end of the text.
inline bool endsUnit(const SourceToken& token) {
  return token.kind == SourceToken::Kind::kEnd || token.kind == SourceToken::Kind::kSlashLine ||
         token.kind == SourceToken::Kind::kUnterminated;
}

template <std::size_t N>
bool isOneOf(const SourceToken& token, const std::array<std::string_view, N>& words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view word) { return token.is(word); });
}

}  // namespace codewiz::source
