#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "source/CompileCondition.h"
#include "source/SourceLexer.h"

namespace codewiz {

// What conditional compilation met on the way: a condition that could not
// be evaluated (a warning), or one that the database refuses and an $ERROR
// in a branch that is taken (errors). They count only where a unit that is
// read holds them, so the parser claims them unit by unit.
struct SourceRemark {
  std::size_t line = 1;
  std::size_t column = 1;
  bool isError = false;
  std::string text;
  std::u16string awaitedPackage;  // a warning's package that no input held yet
};

// The tokens of a script as the parser reads them, with conditional
// compilation (`$IF ... $THEN ... $ELSIF ... $ELSE ... $END`) decided as the
// database decides it: the first branch whose condition is TRUE, else the
// $ELSE branch; a NULL condition is not taken, and one that names what is
// not known here is taken, with a warning. One token of lookahead.
class TokenStream {
 public:
  TokenStream(std::string_view text, const ConditionNames& names) : lexer_(text), names_(names) {}
  // A text that stands in the script at that line and column.
  TokenStream(std::string_view text, const ConditionNames& names, std::size_t firstLine,
              std::size_t firstColumn)
      : lexer_(text, firstLine, firstColumn), names_(names) {}

  const SourceToken& peek();
  SourceToken next();

  // The rest of the line after the token last taken; nothing may be peeked.
  void skipRestOfLine();

  const std::vector<SourceRemark>& remarks() const { return remarks_; }
  void clearRemarks() { remarks_.clear(); }

  // A digest of the tokens taken from now (a token peeked but not yet taken
  // counts) up to takeFingerprint(): the same for two units that differ only
  // in blanks, comments, the letter case of words and a last ';'.
  void startFingerprint();
  std::uint64_t takeFingerprint();

 private:
  SourceToken fetch();
  void addToFingerprint(const SourceToken& token);
  void mix(std::uint64_t value);
  // From an $IF: evaluates its conditions in turn and stops in front of the
  // branch that is taken, or after the $END when none is.
  void chooseBranch(SourceToken directive);
  // Takes tokens up to the next $ELSIF, $ELSE or $END of this level (only
  // $END when `toEnd`), and gives it; the end of the text when there is none.
  SourceToken skipBranch(bool toEnd);
  void readErrorDirective(const SourceToken& directive);
  void remark(const SourceToken& at, bool isError, std::string text,
              std::u16string awaitedPackage = {});

  SourceLexer lexer_;
  ConditionNames names_;
  std::optional<SourceToken> peeked_;
  std::size_t branchesOpen_ = 0;  // $IF levels whose taken branch is being read
  std::vector<SourceRemark> remarks_;
  bool fingerprinting_ = false;
  bool semicolonPending_ = false;  // taken last, not yet in the digest
  std::uint64_t fingerprint_ = 0;
};

}  // namespace codewiz
