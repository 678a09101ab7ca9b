#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>

#include "common/SystemBlock.h"
#include "describefile/FastFileReader.h"

namespace codewiz::describe_file {

// The text of a file followed by the padding that the fast reader needs, in
// memory of the system's: a reading's text goes back to it as soon as the
// reading is freed.
class PaddedText {
 public:
  PaddedText() = default;
  explicit PaddedText(std::string_view text) {
    resize(text.size());
    std::copy(text.begin(), text.end(), data());
  }

  std::string_view text() const { return {bytes_.data(), size_}; }
  char* data() { return bytes_.data(); }
  std::size_t size() const { return size_; }
  // Keeps the bytes below `size`; those above it are not set.
  void resize(std::size_t size) {
    const std::size_t needed = size + FastFileReader::kPadding;
    if (needed > bytes_.size()) {
      SystemBlock larger(needed);
      std::copy_n(bytes_.data(), std::min(size_, size), larger.data());
      bytes_ = std::move(larger);
    }
    std::fill_n(bytes_.data() + size, FastFileReader::kPadding, ' ');
    size_ = size;
  }

 private:
  SystemBlock bytes_;
  std::size_t size_ = 0;
};

}  // namespace codewiz::describe_file
