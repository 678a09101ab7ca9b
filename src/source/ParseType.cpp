/*
 * Reads a type reference from the token stream into a TypeExpr: its place, the REF mark, the
 * dotted name, a %TYPE or %ROWTYPE attribute, and the size and scale. Built-in types of several
 * words become a single name part, while other names are gathered part by part. parseTypeArguments
 * reads the parentheses that may follow a name, and takes its numbers through wholeNumber.
 */
#include "source/SourceParser.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "source/ParserTokens.h"

namespace codewiz::source {

namespace {

using Kind = SourceToken::Kind;

}  // namespace

TypeExpr SourceParser::parseType() {
  TypeExpr type;
  type.place = placeOf(tokens_.peek());
  type.isRef = takeWord("REF");
  skipSubstitutedSchema();
  // Kept because parseName moves the stream on, and the tests below ask about the first word.
  // SourceToken::is matches plain words alone, so a quoted "LONG" does not begin LONG RAW.
  const SourceToken first = tokens_.peek();
  std::u16string name = parseName("a type");
  auto then = [this](std::string_view word) {
    if (!takeWord(word)) {
      fail(tokens_.peek(), std::string(word));
    }
  };
  if (first.is("LONG") && takeWord("RAW")) {
    name = u"LONG RAW";
  } else if (first.is("DOUBLE") && takeWord("PRECISION")) {
    name = u"DOUBLE PRECISION";
  } else if (first.is("TIMESTAMP")) {
    // The precision stands before WITH, as in TIMESTAMP(6) WITH TIME ZONE, so it is read here and
    // not with the sizes at the end.
    if (tokens_.peek().isSymbol("(")) {
      parseTypeArguments(type);
    }
    if (takeWord("WITH")) {
      name = takeWord("LOCAL") ? u"TIMESTAMP WITH LOCAL TIME ZONE" : u"TIMESTAMP WITH TIME ZONE";
      then("TIME");
      then("ZONE");
    }
    type.name = {name};
    return type;
  } else if (first.is("INTERVAL") && (tokens_.peek().is("YEAR") || tokens_.peek().is("DAY"))) {
    const bool year = tokens_.next().is("YEAR");
    // Takes the precisions of an interval, which must be read past but do not reach the result.
    TypeExpr ignored;
    if (tokens_.peek().isSymbol("(")) {
      parseTypeArguments(ignored);
    }
    then("TO");
    then(year ? "MONTH" : "SECOND");
    if (tokens_.peek().isSymbol("(")) {
      parseTypeArguments(ignored);
    }
    type.name = {year ? u"INTERVAL YEAR TO MONTH" : u"INTERVAL DAY TO SECOND"};
    return type;
  }
  type.name.push_back(std::move(name));
  while (takeSymbol(".")) {
    type.name.push_back(parseName("a name after '.'"));
  }
  if (takeSymbol("%")) {
    if (takeWord("TYPE")) {
      type.attribute = TypeExpr::Attribute::kType;
    } else if (takeWord("ROWTYPE")) {
      type.attribute = TypeExpr::Attribute::kRowType;
    } else {
      fail(tokens_.peek(), "TYPE or ROWTYPE after '%'");
    }
  }
  if (tokens_.peek().isSymbol("(")) {
    parseTypeArguments(type);
  }
  if (tokens_.peek().is("CHARACTER")) {
    tokens_.next();
    expectWord("SET", "after CHARACTER");
    parseName("a character set");
    if (takeSymbol("%")) {
      expectWord("CHARSET", "after '%'");
    }
  }
  return type;
}

// (n), (n CHAR), (n BYTE), (p, s), (*, s): the numbers it gives; anything
// else between the parentheses is passed over.
void SourceParser::parseTypeArguments(TypeExpr& type) {
  tokens_.next();  // (
  if (tokens_.peek().kind == Kind::kNumber) {
    type.size = wholeNumber(tokens_.next());
  } else {
    takeSymbol("*");
  }
  takeWord("CHAR") || takeWord("BYTE");
  if (takeSymbol(",")) {
    const bool negative = takeSymbol("-");
    if (tokens_.peek().kind == Kind::kNumber) {
      const std::int32_t scale = wholeNumber(tokens_.next());
      // The minus is a token of its own: (10, -2) gives size 10 and scale -2.
      type.scale = negative ? -scale : scale;
    }
  }
  Stretch rest(*this, {")", true, StretchEnd::Semicolon::kFault, "')' after the size of the type"});
  while (rest.next()) {
  }
}

std::int32_t SourceParser::wholeNumber(const SourceToken& token) {
  std::int64_t value = 0;
  for (char c : token.text) {
    if (c < '0' || c > '9') {
      fail(token, "a whole number");
    }
    // The cap applies at each digit, so the product stays far inside 64 bits: 99999999999 gives
    // 2147483647.
    value =
        std::min<std::int64_t>(value * 10 + (c - '0'), std::numeric_limits<std::int32_t>::max());
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace codewiz::source
