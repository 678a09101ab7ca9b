#pragma once

#include <cstddef>
#include <string_view>

namespace codewiz {

struct LineAndColumn {
  std::size_t line = 1;
  std::size_t column = 1;
};

// The lines and columns of byte offsets into UTF-8 text, as messages show
// them: LF ends a line (so CR LF does), and a column counts the characters
// (code points) before it on its line, a tab as one and each byte that is
// part of no well-formed sequence as one. A byte order mark that begins a
// file is not counted. Offsets asked in increasing order cost one look at
// each byte between them in all, as the readers ask; an earlier one is
// counted again from its line's start, or from the start of the text when it
// lies on an earlier line.
class LineIndex {
 public:
  // A text that stands in another from `start`, such as the statement of a
  // string literal or one description of a describe file: places are given
  // in the other. One that starts at 1:1 begins its file.
  explicit LineIndex(std::string_view text, LineAndColumn start = {});

  // An offset inside a character is given that character's column.
  LineAndColumn placeOf(std::size_t offset) {
    if (offset < asked_ || offset > text_.size() || offset - counted_ > kNear) [[unlikely]] {
      return placeFarOff(offset);
    }
    asked_ = offset;
    // Tokens stand a few bytes apart, mostly ASCII: one loop over those bytes.
    while (counted_ < offset) {
      const auto byte = static_cast<unsigned char>(text_[counted_]);
      if (byte >= 0x80) [[unlikely]] {
        countUpTo(offset);
        break;
      }
      ++counted_;
      if (byte == '\n') {
        newLine();
      } else {
        ++characters_;
      }
    }
    return placeOfCounted(offset);
  }

 private:
  static constexpr std::size_t kNear = 64;

  LineAndColumn placeFarOff(std::size_t offset);
  LineAndColumn placeOfCounted(std::size_t offset) const {
    const std::size_t shift = line_ == start_.line ? start_.column - 1 : 0;
    const std::size_t inside = counted_ > offset ? 1 : 0;  // the last character counted
    return {line_, characters_ + 1 - inside + shift};
  }
  void newLine() {
    lineStart_ = counted_;
    characters_ = 0;
    ++line_;
  }
  void restartAt(std::size_t offset);
  void countUpTo(std::size_t offset);

  std::string_view text_;
  LineAndColumn start_;
  std::size_t origin_ = 0;  // where counting starts: past a byte order mark
  std::size_t asked_ = 0;   // the offset asked last
  std::size_t line_ = 1;
  std::size_t lineStart_ = 0;   // of line_
  std::size_t counted_ = 0;     // up to here, where a character begins or the text ends
  std::size_t characters_ = 0;  // on line_ before counted_
};

}  // namespace codewiz
