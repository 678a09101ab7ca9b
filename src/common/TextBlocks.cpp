/*
 * Copies each text, behind its length, into memory that stays in place, and drops the latest texts
 * again by going back to a mark.
 */
#include "common/TextBlocks.h"

namespace codewiz {

const char* TextBlocks::add(std::string_view utf8) {
  const std::size_t length = utf8.size();
  const std::size_t needed = bytesFor(length);
  char* at = nullptr;
  // With 1 MiB blocks, a text that takes over 256 KiB gets its own block, so less than a quarter
  // of a shared block is left unused.
  if (needed > blockBytes_ / 4) {
    at = longTexts_.emplace_back(needed).data();
  } else {
    if (needed > blockBytes_ - used_) {
      blocks_.emplace_back(blockBytes_);
      used_ = 0;
    }
    at = blocks_.back().data() + used_;
    used_ += needed;
  }
  std::memcpy(at, &length, sizeof length);
  if (length > 0) {  // an empty view may have no data
    std::memcpy(at + sizeof length, utf8.data(), length);
  }
  added_ += needed;
  return at;
}

void TextBlocks::rewind(const Mark& mark) {
  blocks_.resize(mark.blocks);
  used_ = mark.used;
  longTexts_.resize(mark.longTexts);
  added_ = mark.added;
}

}  // namespace codewiz
