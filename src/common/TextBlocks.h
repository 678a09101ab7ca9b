#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/SystemBlock.h"

namespace codewiz {

// Blocks of memory that never move, for many texts kept side by side (the
// text of the values of a store of descriptions): a block holds thousands.
class TextBlocks {
 public:
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

  explicit TextBlocks(std::size_t blockBytes = kBlockBytes)
      : blockBytes_(std::max<std::size_t>(blockBytes, 64)), used_(blockBytes_) {}

  // Keeps the text; the result is what StoredText reads.
  const char* add(std::string_view utf8);
  // What add() takes for a text of `length` bytes.
  static std::size_t bytesFor(std::size_t length) { return sizeof length + length; }
  // The bytes that the texts added so far take.
  std::size_t bytesAdded() const { return added_; }

  // The texts held, to go back to.
  struct Mark {
    std::size_t blocks;
    std::size_t used;
    std::size_t longTexts;
    std::size_t added;
  };
  Mark mark() const { return Mark{blocks_.size(), used_, longTexts_.size(), added_}; }
  // Drops the texts added since `mark`.
  void rewind(const Mark& mark);

 private:
  std::size_t blockBytes_;
  std::vector<SystemBlock> blocks_;
  std::size_t used_;                    // of the last block
  std::vector<SystemBlock> longTexts_;  // one block each
  std::size_t added_ = 0;
};

// A text that TextBlocks keeps: its length, then its UTF-8 bytes.
class StoredText {
 public:
  explicit StoredText(const char* at) : at_(at) {}
  std::string_view utf8() const {
    std::size_t length = 0;
    std::memcpy(&length, at_, sizeof length);
    return {at_ + sizeof length, length};
  }

 private:
  const char* at_;
};

}  // namespace codewiz
