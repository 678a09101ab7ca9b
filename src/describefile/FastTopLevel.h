#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/LineIndex.h"
#include "describefile/DescribeFileStore.h"

// What the fast reader's walk over a describe file's text stands on: its way
// of giving up, the places of byte offsets, and the file's top level.
namespace codewiz::describe_file::fast {

// Bytes that must follow a text in memory, readable: the scans of a text read
// whole blocks past its end, and the parser reads padding of its own.
inline constexpr std::size_t kTextPadding = 64;

// Thrown to give up on the file.
struct Doubt {};

[[noreturn]] inline void doubt() {
  throw Doubt{};
}

// The places of byte offsets into `text`, which begins at `start` of its
// file; asked in increasing order.
class Lines {
 public:
  explicit Lines(std::string_view text, SourcePlace start = {})
      : index_(text, LineAndColumn{start.line, start.column}) {}

  SourcePlace placeAt(std::uint32_t source, std::size_t offset) {
    const LineAndColumn place = index_.placeOf(offset);
    return sourcePlace(source, place.line, place.column);
  }

 private:
  LineIndex index_;
};

// The top level of a describe file, {"objects": {NAME: DESCRIPTION, ...}},
// walked here so that the parser indexes one stored object's description at
// a time, not the whole file: its index takes about as much as the text it
// covers. Only the extent of each description is found here; the parser
// checks each one whole, and whatever is not plainly of the form is a doubt.
class TopLevel {
 public:
  TopLevel(std::string_view text, std::size_t from)
      : at_(text.data() + from), end_(text.data() + text.size()) {}

  bool take(char expected) {
    skipBlanks();
    if (at_ != end_ && *at_ == expected) {
      ++at_;
      return true;
    }
    return false;
  }

  void expect(char expected) {
    if (!take(expected)) {
      doubt();
    }
  }

  bool atEnd() {
    skipBlanks();
    return at_ == end_;
  }

  // A string with its quotes.
  std::string_view quoted() {
    skipBlanks();
    if (at_ == end_ || *at_ != '"') {
      doubt();
    }
    const char* const begin = at_++;
    skipString();
    return {begin, static_cast<std::size_t>(at_ - begin)};
  }

  // A value in braces, to its closing brace. Brackets of either kind are
  // counted alike: where they do not pair, the parser finds the fault.
  std::string_view braces();

 private:
  // Past the closing quote of a string whose opening quote is behind.
  void skipString() {
    while (at_ != end_) {
      const char next = *at_++;
      if (next == '"') {
        return;
      }
      if (next == '\\' && at_ != end_) {
        ++at_;
      }
    }
    doubt();
  }

  void skipBlanks() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) {
      ++at_;
    }
  }

  const char* at_;
  const char* end_;
};

}  // namespace codewiz::describe_file::fast
