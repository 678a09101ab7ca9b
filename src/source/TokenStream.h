#pragma once

#include <optional>
#include <string_view>
#include <unordered_set>

#include "source/SourceLexer.h"

namespace codewiz {

// The tokens of a script as the parser reads them: conditional compilation
// (`$IF ... $THEN ... $ELSIF ... $ELSE ... $END`) already decided, with no
// condition evaluated: the `$ELSE` branch when there is one, else the first;
// `$ERROR ... $END` is passed over. One token of lookahead.
class TokenStream {
 public:
  explicit TokenStream(std::string_view text) : lexer_(text) {}

  const SourceToken& peek();
  SourceToken next();

  // The rest of the line after the token last taken; nothing may be peeked.
  void skipRestOfLine();

 private:
  SourceToken fetch();
  void enterConditional(const SourceToken& directive);
  // Takes tokens up to and including the directive `target` (or $END when
  // `target` is empty) that stands at the same level of nesting.
  void skipToDirective(std::string_view target);

  // Notes, in one pass from the first $IF to the end of the text, which $IF
  // has an $ELSE of its own: looking ahead from each $IF would cost the
  // square of the text's length when they nest.
  void findElseBranches(const SourceToken& firstIf);

  SourceLexer lexer_;
  std::optional<SourceToken> peeked_;
  bool elseBranchesFound_ = false;
  std::unordered_set<const char*> ifsWithElse_;  // where each such $IF starts in the text
};

}  // namespace codewiz
