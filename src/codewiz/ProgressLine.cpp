#include "codewiz/ProgressLine.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <ostream>

namespace codewiz {

namespace {

// Longer lines would wrap on a narrow terminal, and a wrapped line cannot be
// rewritten in place.
constexpr std::size_t kMostItemBytes = 60;

// The columns that UTF-8 text takes, a character each.
std::size_t charactersIn(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  }));
}

}  // namespace

ProgressLine::ProgressLine(std::ostream& out, bool on, std::size_t total)
    : out_(out), on_(on), total_(total), width_(std::to_string(total).size()) {}

// Back to the line's start, the new text, and blanks over what is left of
// the old one: plain characters that every terminal and console takes.
void ProgressLine::show(std::size_t done, std::string_view item) {
  if (!on_)
    return;
  const std::string count = std::to_string(done);
  std::string line("\r");
  line.append("[").append(width_ - std::min(width_, count.size()), ' ').append(count);
  line.append("/").append(std::to_string(total_)).append("] ");
  std::size_t columns = line.size() - 1;
  if (item.size() > kMostItemBytes) {
    // Cut at the start of a UTF-8 sequence.
    std::size_t cut = kMostItemBytes;
    while (cut > 0 && (static_cast<unsigned char>(item[cut]) & 0xC0) == 0x80)
      --cut;
    item = item.substr(0, cut);
    line.append(item).append("...");
    columns += 3;
  } else {
    line.append(item);
  }
  columns += charactersIn(item);
  if (columns < shownColumns_)
    line.append(shownColumns_ - columns, ' ');
  out_ << line << std::flush;
  shownColumns_ = columns;
}

void ProgressLine::clear() {
  if (shownColumns_ == 0)
    return;
  out_ << '\r' << std::string(shownColumns_, ' ') << '\r' << std::flush;
  shownColumns_ = 0;
}

bool ProgressLine::standardErrorIsTerminal() {
#ifdef _WIN32
  return _isatty(2) != 0;
#else
  return ::isatty(2) == 1;
#endif
}

}  // namespace codewiz
