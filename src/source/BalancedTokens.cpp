#include "source/SourceParser.h"

#include "source/ParserTokens.h"

namespace codewiz::source {

void SourceParser::skipPast(std::string_view symbol) {
  std::size_t depth = 0;
  while (true) {
    const SourceToken& token = tokens_.peek();
    if (endsUnit(token) || (symbol != ";" && token.isSymbol(";"))) {
      fail(token, "'" + std::string(symbol) + "'");
    }
    const SourceToken taken = tokens_.next();
    if (depth == 0 && taken.isSymbol(symbol)) {
      return;
    }
    if (taken.isSymbol("(")) {
      ++depth;
    } else if (taken.isSymbol(")") && depth > 0) {
      --depth;
    }
  }
}

// The tokens up to `symbol` outside parentheses, which is taken too.
std::vector<SourceToken> SourceParser::takeUpTo(std::string_view symbol) {
  std::vector<SourceToken> taken;
  std::size_t depth = 0;
  while (true) {
    const SourceToken& token = tokens_.peek();
    if (endsUnit(token)) {
      fail(token, "'" + std::string(symbol) + "'");
    }
    SourceToken next = tokens_.next();
    if (depth == 0 && next.isSymbol(symbol)) {
      return taken;
    }
    if (next.isSymbol("(")) {
      ++depth;
    } else if (next.isSymbol(")") && depth > 0) {
      --depth;
    }
    taken.push_back(next);
  }
}

// Up to the next ',' or ')' of the list it stands in, which it leaves.
void SourceParser::skipItem() {
  std::size_t depth = 0;
  while (true) {
    const SourceToken& token = tokens_.peek();
    if (endsUnit(token) || (depth == 0 && token.isSymbol(";"))) {
      fail(token, "',' or ')'");
    }
    if (depth == 0 && (token.isSymbol(",") || token.isSymbol(")"))) {
      return;
    }
    if (token.isSymbol("(")) {
      ++depth;
    } else if (token.isSymbol(")")) {
      --depth;
    }
    tokens_.next();
  }
}

// A parenthesized group, taken whole.
void SourceParser::skipParenthesized() {
  tokens_.next();  // (
  std::size_t depth = 1;
  while (depth > 0) {
    // No clause in parentheses holds a ';': one ends the declaration.
    if (endsUnit(tokens_.peek()) || tokens_.peek().isSymbol(";")) {
      fail(tokens_.peek(), "')'");
    }
    const SourceToken token = tokens_.next();
    if (token.isSymbol("(")) {
      ++depth;
    } else if (token.isSymbol(")")) {
      --depth;
    }
  }
}

// A default value: up to the ',' or ')' or ';' that follows it outside
// parentheses, which it leaves.
void SourceParser::skipExpression() {
  std::size_t depth = 0;
  while (true) {
    const SourceToken& token = tokens_.peek();
    if (endsUnit(token)) {
      fail(token, "',' or ')' after a default value");
    }
    if (depth == 0 && (token.isSymbol(",") || token.isSymbol(")") || token.isSymbol(";"))) {
      return;
    }
    if (token.isSymbol("(")) {
      ++depth;
    } else if (token.isSymbol(")")) {
      --depth;
    }
    tokens_.next();
  }
}

}  // namespace codewiz::source
