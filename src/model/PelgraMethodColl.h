#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "model/MemberList.h"
#include "model/PelgraMethod.h"

namespace codewiz {

// The subprograms of one package, in the describe facility's order.
class PelgraMethodColl {
 public:
  std::shared_ptr<PelgraMethod> Add(std::u16string name, std::int16_t returnType,
                                    std::shared_ptr<Argument> returnArg,
                                    std::shared_ptr<ArgumentColl> argments,
                                    std::u16string_view sKey);
  // Add in two steps, for a loader that makes its methods on several threads
  // and stores them in order: the method made from the values, and storing it.
  static std::shared_ptr<PelgraMethod> Make(std::u16string name, std::int16_t returnType,
                                            std::shared_ptr<Argument> returnArg,
                                            std::shared_ptr<ArgumentColl> argments);
  void Add(std::shared_ptr<PelgraMethod> method, std::u16string_view sKey);
  const std::shared_ptr<PelgraMethod>& Item(std::int32_t vntIndexKey) const {
    return memberList_.item(vntIndexKey);
  }
  const std::shared_ptr<PelgraMethod>& Item(std::u16string_view vntIndexKey) const {
    return memberList_.item(vntIndexKey);
  }
  std::int32_t Count() const { return memberList_.count(); }
  void Remove(std::int32_t vntIndexKey) { memberList_.remove(vntIndexKey); }
  void Remove(std::u16string_view vntIndexKey) { memberList_.remove(vntIndexKey); }
  const MemberList<PelgraMethod>& NewEnum() const { return memberList_; }

 private:
  MemberList<PelgraMethod> memberList_;
};

}  // namespace codewiz
