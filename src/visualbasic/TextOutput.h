#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/LoadIssue.h"
#include "visualbasic/LongLines.h"

namespace codewiz {

// The three kinds of text that wrappers are written for.
enum class VisualBasicTarget {
  kClassModule,     // the database object is the class's member
  kStandardModule,  // the database object is each wrapper's typed parameter
  kScript,          // VBScript: nothing is typed
};

// What the emitters write for: the target and the package as the anonymous
// block calls it. It stays as it is while the wrappers are written, so that
// threads writing them share it.
struct GenerationTarget {
  VisualBasicTarget kind = VisualBasicTarget::kScript;
  std::u16string_view packageName;

  // Typed declarations: either Visual Basic target.
  bool isVB() const { return kind != VisualBasicTarget::kScript; }
  bool isVBClass() const { return kind == VisualBasicTarget::kClassModule; }
  bool isVBModule() const { return kind == VisualBasicTarget::kStandardModule; }
};

// A text in UTF-8 pieces, in order: kept, or handed to `writeOut` as each
// piece comes, when there is one.
struct Utf8Pieces {
  std::vector<std::string> kept;
  const std::function<void(std::string_view)>* writeOut = nullptr;

  void add(std::string&& piece) {
    if (piece.empty())
      return;
    if (writeOut != nullptr)
      (*writeOut)(piece);
    else
      kept.push_back(std::move(piece));
  }
};

// Where the emitters write: for a target, into a text and a list of findings
// (subprograms left out, names written otherwise). The thread's context is
// one; each task of a generation shared among threads has one of its own, and
// their texts and findings are joined in order afterwards. A task never writes
// into a context, not even its own thread's.
struct GenerationOutput {
  GenerationTarget target;
  std::u16string& text;
  std::vector<LoadIssue>& findings;
  // For one who writes the text out piece by piece, in UTF-8: a text written
  // in pieces goes here, behind `text`, in order, each piece converted on the
  // thread that wrote it, instead of being joined into `text`. Once `text` is
  // handed to them, each piece as soon as it and those before it are written.
  Utf8Pieces* laterUtf8Pieces = nullptr;
  // For one who asks: the placeholders for missing types in the wrappers
  // written, a finding each, in the order of the text.
  std::vector<LoadIssue>* placeholders = nullptr;
  // Set while a script wrapper with a failure path is written: each statement
  // that can fail is followed by a check that leaves its Do block on an error.
  bool checksEachStep = false;
};

// Makes room for `length` more characters in the text at once, when the
// memory is there; otherwise the text grows as it is written.
void ReserveOutput(std::u16string& text, std::size_t length);

// A piece written as a Visual Basic (and VBScript) string expression: runs of
// printable ASCII between double quotes, each double quote inside doubled, and
// each other character as ChrW(code), joined with " & "
// ("PR" & ChrW(220) & "FE"); the empty text is "".
struct StringLiteral {
  std::u16string_view text;
};

// The text as a Visual Basic (and VBScript) string literal: between double
// quotes, each double quote inside doubled. No literal can hold a control
// character (see holdsControlCharacter); the caller leaves such text out.
std::u16string visualBasicString(std::u16string_view text);

// A piece of generated text: a literal or string, a number written in decimal
// (no leading blank, a minus sign when negative), or a string literal.
template <typename T>
concept TextPiece = std::convertible_to<const T&, std::u16string_view> || std::integral<T> ||
    std::same_as<T, StringLiteral>;

// A number written in decimal into a small buffer of its own, which lives as
// long as the expression using it.
class Decimal {
 public:
  explicit Decimal(long long value) {
    char16_t* const end = digits_ + sizeof digits_ / sizeof digits_[0];
    char16_t* start = end;
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    do {
      *--start = static_cast<char16_t>(u'0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
      *--start = u'-';
    view_ = std::u16string_view(start, static_cast<std::size_t>(end - start));
  }
  Decimal(const Decimal&) = delete;
  Decimal& operator=(const Decimal&) = delete;
  std::u16string_view view() const { return view_; }

 private:
  std::u16string_view view_;
  char16_t digits_[24];
};

// How each kind of piece is measured and written. A literal of the code has
// its length in its type, so that the compiler copies it without counting; the
// writers return the end of what they wrote.
template <std::size_t N>
constexpr std::size_t pieceLength(const char16_t (&)[N]) {
  return N - 1;
}
inline std::size_t pieceLength(std::u16string_view text) {
  return text.size();
}
inline std::size_t pieceLength(const Decimal& number) {
  return number.view().size();
}
std::size_t pieceLength(StringLiteral literal);

template <std::size_t N>
char16_t* writePiece(char16_t* out, const char16_t (&text)[N]) {
  return std::copy_n(text, N - 1, out);
}
inline char16_t* writePiece(char16_t* out, std::u16string_view text) {
  return std::copy(text.begin(), text.end(), out);
}
inline char16_t* writePiece(char16_t* out, const Decimal& number) {
  return writePiece(out, number.view());
}
char16_t* writePiece(char16_t* out, StringLiteral literal);

// A piece as it is measured and written: numbers in decimal, all else as it is.
template <TextPiece Piece>
decltype(auto) asWritten(const Piece& piece) {
  if constexpr (std::integral<Piece>)
    return Decimal(piece);
  else
    return (piece);
}

// Appends the pieces in order, each freed once it is copied. The text grows
// once, to the exact length, and the system backs its new part with memory
// first, on several threads (populateForWriting): the copy then runs at the
// speed of memory, not of the page faults of one thread.
void appendJoined(std::u16string& text, std::vector<std::u16string>& pieces);

// Lengthens the text by `length` characters, growing it geometrically, and
// returns where they begin.
char16_t* extendText(std::u16string& text, std::size_t length);

template <typename... Written>
void appendWritten(std::u16string& text, const Written&... pieces) {
  char16_t* out = extendText(text, (std::size_t{0} + ... + pieceLength(pieces)));
  ((out = writePiece(out, pieces)), ...);
}

template <typename... Written>
void appendWrittenLine(std::u16string& text, const Written&... pieces) {
  char16_t* out = extendText(text, (std::size_t{2} + ... + pieceLength(pieces)));
  ((out = writePiece(out, pieces)), ...);
  out[0] = u'\r';
  out[1] = u'\n';
}

// Appends the pieces, growing the text at most once.
template <TextPiece... Pieces>
void appendPieces(std::u16string& text, const Pieces&... pieces) {
  appendWritten(text, asWritten(pieces)...);
}

// Joins the pieces into one string: for the texts that are built before they
// are written (declarations, header lines).
template <TextPiece... Pieces>
std::u16string Concat(const Pieces&... pieces) {
  std::u16string text;
  appendPieces(text, pieces...);
  return text;
}

// Appends one line made of the pieces, exactly as given, then carriage return
// and line feed: the emitters' line writer. The line is not trimmed or
// searched for line ends, and may be empty. No allocation but the text's own
// growth, at most once.
template <TextPiece... Pieces>
void appendLine(std::u16string& text, const Pieces&... pieces) {
  appendWrittenLine(text, asWritten(pieces)...);
}

// One line into the output's text, broken into lines that Visual Basic reads
// when it is longer (breakLongLine).
template <TextPiece... Pieces>
void OutputLine(GenerationOutput& out, const Pieces&... pieces) {
  const std::size_t start = out.text.size();
  appendLine(out.text, pieces...);
  if (out.text.size() - start > kMaxLineLength + 2)
    breakLongLine(out.text, start);
}

// In a script wrapper with a failure path, the check behind a statement that
// can fail, indented as the statement is (2 or 4 blanks); nothing otherwise.
inline void OutputStepCheck(GenerationOutput& out, bool inLoop = false) {
  if (out.checksEachStep)
    OutputLine(out, inLoop ? u"    " : u"  ", u"If Err.Number <> 0 Then Exit Do");
}

}  // namespace codewiz
