#pragma once

#include <cstddef>
#include <string_view>

namespace codewiz {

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

// Splits Pelgra script text into tokens, passing over blanks and comments
// (`--` to the end of the line, `/* */`). A UTF-8 byte order mark at the start
// is passed over; CR LF and LF both end lines. Bytes that are no ASCII are
// taken as letters of names. Copying a lexer is cheap: it is its position.
class SourceLexer {
 public:
  explicit SourceLexer(std::string_view text);
  // A text that stands in another at that line and column, such as the
  // statement of a string literal: places are given in the other.
  SourceLexer(std::string_view text, std::size_t firstLine, std::size_t firstColumn);

  SourceToken next();

  // Passes over the rest of the current line: for the script tool's own
  // commands (PROMPT, SET, @file, ...), whose text is no Pelgra.
  void skipRestOfLine();

 private:
  void skipBlanksAndComments();
  SourceToken make(SourceToken::Kind kind, std::size_t begin, std::size_t end) const;
  SourceToken quoted(std::size_t begin, std::size_t bodyStart, char close);
  SourceToken qQuoted(std::size_t begin, std::size_t delimiterAt);
  bool slashAloneOnLine(std::size_t at) const;
  void advanceTo(std::size_t offset);

  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t line_ = 1;
  std::size_t lineStart_ = 0;
  std::size_t firstLine_ = 1;
  std::size_t firstLineShift_ = 0;  // columns before the text on its first line
  // Where the token being made starts.
  std::size_t tokenLine_ = 1;
  std::size_t tokenColumn_ = 1;
};

}  // namespace codewiz
