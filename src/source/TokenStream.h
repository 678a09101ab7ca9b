#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "source/CompileCondition.h"
#include "source/SourceLexer.h"

namespace codewiz::source {

// The tokens of a script as the parser reads them, with conditional
// compilation (`$IF ... $THEN ... $ELSIF ... $ELSE ... $END`) decided as the
// database decides it: the first branch whose condition is TRUE, else the
// $ELSE branch; a NULL condition is not taken, and one that names what is
// not known here is taken, with a warning. One token of lookahead.
class TokenStream {
 public:
  // `variables`: the script tool's substitution variables, which DEFINE
  // lines of the script change; none to substitute nothing.
  TokenStream(std::string_view text, const ConditionNames& names,
              SubstitutionVariables* variables = nullptr);
  TokenStream(const TokenStream&) = delete;
  TokenStream& operator=(const TokenStream&) = delete;
  // A text that stands in the script at that line and column.
  TokenStream(std::string_view text, const ConditionNames& names, std::size_t firstLine,
              std::size_t firstColumn)
      : lexer_(text, firstLine, firstColumn), names_(names) {}

  const SourceToken& peek();
  SourceToken next();

  // The rest of the line after the token last taken; nothing may be peeked.
  void skipRestOfLine();
  const char* scriptBeginOf(const char* at) const { return lexer_.scriptBeginOf(at); }
  const char* scriptEndOf(const char* at) const { return lexer_.scriptEndOf(at); }
  // How the script substitutes now, for reading a unit's text again.
  const SubstitutionState* substitution() const {
    return substitution_.variables != nullptr ? &substitution_ : nullptr;
  }
  // A line of the script tool's: DEFINE, UNDEFINE and SET change how the
  // lines after it are substituted.
  void takeToolCommand(const SourceToken& command);

  // The remarks of a unit that was read, which ends with the token last
  // taken: they are taken out.
  std::vector<SourceRemark> claimRemarks();
  // The first error at or before `at`, if any, left in place.
  const SourceRemark* firstErrorUpTo(const SourceToken& at) const;
  // Those of what was passed over before `at`.
  void dropRemarksBefore(const SourceToken& at);

 private:
  SourceToken fetch();
  // From an $IF: evaluates its conditions in turn and stops in front of the
  // branch that is taken, or after the $END when none is.
  void chooseBranch(SourceToken directive);
  // Takes tokens up to the next $ELSIF, $ELSE or $END of this level (only
  // $END when `toEnd`), and gives it; the end of the text when there is none.
  SourceToken skipBranch(bool toEnd);
  void readErrorDirective(const SourceToken& directive);
  void remark(const SourceToken& at, bool isError, std::string text,
              std::u16string awaitedPackage = {});

  std::vector<SourceRemark> remarks_;
  SubstitutionState substitution_;
  SourceLexer lexer_;
  ConditionNames names_;
  std::optional<SourceToken> peeked_;
  std::size_t branchesOpen_ = 0;  // $IF levels whose taken branch is being read
};

}  // namespace codewiz::source
