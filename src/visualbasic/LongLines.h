#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "common/Status.h"

namespace codewiz {

// The Visual Basic editor and compiler read at most this many characters a
// line, and at most this many line continuations (" _") a statement.
inline constexpr std::size_t kMaxLineLength = 1023;
inline constexpr std::size_t kMaxContinuations = 24;

// A statement that does not fit, even broken into as many lines as Visual
// Basic reads.
class LineTooLong : public Failure {
 public:
  explicit LineTooLong(std::size_t length);
};

// Breaks the last line of `text`, from `lineStart` to its CR LF, into lines
// that Visual Basic reads, joined with " _": after a blank between two words
// or symbols, or inside a string literal, which is closed there and joined
// with the rest (" & _"), as late on each line as it fits. Each
// further line is indented four blanks more than the first. Throws
// LineTooLong when the statement needs more continuations than Visual Basic
// allows; the text is left as it was then.
void breakLongLine(std::u16string& text, std::size_t lineStart);

// Appends `comment` ("' ...", made of `parts` joined with "; ") to the end of
// the last line of `text`, before its CR LF, when the line still fits then;
// otherwise each part goes on a comment line of its own behind it.
void appendLineComment(std::u16string& text, std::span<const std::u16string> parts);

}  // namespace codewiz
