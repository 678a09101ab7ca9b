#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace codewiz {

// "[ 123/4000] PACKAGE" on one line of a terminal, rewritten in place as the
// work goes on and cleared at the end. Off, it writes nothing at all: where
// standard error is a file or a pipe, its readers want the messages only.
class ProgressLine {
 public:
  ProgressLine(std::ostream& out, bool on, std::size_t total);

  void show(std::size_t done, std::string_view item);
  // Before other text is written on the terminal; the next show() draws the
  // line again.
  void clear();

  // Whether standard error is a terminal.
  static bool standardErrorIsTerminal();

 private:
  std::ostream& out_;
  bool on_;
  std::size_t shownColumns_ = 0;  // of the line on the terminal; 0 when none is
  std::size_t total_;
  std::size_t width_;  // of the counts
};

}  // namespace codewiz
