/*
 * Finds and numbers attribute names by linear probing over slots that hold only a number and hash
 * bits. Callers try find() before add(), which does not look for duplicates.
 */
#include "describefile/AttributeNames.h"

#include <algorithm>

namespace codewiz::describe_file {

NameId AttributeNameTable::find(std::string_view utf8, std::size_t hash) const {
  if (slots_.empty()) {
    return kNoName;
  }
  const std::uint32_t check = checkOf(hash);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const std::uint64_t slot = slots_[at];
    const NameId name = nameIn(slot);
    // A free slot's number is kNoName, so a miss returns it here too.
    if (name == kNoName || (checkIn(slot) == check && entries_[name].utf8 == utf8)) {
      return name;
    }
  }
}

NameId AttributeNameTable::add(std::string_view utf8, std::u16string text, std::size_t hash) {
  // At most half of the slots are taken, so that a probe ends soon.
  if (2 * (entries_.size() + 1) > slots_.size()) {
    // The 33rd name doubles 64 slots to 128, since 2 * 33 > 64.
    grow();
  }
  const auto id = static_cast<NameId>(entries_.size());
  place(id, hash);
  byId_.push_back(&entries_.emplace_back(utf8, std::move(text), id).name);
  hashes_.push_back(hash);
  sketches_.push_back(byId_.back()->sketch);
  return id;
}

void AttributeNameTable::grow() {
  slots_.assign(std::max<std::size_t>(64, 2 * slots_.size()), kFreeSlot);
  // The mask has changed, so each name is placed anew from its kept hash; add() places the new
  // name afterwards.
  for (NameId name = 0; name < hashes_.size(); ++name) {
    place(name, hashes_[name]);
  }
}

void AttributeNameTable::place(NameId name, std::size_t hash) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash & mask;
  while (nameIn(slots_[at]) != kNoName) {
    at = (at + 1) & mask;
  }
  slots_[at] = (std::uint64_t{checkOf(hash)} << 32) | name;
}

}  // namespace codewiz::describe_file
