#pragma once

#include <optional>
#include <string_view>
#include <vector>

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
  void enterConditional();
  // Takes tokens up to and including the directive `target` (or $END when
  // `target` is empty) that stands at the same level of nesting.
  void skipToDirective(std::string_view target);

  SourceLexer lexer_;
  std::optional<SourceToken> peeked_;
  // One entry for each $IF whose chosen branch is being read.
  std::size_t openBranches_ = 0;
};

}  // namespace codewiz
