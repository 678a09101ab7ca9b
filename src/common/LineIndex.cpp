/*
 * Answers offsets that the inline path hands over, counting on from the last place or starting
 * again when the offset lies before it.
 */
#include "common/LineIndex.h"

#include <algorithm>
#include <cstring>

#include "common/Text.h"

namespace codewiz {

LineIndex::LineIndex(std::string_view text, LineAndColumn start)
    : text_(text), start_(start), line_(start.line) {
  if (start.line == 1 && start.column == 1 && text_.starts_with(kUtf8ByteOrderMark)) {
    // Offsets 0 to 2 are then below asked_ and reach placeFarOff, which clamps them to 3 and
    // answers 1:1.
    origin_ = asked_ = lineStart_ = counted_ = kUtf8ByteOrderMark.size();
  }
}

LineAndColumn LineIndex::placeFarOff(std::size_t offset) {
  offset = std::clamp(offset, origin_, text_.size());
  if (offset < asked_) {
    restartAt(offset);
  }
  asked_ = offset;
  if (offset > counted_) {
    countUpTo(offset);
  }
  return placeOfCounted(offset);
}

void LineIndex::restartAt(std::size_t offset) {
  if (offset < lineStart_) {
    line_ = start_.line;
    lineStart_ = origin_;
  }
  counted_ = lineStart_;
  characters_ = 0;
}

// Lines are found a word at a time; only the characters of the last line are
// counted.
void LineIndex::countUpTo(std::size_t offset) {
  const char* const begin = text_.data();
  while (const void* newline = std::memchr(begin + counted_, '\n', offset - counted_)) {
    counted_ = static_cast<std::size_t>(static_cast<const char*>(newline) - begin) + 1;
    newLine();
    if (counted_ >= offset) {
      return;
    }
  }
  characters_ += countUtf8Characters(text_, counted_, offset);
}

}  // namespace codewiz
