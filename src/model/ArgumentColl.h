#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/Argument.h"
#include "model/MemberList.h"

namespace codewiz {

// An ordered list of arguments: a subprogram's parameters or the inner items
// of a composite argument. Positions count from 1.
class ArgumentColl {
 public:
  // Creates the member from the values, stores it and returns it. A non-empty
  // `sKey` must be new to the collection.
  std::shared_ptr<Argument> Add(std::u16string name, std::int16_t dataType, std::u16string typeName,
                                std::int16_t dataSize, std::int16_t precision,
                                std::int16_t dataScale, std::u16string iomode,
                                std::shared_ptr<ArgumentColl> nextLevelArguments,
                                std::u16string_view sKey);
  const std::shared_ptr<Argument>& Item(std::int32_t vntIndexKey) const {
    return memberList_.item(vntIndexKey);
  }
  const std::shared_ptr<Argument>& Item(std::u16string_view vntIndexKey) const {
    return memberList_.item(vntIndexKey);
  }
  std::int32_t Count() const { return memberList_.count(); }
  // Room for `count` members in all, for a reader that knows how many come.
  void reserve(std::int32_t count) { memberList_.reserve(static_cast<std::size_t>(count)); }
  void Remove(std::int32_t vntIndexKey) { memberList_.remove(vntIndexKey); }
  void Remove(std::u16string_view vntIndexKey) { memberList_.remove(vntIndexKey); }
  const MemberList<Argument>& NewEnum() const { return memberList_; }

 private:
  MemberList<Argument> memberList_;
};

}  // namespace codewiz
