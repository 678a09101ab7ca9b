#include "source/SourceParser.h"

#include <algorithm>
#include <utility>

#include "common/Text.h"

namespace codewiz::source {

namespace {

using Kind = SourceToken::Kind;

std::u16string asciiUpper(std::string_view text) {
  std::u16string name(text.size(), u' ');
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    name[i] = static_cast<char16_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  return name;
}

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

// CREATE, a reserved word, names nothing: where it stands, the unit before
// it has ended too early.
bool SourceParser::isName(const SourceToken& token) const {
  return (token.kind == Kind::kWord && !token.is("CREATE")) || token.kind == Kind::kQuotedName;
}

std::u16string SourceParser::nameOf(const SourceToken& token) {
  if (token.kind == Kind::kWord && isAscii(token.text)) {
    return asciiUpper(token.text);
  }
  std::optional<std::u16string> name = utf8ToUtf16(token.text);
  if (!name) {
    fail(token, "a name in UTF-8 (this one holds bytes that are not)");
  }
  return token.kind == Kind::kWord ? upperCase(*name) : std::move(*name);
}

std::u16string SourceParser::parseName(std::string_view what) {
  const SourceToken& token = tokens_.peek();
  if (!isName(token)) {
    fail(token, std::string(what));
  }
  return nameOf(tokens_.next());
}

// [schema.]name: the name without its schema, which is noted as one.
std::u16string SourceParser::parseObjectName() {
  skipSubstitutedSchema();
  std::u16string name = parseName("a name");
  while (takeSymbol(".")) {
    tree_.schemas.insert(std::move(name));
    name = parseName("a name after '.'");
  }
  return name;
}

// The script tool's substitution variable for a schema, "&owner.." or
// "&&owner..": the schema the name is in, which names do not depend on.
void SourceParser::skipSubstitutedSchema() {
  while (tokens_.peek().isSymbol("&")) {
    tokens_.next();
    takeSymbol("&");
    parseName("the name of a substitution variable");
    expectSymbol("..", "after the substitution variable of a schema");
  }
}

bool SourceParser::takeWord(std::string_view keyword) {
  if (!tokens_.peek().is(keyword)) {
    return false;
  }
  tokens_.next();
  return true;
}

bool SourceParser::takeSymbol(std::string_view symbol) {
  if (!tokens_.peek().isSymbol(symbol)) {
    return false;
  }
  tokens_.next();
  return true;
}

void SourceParser::expectWord(std::string_view keyword, std::string_view context) {
  if (!takeWord(keyword)) {
    fail(tokens_.peek(), std::string(keyword) + " " + std::string(context));
  }
}

void SourceParser::expectSymbol(std::string_view symbol, std::string_view context) {
  if (!takeSymbol(symbol)) {
    fail(tokens_.peek(), "'" + std::string(symbol) + "' " + std::string(context));
  }
}

bool SourceParser::takeNotNull() {
  if (!takeWord("NOT")) {
    return false;
  }
  expectWord("NULL", "after NOT");
  return true;
}

bool SourceParser::takeVarray() {
  if (takeWord("VARRAY")) {
    return true;
  }
  if (!takeWord("VARYING")) {
    return false;
  }
  expectWord("ARRAY", "after VARYING");
  return true;
}

// After an item of a parenthesized list: true at its ')', false at the ','
// before the next item.
bool SourceParser::takeEndOfList(std::string_view where, const std::u16string& name) {
  if (takeSymbol(")")) {
    return true;
  }
  if (!takeSymbol(",")) {
    fail(tokens_.peek(), "',' or ')' " + std::string(where) + " " + utf16ToUtf8(name));
  }
  return false;
}

// [{:= | DEFAULT} expression] after a parameter or a field.
void SourceParser::skipDefaultValue() {
  if (takeSymbol(":=") || takeWord("DEFAULT")) {
    skipExpression();
  }
}

SourcePlace SourceParser::placeOf(const SourceToken& token) const {
  return sourcePlace(file_, token.line, token.column);
}

}  // namespace codewiz::source
