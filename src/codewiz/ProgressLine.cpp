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

// Back to the line's start, and erase it.
constexpr std::string_view kEraseLine = "\r\x1b[K";

}  // namespace

ProgressLine::ProgressLine(std::ostream& out, bool on, std::size_t total)
    : out_(out), on_(on), total_(total), width_(std::to_string(total).size()) {}

void ProgressLine::show(std::size_t done, std::string_view item) {
  if (!on_)
    return;
  const std::string count = std::to_string(done);
  std::string line(kEraseLine);
  line.append("[").append(width_ - std::min(width_, count.size()), ' ').append(count);
  line.append("/").append(std::to_string(total_)).append("] ");
  if (item.size() > kMostItemBytes) {
    // Cut at the start of a UTF-8 sequence.
    std::size_t cut = kMostItemBytes;
    while (cut > 0 && (static_cast<unsigned char>(item[cut]) & 0xC0) == 0x80)
      --cut;
    line.append(item.substr(0, cut)).append("...");
  } else {
    line.append(item);
  }
  out_ << line << std::flush;
  shown_ = true;
}

void ProgressLine::clear() {
  if (!shown_)
    return;
  out_ << kEraseLine << std::flush;
  shown_ = false;
}

bool ProgressLine::standardErrorIsTerminal() {
#ifdef _WIN32
  return _isatty(2) != 0;
#else
  return ::isatty(2) == 1;
#endif
}

}  // namespace codewiz
