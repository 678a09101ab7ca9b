#include "source/TokenStream.h"

namespace codewiz {

namespace {

bool isDirective(const SourceToken& token, std::string_view upperName) {
  return token.kind == SourceToken::Kind::kDirective &&
         SourceToken{SourceToken::Kind::kWord, token.text.substr(1)}.is(upperName);
}

// $IF and $ERROR each end with their own $END.
bool opensLevel(const SourceToken& token) {
  return isDirective(token, "IF") || isDirective(token, "ERROR");
}

}  // namespace

const SourceToken& TokenStream::peek() {
  if (!peeked_) {
    peeked_ = fetch();
  }
  return *peeked_;
}

SourceToken TokenStream::next() {
  if (peeked_) {
    SourceToken token = *peeked_;
    peeked_.reset();
    return token;
  }
  return fetch();
}

void TokenStream::skipRestOfLine() {
  peeked_.reset();
  lexer_.skipRestOfLine();
}

SourceToken TokenStream::fetch() {
  while (true) {
    SourceToken token = lexer_.next();
    if (token.kind != SourceToken::Kind::kDirective) {
      return token;
    }
    if (isDirective(token, "IF")) {
      enterConditional();
    } else if (isDirective(token, "ELSIF") || isDirective(token, "ELSE")) {
      // The chosen branch ends here: the rest up to $END is not taken.
      skipToDirective({});
      if (openBranches_ > 0) {
        --openBranches_;
      }
    } else if (isDirective(token, "END")) {
      if (openBranches_ > 0) {
        --openBranches_;
      }
    } else if (isDirective(token, "ERROR")) {
      skipToDirective({});
    } else if (!isDirective(token, "THEN")) {
      return token;  // an inquiry directive such as $$PLSQL_UNIT, which is a value
    }
  }
}

void TokenStream::enterConditional() {
  // Look ahead, on a copy of the lexer, for an $ELSE of this $IF.
  SourceLexer ahead = lexer_;
  bool hasElse = false;
  std::size_t depth = 0;
  for (SourceToken token = ahead.next(); token.kind != SourceToken::Kind::kEnd;
       token = ahead.next()) {
    if (opensLevel(token)) {
      ++depth;
    } else if (isDirective(token, "END")) {
      if (depth == 0) {
        break;
      }
      --depth;
    } else if (depth == 0 && isDirective(token, "ELSE")) {
      hasElse = true;
      break;
    }
  }
  skipToDirective(hasElse ? "ELSE" : "THEN");
  ++openBranches_;
}

void TokenStream::skipToDirective(std::string_view target) {
  std::size_t depth = 0;
  for (SourceToken token = lexer_.next(); token.kind != SourceToken::Kind::kEnd;
       token = lexer_.next()) {
    if (opensLevel(token)) {
      ++depth;
    } else if (isDirective(token, "END")) {
      if (depth == 0) {
        return;
      }
      --depth;
    } else if (depth == 0 && !target.empty() && isDirective(token, target)) {
      return;
    }
  }
}

}  // namespace codewiz
