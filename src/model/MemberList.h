#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/Status.h"

namespace codewiz {

// The ordered container behind both collections: members in the order of
// adding, positions from 1, an optional unique key per member, removal closing
// the gap. It shares ownership of its members.
template <typename Member>
class MemberList {
 public:
  // An empty key stores the member without one.
  void append(std::shared_ptr<Member> member, std::u16string_view key) {
    if (!key.empty()) {
      if (!keys_.emplace(key).second) {
        throw Failure(Status::kDuplicateKey, "the key is already in the collection");
      }
    }
    entries_.push_back({std::u16string(key), std::move(member)});
  }

  std::int32_t count() const { return static_cast<std::int32_t>(entries_.size()); }

  const std::shared_ptr<Member>& item(std::int32_t position) const {
    return entries_[indexOf(position)].member;
  }
  const std::shared_ptr<Member>& item(std::u16string_view key) const {
    return entries_[indexOf(key)].member;
  }

  void remove(std::int32_t position) { erase(indexOf(position)); }
  void remove(std::u16string_view key) { erase(indexOf(key)); }

  // Iteration in position order, for the enumerator.
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

  struct Entry {
    std::u16string key;
    std::shared_ptr<Member> member;
  };

 private:
  std::size_t indexOf(std::int32_t position) const {
    if (position < 1 || position > count()) {
      throw Failure(Status::kPositionOutOfRange, "position " + std::to_string(position) +
                                                     " is not in the collection of " +
                                                     std::to_string(count()));
    }
    return static_cast<std::size_t>(position - 1);
  }

  std::size_t indexOf(std::u16string_view key) const {
    auto found = std::find_if(entries_.begin(), entries_.end(),
                              [key](const Entry& entry) { return entry.key == key; });
    if (key.empty() || found == entries_.end()) {
      throw Failure(Status::kInvalidArgument, "no member of the collection has that key");
    }
    return static_cast<std::size_t>(found - entries_.begin());
  }

  void erase(std::size_t index) {
    if (!entries_[index].key.empty()) {
      keys_.erase(entries_[index].key);
    }
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
  }

  std::vector<Entry> entries_;
  std::unordered_set<std::u16string> keys_;
};

}  // namespace codewiz
