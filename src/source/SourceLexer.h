#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "common/LineIndex.h"
#include "source/Substitution.h"

namespace codewiz::source {

struct SourceToken {
  enum class Kind {
    kWord,          // an unquoted identifier or keyword, in any letter case
    kQuotedName,    // "Mixed Case": text holds it without the quotes
    kString,        // 'text', N'text', q'[text]': text holds all of it, quotes included
    kNumber,        // 12, 1.5, 2e10
    kDirective,     // $IF, $THEN, $ELSE, $ELSIF, $END, $ERROR, $$NAME
    kSymbol,        // := => .. || and every other single character
    kSlashLine,     // a line that holds only "/": the end of a unit in scripts
    kUnterminated,  // a string or quoted name that the text ends inside
    kEnd,
  };

  Kind kind = Kind::kEnd;
  std::string_view text;
  std::size_t line = 1;
  std::size_t column = 1;

  // A word equal to `upperKeyword` in any letter case.
  bool is(std::string_view upperKeyword) const;
  bool isSymbol(std::string_view symbol) const { return kind == Kind::kSymbol && text == symbol; }
  // For messages: "end of input", "\"PACKAGE\"", "';'".
  std::string describe() const;
};

// What reading met on the way that counts only where a unit that is read
// holds it (the parser claims them unit by unit): a condition of conditional
// compilation that could not be evaluated (a warning), one that the database
// refuses, an $ERROR in a branch that is taken, a substitution variable that
// nothing defines (errors).
struct SourceRemark {
  std::size_t line = 1;
  std::size_t column = 1;
  bool isError = false;
  std::string text;
  std::u16string awaitedPackage;  // a warning's package that no input held yet
};

// Splits Pelgra script text into tokens, passing over blanks and comments
// (`--` to the end of the line, `/* */`). A UTF-8 byte order mark at the start
// is passed over; CR LF and LF both end lines, and columns count characters.
// Bytes that are no ASCII are taken as letters of names. With a
// substitution, the script tool's variables are replaced first, a line at a
// time where one stands; tokens keep the places of the script.
class SourceLexer {
 public:
  explicit SourceLexer(std::string_view text, const SubstitutionState* substitution = nullptr,
                       std::vector<SourceRemark>* remarks = nullptr);
  // A text that stands in another at that line and column, such as the
  // statement of a string literal: places are given in the other.
  SourceLexer(std::string_view text, std::size_t firstLine, std::size_t firstColumn);

  SourceToken next();

  // Passes over the rest of the current line: for the script tool's own
  // commands (PROMPT, SET, @file, ...), whose text is no Pelgra.
  void skipRestOfLine();
  // The same, giving that text, its variables replaced.
  std::string_view takeRestOfLine();
  // Where a token's text stands in the script: itself, or for a token of a
  // line whose variables were replaced, where that line begins or ends.
  const char* scriptBeginOf(const char* at) const;
  const char* scriptEndOf(const char* at) const;
  std::string_view scriptText() const { return expansion_ != nullptr ? script_ : text_; }
  // After SET DEFINE: what begins a variable may have changed.
  void substitutionChanged() {
    prefixAt_ = substitution_ != nullptr && substitution_->on ? kUnknown : std::string_view::npos;
  }

 private:
  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1) - 1;

  std::size_t nextPrefixFrom(std::size_t from);
  bool variableOnThisLine();
  void moveIntoOrOutOfExpansions();
  void enterExpansion();
  void leaveExpansion();
  SourceToken substitutedLiteral(SourceToken token);
  void report(const std::vector<UndefinedVariable>& undefined);

  void skipBlanksAndComments();
  SourceToken make(SourceToken::Kind kind, std::size_t begin, std::size_t end) const;
  SourceToken quoted(std::size_t begin, std::size_t bodyStart, char close);
  SourceToken qQuoted(std::size_t begin, std::size_t delimiterAt);
  bool slashAloneOnLine(std::size_t at) const;

  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t textBegin_ = 0;  // of text_'s first line: past a byte order mark
  // Of the script, which every token's place is found in, an expansion's
  // through its pieces: asked in increasing order, as tokens come.
  LineIndex places_;

  const SubstitutionState* substitution_ = nullptr;
  std::vector<SourceRemark>* remarks_ = nullptr;
  // The lines whose variables were replaced, which tokens may point into.
  std::deque<ExpandedText> expansions_;
  const ExpandedText* expansion_ = nullptr;  // being read instead of the script
  std::size_t piece_ = 0;                    // of expansion_, for scriptOffsetOf
  std::string_view script_;                  // the script, while an expansion is read
  std::size_t scriptBegin_ = 0;
  std::size_t scriptAt_ = 0;
  // The next prefix and line end at or after at_ in the script, when known.
  std::size_t prefixAt_ = kUnknown;
  std::size_t lineEndAt_ = kUnknown;
  // Where the token being made starts.
  std::size_t tokenLine_ = 1;
  std::size_t tokenColumn_ = 1;
};

}  // namespace codewiz::source
