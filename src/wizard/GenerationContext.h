#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "describe/LoadIssue.h"

namespace codewiz {

class Database;

// The shared state of a generation request. One copy per thread: every
// converter on a thread shares it, and no other thread ever sees it.
struct GenerationContext {
  std::u16string outputText;
  std::u16string packageName;
  std::shared_ptr<Database> currentDatabase;
  // Set by InitForOneLoad: the next package loaded lets go of the database.
  bool releaseDatabaseOnceLoaded = false;
  bool isVB = false;        // typed declarations (either Visual Basic target)
  bool isVBClass = false;   // class module: the database object is a member
  bool isVBModule = false;  // standard module: the database object is a typed parameter
  // What writing the text passed over or changed: subprograms left out and
  // names written otherwise, for the front end's warnings.
  std::vector<LoadIssue> generationIssues;
};

// The calling thread's context, made with its initial values on first use and
// discarded, releasing its database reference, when the thread ends.
GenerationContext& Context();

void ClearOutput();

// Makes room for `length` more characters of output at once, when the memory
// is there; otherwise the text grows as it is written.
void ReserveOutput(std::size_t length);

// Where each thread keeps its context. By default a thread_local, and the
// context is discarded, releasing its database reference, when the thread
// ends. That thread-exit work keeps a DLL loaded for as long as any thread that
// used it lives; a server that must stay unloadable keeps the contexts in a
// slot of the platform's own instead, set before any thread uses one, and
// discards them itself: each thread's as it detaches, all as it unloads.
struct ThreadContextSlot {
  GenerationContext* (*get)();
  void (*set)(GenerationContext* context);
};
void KeepThreadContextsIn(ThreadContextSlot slot);
void DiscardThreadContext();
// After this no thread may use the context it had: for unloading.
void DiscardAllContexts();

// A piece written as a Visual Basic (and VBScript) string literal: between
// double quotes, each double quote inside doubled (visualBasicString).
struct StringLiteral {
  std::u16string_view text;
};

// A piece of generated text: a literal or string, a number written in decimal
// (no leading blank, a minus sign when negative), or a string literal.
template <typename T>
concept TextPiece = std::convertible_to<const T&, std::u16string_view> || std::integral<T> ||
    std::same_as<T, StringLiteral>;

// What a piece adds to the text: characters as they are, or as the content of
// a string literal.
struct PieceSegment {
  std::u16string_view text;
  bool literal = false;
};

// A piece as text: literals and strings as they are, numbers written into a
// small buffer of their own, which lives as long as the expression using it.
class PieceText {
 public:
  template <TextPiece Piece>
  explicit PieceText(const Piece& piece) {
    if constexpr (std::integral<Piece>) {
      const long long value = piece;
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
      segment_.text = std::u16string_view(start, static_cast<std::size_t>(end - start));
    } else if constexpr (std::same_as<Piece, StringLiteral>) {
      segment_ = {piece.text, true};
    } else if constexpr (std::is_array_v<Piece>) {
      // A literal of the code: its length is known without counting.
      segment_.text = std::u16string_view(piece, std::extent_v<Piece> - 1);
    } else {
      segment_.text = std::u16string_view(piece);
    }
  }
  PieceText(const PieceText&) = delete;
  PieceText& operator=(const PieceText&) = delete;
  PieceSegment segment() const { return segment_; }

 private:
  PieceSegment segment_;
  char16_t digits_[24];
};

// Appends the segments, growing the text at most once, geometrically.
void appendSegments(std::u16string& text, std::initializer_list<PieceSegment> segments);

template <TextPiece... Pieces>
void appendPieces(std::u16string& text, const Pieces&... pieces) {
  appendSegments(text, {PieceText(pieces).segment()...});
}

// Joins the pieces into one string: for the texts that are built before they
// are written (declarations, header lines).
template <TextPiece... Pieces>
std::u16string Concat(const Pieces&... pieces) {
  std::u16string text;
  appendPieces(text, pieces...);
  return text;
}

// Appends the segments and CR LF, growing the text at most once, geometrically.
void appendLine(std::u16string& text, std::initializer_list<PieceSegment> segments);

// Appends one line made of the pieces, exactly as given, straight into the
// output text, then carriage return and line feed: the emitters' line writer.
// The line is not trimmed or searched for line ends, and may be empty. No
// allocation but the text's own growth.
template <TextPiece... Pieces>
void OutputLine(const Pieces&... pieces) {
  std::u16string& text = Context().outputText;
  appendLine(text, {PieceText(pieces).segment()...});
}

}  // namespace codewiz
