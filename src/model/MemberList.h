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
    entries_.push_back({std::move(member)});
    if (key.empty()) {
      return;
    }
    try {
      addKey(key);
    } catch (...) {
      entries_.pop_back();
      throw;
    }
  }

  // Room for `count` members in all, so that adding them moves nothing.
  void reserve(std::size_t count) { entries_.reserve(count); }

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
    std::shared_ptr<Member> member;
  };

 private:
  // Only collections given keys keep them: the loader gives none, and its
  // collections number in the millions.
  struct Keys {
    std::vector<std::u16string> byIndex;  // by position, up to the last keyed member
    std::unordered_set<std::u16string> set;
  };

  // The key of the member added last.
  void addKey(std::u16string_view key) {
    if (!keys_) {
      keys_ = std::make_unique<Keys>();
    }
    const auto [added, isNew] = keys_->set.emplace(key);
    if (!isNew) {
      throw Failure(Status::kDuplicateKey, "the key is already in the collection");
    }
    try {
      keys_->byIndex.resize(entries_.size() - 1);
      keys_->byIndex.emplace_back(key);
    } catch (...) {
      keys_->set.erase(added);
      throw;
    }
  }

  std::size_t indexOf(std::int32_t position) const {
    if (position < 1 || position > count()) {
      throw Failure(Status::kPositionOutOfRange, "position " + std::to_string(position) +
                                                     " is not in the collection of " +
                                                     std::to_string(count()));
    }
    return static_cast<std::size_t>(position - 1);
  }

  std::size_t indexOf(std::u16string_view key) const {
    if (!key.empty() && keys_) {
      auto found = std::find(keys_->byIndex.begin(), keys_->byIndex.end(), key);
      if (found != keys_->byIndex.end()) {
        return static_cast<std::size_t>(found - keys_->byIndex.begin());
      }
    }
    throw Failure(Status::kInvalidArgument, "no member of the collection has that key");
  }

  void erase(std::size_t index) {
    if (keys_ && index < keys_->byIndex.size()) {
      if (!keys_->byIndex[index].empty()) {
        keys_->set.erase(keys_->byIndex[index]);
      }
      keys_->byIndex.erase(keys_->byIndex.begin() + static_cast<std::ptrdiff_t>(index));
    }
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
  }

  std::vector<Entry> entries_;
  std::unique_ptr<Keys> keys_;
};

}  // namespace codewiz
