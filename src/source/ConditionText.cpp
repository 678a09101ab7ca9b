#include "source/CompileCondition.h"

#include "common/Text.h"

namespace codewiz::source {

namespace {

// A condition whose $THEN is missing runs to the end of the script: a
// message shows its beginning.
constexpr std::size_t kMostShownBytes = 200;

}  // namespace

std::string shownSourceText(std::string_view text) {
  std::string shown(text.substr(0, kMostShownBytes));
  // Not in the middle of a character.
  while (shown.size() < text.size() && !shown.empty() &&
         (static_cast<unsigned char>(text[shown.size()]) & 0xC0) == 0x80) {
    shown.pop_back();
  }
  shown = escapeControlCharactersInUtf8(bytesShownInUtf8(shown));
  return text.size() > kMostShownBytes ? shown + " ..." : shown;
}

std::string conditionText(std::span<const SourceToken> tokens) {
  std::string text;
  bool glued = true;
  for (const SourceToken& token : tokens) {
    if (text.size() > kMostShownBytes) {
      break;
    }
    const bool dot = token.isSymbol(".");
    if (!glued && !dot && !token.isSymbol(")")) {
      text += ' ';
    }
    if (token.kind == SourceToken::Kind::kQuotedName) {
      text += '"';
      text += token.text;
      text += '"';
    } else {
      text += token.text;
    }
    glued = dot || token.isSymbol("(");
  }
  return shownSourceText(text);
}

}  // namespace codewiz::source
