/*
 * Splits a script into tokens, leaving out blanks and comments and replacing substitution
 * variables on the way. Each call of next skips to the token, moves into or out of an expansion,
 * notes the place, and picks the kind from the first characters. While a line with variables is
 * read, text_ and at_ belong to its expanded text, and the script and the position to return to
 * wait in script_ and scriptAt_. Token texts are views of either one; scriptBeginOf and
 * scriptEndOf lead from them back to the script.
 */
#include "source/SourceLexer.h"

#include <algorithm>
#include <string>

#include "common/Text.h"

namespace codewiz::source {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Bytes from 0x80 up count as letters, so a name with UTF-8 letters stays one word: É is the two
// bytes C3 89.
bool isLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isNameChar(char c) {
  return isLetter(c) || isDigit(c) || c == '_' || c == '$' || c == '#';
}

// Folds ASCII letters whatever the locale, and leaves the bytes of longer UTF-8 characters alone.
char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

// The argument must be in upper case, since the token's letters alone are folded: is("Type") is
// false even for the word Type. A quoted name matches no keyword.
bool SourceToken::is(std::string_view upperKeyword) const {
  if (kind != Kind::kWord || text.size() != upperKeyword.size()) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (upper(text[i]) != upperKeyword[i]) {
      return false;
    }
  }
  return true;
}

namespace {

// The token's text as a message may show it: control characters, and bytes
// that are no UTF-8, as \xNN; at most 40 bytes.
std::string shownText(std::string_view text) {
  // Judged on the whole text. When that is longer than 40 bytes the cut may split a character, so
  // every byte from 0x80 up is then shown as \xNN, even if the text is well formed.
  const bool wellFormed = utf8ToUtf16(text).has_value();
  std::string shown;
  for (char c : text.substr(0, 40)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && (!wellFormed || text.size() > 40))) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string enclosed(char quote, std::string_view text) {
  std::string shown(1, quote);
  shown += shownText(text);
  shown += quote;
  return shown;
}

}  // namespace

std::string SourceToken::describe() const {
  switch (kind) {
    case Kind::kEnd:
      return "end of input";
    case Kind::kSlashLine:
      return "a line \"/\" that ends the unit";
    case Kind::kUnterminated:
      return "a string or quoted name that is never closed";
    case Kind::kString:
      return "a string";
    case Kind::kQuotedName:
      return enclosed('"', text);
    default:
      return enclosed('\'', text);
  }
}

SourceLexer::SourceLexer(std::string_view text, std::size_t firstLine, std::size_t firstColumn)
    : text_(text), places_(text, LineAndColumn{firstLine, firstColumn}), tokenLine_(firstLine) {
  substitutionChanged();
}

SourceLexer::SourceLexer(std::string_view text, const SubstitutionState* substitution,
                         std::vector<SourceRemark>* remarks)
    : text_(text), places_(text), substitution_(substitution), remarks_(remarks) {
  substitutionChanged();
  // textBegin_ moves along with at_, or the mark would count as company for a slash on the first
  // line.
  if (text_.starts_with(kUtf8ByteOrderMark)) {
    at_ = textBegin_ = kUtf8ByteOrderMark.size();
  }
}

// Asked at places that only grow, so that the script is searched once.
std::size_t SourceLexer::nextPrefixFrom(std::size_t from) {
  // A find is reused while it lies at or after `from`: found at 50, it answers for 10 to 50, and
  // 51 searches again. npos is kept for good, as there is nothing further on.
  if (prefixAt_ == kUnknown || (prefixAt_ != std::string_view::npos && prefixAt_ < from)) {
    prefixAt_ = text_.find(substitution_->prefix, from);
  }
  return prefixAt_;
}

// Only the script is searched: what a value brings is not substituted again,
// as the script tool does not.
bool SourceLexer::variableOnThisLine() {
  if (expansion_ != nullptr || substitution_ == nullptr || !substitution_->on) {
    return false;
  }
  if (nextPrefixFrom(at_) == std::string_view::npos) {  // from now on, next() asks no more
    return false;
  }
  // The last line has no line break; the minimum turns npos into the end of the text.
  if (lineEndAt_ == kUnknown || lineEndAt_ < at_) {
    lineEndAt_ = std::min(text_.find('\n', at_), text_.size());
  }
  return prefixAt_ < lineEndAt_;
}

// Up to where the next token begins: a line whose variables are replaced is
// read in their stead, and after it the script again.
void SourceLexer::moveIntoOrOutOfExpansions() {
  while (true) {
    // Leaving one expansion may lead straight to another line with variables, so this repeats
    // until neither case holds. Blanks are skipped after each step because at_ then stands in
    // other text.
    if (expansion_ != nullptr && at_ >= text_.size()) {
      leaveExpansion();
    } else if (variableOnThisLine()) {
      enterExpansion();
    } else {
      return;
    }
    skipBlanksAndComments();
  }
}

void SourceLexer::enterExpansion() {
  // The entry stays in the list after the expansion is left, since tokens hold views of its text.
  // The list must therefore not move its elements when it grows.
  ExpandedText& expanded = expansions_.emplace_back();
  std::vector<UndefinedVariable> undefined;
  const LineAndColumn place = places_.placeOf(at_);
  // Begins at at_ and not at the start of the line, as what stands before it has been read; `end`
  // is where the script goes on.
  const std::size_t end = expandVariables(text_, at_, std::string_view::npos, false, place.line,
                                          place.column, *substitution_, expanded, undefined);
  report(undefined);
  // Saved before the switch, for leaveExpansion to put back. One level is enough, because
  // variableOnThisLine refuses while an expansion is open.
  script_ = text_;
  scriptAt_ = end;
  scriptBegin_ = textBegin_;
  text_ = expanded.text;
  at_ = 0;
  textBegin_ = 0;
  expansion_ = &expanded;
  piece_ = 0;
}

void SourceLexer::leaveExpansion() {
  text_ = script_;
  at_ = scriptAt_;
  textBegin_ = scriptBegin_;
  expansion_ = nullptr;
}

// A string or quoted name that spans lines holds variables past the line
// it begins on: the script tool replaces them too.
SourceToken SourceLexer::substitutedLiteral(SourceToken token) {
  if (expansion_ != nullptr || substitution_ == nullptr || !substitution_->on) {
    return token;
  }
  // The token's text must be a view of text_ here, as the subtraction turns it into an offset.
  // Inside an expansion the early return applies, the variables there being replaced already.
  const auto from = static_cast<std::size_t>(token.text.data() - text_.data());
  const std::size_t to = from + token.text.size();
  if (nextPrefixFrom(from) >= to) {
    return token;
  }
  ExpandedText& expanded = expansions_.emplace_back();
  std::vector<UndefinedVariable> undefined;
  // The text of a quoted name starts after its quote, but the token's column is that of the quote:
  // a name quoted at column 5 has its text from column 6.
  expandVariables(text_, from, to, true, token.line,
                  token.column + (token.kind == SourceToken::Kind::kQuotedName ? 1 : 0),
                  *substitution_, expanded, undefined);
  report(undefined);
  token.text = expanded.text;
  return token;
}

namespace {

// The pointers may belong to different strings, for which the built-in <= promises no order, while
// std::less_equal does. The end counts as inside, so that the end of a token's text is found too.
bool holds(std::string_view text, const char* at) {
  return std::less_equal<>()(text.data(), at) && std::less_equal<>()(at, text.data() + text.size());
}

}  // namespace

// A unit's tokens come from the line being read or the one before it, so
// the last two expansions are all that need looking at.
const char* SourceLexer::scriptBeginOf(const char* at) const {
  for (auto expanded = expansions_.rbegin();
       expanded != expansions_.rend() && expanded - expansions_.rbegin() < 2; ++expanded) {
    if (holds(expanded->text, at)) {
      return scriptText().data() +
             expanded->scriptBeginOf(static_cast<std::size_t>(at - expanded->text.data()));
    }
  }
  // In neither expansion, so the pointer is taken to be in the script already.
  return at;
}

const char* SourceLexer::scriptEndOf(const char* at) const {
  for (auto expanded = expansions_.rbegin();
       expanded != expansions_.rend() && expanded - expansions_.rbegin() < 2; ++expanded) {
    if (holds(expanded->text, at)) {
      return scriptText().data() +
             expanded->scriptEndOf(static_cast<std::size_t>(at - expanded->text.data()));
    }
  }
  return at;
}

void SourceLexer::report(const std::vector<UndefinedVariable>& undefined) {
  if (remarks_ == nullptr) {
    return;
  }
  for (const UndefinedVariable& use : undefined) {
    // A name in another encoding is shown byte by byte, as messages must be UTF-8.
    const std::string name = escapeControlCharactersInUtf8(bytesShownInUtf8(use.name));
    remarks_->push_back(
        {use.line,
         use.column,
         true,
         "the substitution variable " + name + " is never defined: give it with --define " + name +
             "=VALUE, or with a line DEFINE " + name + " = VALUE in a script read before it",
         {}});
  }
}

void SourceLexer::skipBlanksAndComments() {
  while (at_ < text_.size()) {
    const char c = text_[at_];
    if (isBlank(c)) {
      ++at_;
    } else if (c == '-' && at_ + 1 < text_.size() && text_[at_ + 1] == '-') {
      const std::size_t end = text_.find('\n', at_);
      at_ = end == std::string_view::npos ? text_.size() : end;
    } else if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '*') {
      const std::size_t end = text_.find("*/", at_ + 2);
      at_ = end == std::string_view::npos ? text_.size() : end + 2;
    } else {
      return;
    }
  }
}

// Stops on the line break and not after it, so what takeRestOfLine returns has no '\n', though it
// may end in '\r'.
void SourceLexer::skipRestOfLine() {
  const std::size_t end = text_.find('\n', at_);
  at_ = end == std::string_view::npos ? text_.size() : end;
}

std::string_view SourceLexer::takeRestOfLine() {
  const std::size_t begin = at_;
  skipRestOfLine();
  return text_.substr(begin, at_ - begin);
}

// The place is the one that next noted last, so a token is made only after next has set it.
SourceToken SourceLexer::make(SourceToken::Kind kind, std::size_t begin, std::size_t end) const {
  return SourceToken{kind, text_.substr(begin, end - begin), tokenLine_, tokenColumn_};
}

// Spaces and tabs may stand before the slash and any blank after it, which lets a line ending in
// "\r\n" count. With a comment behind it the slash is not alone.
bool SourceLexer::slashAloneOnLine(std::size_t at) const {
  for (std::size_t i = at; i > textBegin_ && text_[i - 1] != '\n'; --i) {
    if (text_[i - 1] != ' ' && text_[i - 1] != '\t') {
      return false;
    }
  }
  for (std::size_t i = at + 1; i < text_.size() && text_[i] != '\n'; ++i) {
    if (!isBlank(text_[i])) {
      return false;
    }
  }
  return true;
}

// A string or quoted name: `close` ends it, doubled it stands for itself.
SourceToken SourceLexer::quoted(std::size_t begin, std::size_t bodyStart, char close) {
  std::size_t i = bodyStart;
  while (true) {
    const std::size_t end = text_.find(close, i);
    if (end == std::string_view::npos) {
      // The rest of the text goes into this token, so the following call finds the end.
      at_ = text_.size();
      return make(SourceToken::Kind::kUnterminated, begin, text_.size());
    }
    // Only the single quote can be doubled: 'it''s' is one string, whereas a double quote ends its
    // name at once.
    if (close == '\'' && end + 1 < text_.size() && text_[end + 1] == '\'') {
      i = end + 2;
      continue;
    }
    at_ = end + 1;
    // A quoted name is handed on without its quotes, a string with its quotes and any prefix.
    if (close == '"') {
      return substitutedLiteral(make(SourceToken::Kind::kQuotedName, bodyStart, end));
    }
    return substitutedLiteral(make(SourceToken::Kind::kString, begin, end + 1));
  }
}

// q'[...]': the text ends at the closing delimiter followed by a quote.
SourceToken SourceLexer::qQuoted(std::size_t begin, std::size_t delimiterAt) {
  const char close = closingDelimiter(text_[delimiterAt]);
  // A quote inside does not end the string unless the closing delimiter stands right before it:
  // q'[it's]' is one token.
  for (std::size_t i = delimiterAt + 1; i + 1 < text_.size(); ++i) {
    if (text_[i] == close && text_[i + 1] == '\'') {
      at_ = i + 2;
      return substitutedLiteral(make(SourceToken::Kind::kString, begin, i + 2));
    }
  }
  at_ = text_.size();
  return make(SourceToken::Kind::kUnterminated, begin, text_.size());
}

SourceToken SourceLexer::next() {
  skipBlanksAndComments();
  // Once no prefix is left and no expansion is open, this test is all that substitution costs a
  // token.
  if (prefixAt_ != std::string_view::npos || expansion_ != nullptr) [[unlikely]] {
    moveIntoOrOutOfExpansions();
  }
  // Inside an expansion the offset is led back to the script, so messages point at what the user
  // wrote.
  const LineAndColumn place =
      places_.placeOf(expansion_ != nullptr ? expansion_->scriptOffsetOf(at_, piece_) : at_);
  tokenLine_ = place.line;
  tokenColumn_ = place.column;
  const std::size_t begin = at_;
  if (at_ >= text_.size()) {
    return make(SourceToken::Kind::kEnd, begin, begin);
  }
  const char c = text_[at_];
  // Gives '\0' past the end, which matches none of the characters asked for, so looking ahead
  // needs no bounds test.
  auto charAt = [this](std::size_t i) { return i < text_.size() ? text_[i] : '\0'; };

  // Prefixed strings: N'..', Q'..', NQ'..'.
  if (upper(c) == 'Q' && charAt(at_ + 1) == '\'' && at_ + 2 < text_.size()) {
    return qQuoted(begin, at_ + 2);
  }
  if (upper(c) == 'N' && upper(charAt(at_ + 1)) == 'Q' && charAt(at_ + 2) == '\'' &&
      at_ + 3 < text_.size()) {
    return qQuoted(begin, at_ + 3);
  }
  if (upper(c) == 'N' && charAt(at_ + 1) == '\'') {
    at_ += 2;
    return quoted(begin, at_, '\'');
  }
  // Must follow the prefixed strings, as N and Q are letters too: tested earlier, q'[x]' would
  // fall apart into a word and a string.
  if (isLetter(c)) {
    std::size_t end = at_ + 1;
    while (end < text_.size() && isNameChar(text_[end])) {
      ++end;
    }
    at_ = end;
    return make(SourceToken::Kind::kWord, begin, end);
  }
  if (isDigit(c) || (c == '.' && isDigit(charAt(at_ + 1)))) {
    std::size_t end = at_;
    while (isDigit(charAt(end))) {
      ++end;
    }
    // "1..10" is a range, not "1." and ".10".
    if (charAt(end) == '.' && charAt(end + 1) != '.') {
      ++end;
      while (isDigit(charAt(end))) {
        ++end;
      }
    }
    // The E belongs to the number only if digits follow, with or without a sign: 2E-3 is one
    // token, but 2EX is 2 and the word EX.
    if (upper(charAt(end)) == 'E' &&
        (isDigit(charAt(end + 1)) ||
         ((charAt(end + 1) == '+' || charAt(end + 1) == '-') && isDigit(charAt(end + 2))))) {
      end += 2;
      while (isDigit(charAt(end))) {
        ++end;
      }
    }
    at_ = end;
    return make(SourceToken::Kind::kNumber, begin, end);
  }
  switch (c) {
    case '\'':
      ++at_;
      return quoted(begin, at_, '\'');
    case '"':
      ++at_;
      return quoted(begin, at_, '"');
    // '$' is a name character as well, so $$NAME is one token, just as $IF is.
    case '$': {
      std::size_t end = at_ + 1;
      while (end < text_.size() && isNameChar(text_[end])) {
        ++end;
      }
      at_ = end;
      return make(SourceToken::Kind::kDirective, begin, end);
    }
    case '/':
      if (slashAloneOnLine(at_)) {
        ++at_;
        return make(SourceToken::Kind::kSlashLine, begin, begin + 1);
      }
      // A slash with company on its line becomes an ordinary symbol below.
      break;
    default:
      break;
  }
  static constexpr std::string_view kPairs[] = {
      ":=", "=>", "..", "||", "<=", ">=", "<>", "!=", "**", "<<", ">>"};
  // Pairs are tried before single characters, or := would come out as two symbols.
  for (std::string_view pair : kPairs) {
    if (text_.substr(at_, 2) == pair) {
      at_ += 2;
      return make(SourceToken::Kind::kSymbol, begin, begin + 2);
    }
  }
  // Whatever is left becomes a symbol of one byte, so at_ moves on even for an unexpected
  // character and repeated calls reach the end.
  ++at_;
  return make(SourceToken::Kind::kSymbol, begin, begin + 1);
}

}  // namespace codewiz::source
