#include "source/TokenStream.h"

#include <vector>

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
      enterConditional(token);
    } else if (isDirective(token, "ELSIF") || isDirective(token, "ELSE")) {
      // The chosen branch ends here: the rest up to $END is not taken.
      skipToDirective({});
    } else if (isDirective(token, "ERROR")) {
      skipToDirective({});
    } else if (!isDirective(token, "END") && !isDirective(token, "THEN")) {
      return token;  // an inquiry directive such as $$PLSQL_UNIT, which is a value
    }
  }
}

void TokenStream::enterConditional(const SourceToken& directive) {
  if (!elseBranchesFound_) {
    findElseBranches(directive);
    elseBranchesFound_ = true;
  }
  skipToDirective(ifsWithElse_.contains(directive.text.data()) ? "ELSE" : "THEN");
}

void TokenStream::findElseBranches(const SourceToken& firstIf) {
  // The directives that are open, innermost last: an $IF by where it starts,
  // an $ERROR as none.
  std::vector<const char*> open{firstIf.text.data()};
  SourceLexer ahead = lexer_;
  for (SourceToken token = ahead.next(); token.kind != SourceToken::Kind::kEnd;
       token = ahead.next()) {
    if (opensLevel(token)) {
      open.push_back(isDirective(token, "IF") ? token.text.data() : nullptr);
    } else if (isDirective(token, "END")) {
      if (!open.empty()) {
        open.pop_back();
      }
    } else if (isDirective(token, "ELSE") && !open.empty() && open.back() != nullptr) {
      ifsWithElse_.insert(open.back());
    }
  }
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
