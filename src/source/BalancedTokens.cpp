#include "source/SourceParser.h"

#include <algorithm>

#include "source/ParserTokens.h"

namespace codewiz::source {

std::optional<SourceToken> SourceParser::Stretch::next() {
  const SourceToken& token = parser_.tokens_.peek();
  if (endsUnit(token) || faultAt(token)) {
    parser_.fail(token, std::string(end_.expected));
  }
  if (ends(token)) {
    if (end_.taken) {
      parser_.tokens_.next();
    }
    return std::nullopt;
  }
  if (token.isSymbol("(")) {
    ++depth_;
  } else if (token.isSymbol(")") && depth_ > 0) {
    --depth_;
  }
  return parser_.tokens_.next();
}

bool SourceParser::Stretch::ends(const SourceToken& token) const {
  return depth_ == 0 && token.kind == SourceToken::Kind::kSymbol && token.text.size() == 1 &&
         end_.symbols.find(token.text.front()) != std::string_view::npos;
}

bool SourceParser::Stretch::faultAt(const SourceToken& token) const {
  if (!token.isSymbol(";") || ends(token)) {
    return false;
  }
  switch (end_.semicolon) {
    case StretchEnd::Semicolon::kFault:
      return true;
    case StretchEnd::Semicolon::kFaultOutsideParentheses:
      return depth_ == 0;
    case StretchEnd::Semicolon::kPassedOver:
      return false;
  }
  return false;
}

// Up to `symbol` outside parentheses, which is taken too; no ';' stands in
// the way of another symbol.
void SourceParser::skipPast(std::string_view symbol) {
  const std::string expected = "'" + std::string(symbol) + "'";
  const auto semicolon =
      symbol == ";" ? StretchEnd::Semicolon::kPassedOver : StretchEnd::Semicolon::kFault;
  for (Stretch stretch(*this, {symbol, true, semicolon, expected}); stretch.next();) {
  }
}

// The tokens up to `symbol` outside parentheses, which is taken too.
std::vector<SourceToken> SourceParser::takeUpTo(std::string_view symbol) {
  const std::string expected = "'" + std::string(symbol) + "'";
  std::vector<SourceToken> taken;
  Stretch stretch(*this, {symbol, true, StretchEnd::Semicolon::kPassedOver, expected});
  while (std::optional<SourceToken> token = stretch.next()) {
    taken.push_back(*token);
  }
  return taken;
}

SourceParser::Stretch SourceParser::listItem() {
  return Stretch(*this,
                 {",)", false, StretchEnd::Semicolon::kFaultOutsideParentheses, "',' or ')'"});
}

void SourceParser::skipItem() {
  for (Stretch item = listItem(); item.next();) {
  }
}

// A parenthesized group, taken whole. No clause in parentheses holds a ';':
// one ends the declaration.
void SourceParser::skipParenthesized() {
  tokens_.next();  // (
  skipPast(")");
}

bool SourceParser::skipClausesUpTo(std::initializer_list<std::string_view> words) {
  while (true) {
    const SourceToken& token = tokens_.peek();
    if (std::any_of(words.begin(), words.end(),
                    [&](std::string_view word) { return token.is(word); })) {
      return true;
    }
    if (endsUnit(token) || token.isSymbol(";")) {
      return false;
    }
    if (token.isSymbol("(")) {
      skipParenthesized();
    } else {
      tokens_.next();
    }
  }
}

// A default value: up to the ',' or ')' or ';' that follows it outside
// parentheses, which it leaves.
void SourceParser::skipExpression() {
  Stretch value(*this, {",);", false, StretchEnd::Semicolon::kPassedOver,
                        "',' or ')' after a default value"});
  while (value.next()) {
  }
}

}  // namespace codewiz::source
