#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "common/SystemBlock.h"

namespace codewiz {

// A sequence whose elements never move, kept in large blocks taken from the
// system: where millions of elements are kept (the objects and attributes of
// a store of descriptions), a block of thousands at a time costs one
// allocation where a deque's small blocks cost hundreds; freeing the sequence
// gives the blocks straight back.
template <typename Element>
class BlockSequence {
 public:
  static constexpr unsigned kLargestShift = 14;  // blocks of 16,384

  // Blocks of 2^shift elements: a short sequence (the objects of one
  // description read again) takes one block of about its size.
  explicit BlockSequence(unsigned shift = kLargestShift) : shift_(shift) {}
  ~BlockSequence() { truncate(0); }
  BlockSequence(const BlockSequence&) = delete;
  BlockSequence& operator=(const BlockSequence&) = delete;

  // The shift of the smallest block that holds `elements`.
  static unsigned shiftFor(std::size_t elements) {
    unsigned shift = 0;
    while (shift < kLargestShift && (std::size_t{1} << shift) < elements) {
      ++shift;
    }
    return shift;
  }

  std::size_t size() const { return size_; }
  // The `count` elements from `first` as one array, when they lie in one
  // block; else null.
  const Element* inOneBlock(std::size_t first, std::size_t count) const {
    const bool oneBlock = count == 0 || (first >> shift_) == ((first + count - 1) >> shift_);
    return oneBlock && first < size_ ? slot(first) : nullptr;
  }
  Element& operator[](std::size_t index) { return *slot(index); }
  const Element& operator[](std::size_t index) const { return *slot(index); }

  template <typename... Arguments>
  Element& emplace_back(Arguments&&... arguments) {
    makeRoom();
    Element* added = new (storage(size_)) Element(std::forward<Arguments>(arguments)...);
    ++size_;
    return *added;
  }
  void append(const std::vector<Element>& elements) {
    auto next = elements.begin();
    while (next != elements.end()) {
      makeRoom();
      const auto taken = std::min(static_cast<std::ptrdiff_t>(blockSize() - size_ % blockSize()),
                                  elements.end() - next);
      std::uninitialized_copy(next, next + taken, storage(size_));
      next += taken;
      size_ += static_cast<std::size_t>(taken);
    }
  }
  // Ends the sequence after its first `size` elements; their blocks stay,
  // for what is added next.
  void truncate(std::size_t size) {
    for (std::size_t index = size; index < size_; ++index) {
      std::destroy_at(slot(index));
    }
    size_ = std::min(size, size_);
  }
  // Frees the blocks past the last element.
  void releaseUnused() { blocks_.resize((size_ + blockSize() - 1) >> shift_); }
  template <typename Visit>
  void forEach(Visit&& visit) {
    for (std::size_t index = 0; index < size_; ++index) {
      visit(*slot(index));
    }
  }

 private:
  static_assert(alignof(Element) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

  std::size_t blockSize() const { return std::size_t{1} << shift_; }
  // Where the element at `index` is, or goes.
  Element* storage(std::size_t index) const {
    return reinterpret_cast<Element*>(blocks_[index >> shift_].data()) +
           (index & (blockSize() - 1));
  }
  Element* slot(std::size_t index) const { return std::launder(storage(index)); }
  // A block for the next element when the last is full.
  void makeRoom() {
    if (size_ == blocks_.size() << shift_) {
      blocks_.emplace_back(sizeof(Element) << shift_);
    }
  }

  std::vector<SystemBlock> blocks_;
  std::size_t size_ = 0;
  unsigned shift_;
};

}  // namespace codewiz
