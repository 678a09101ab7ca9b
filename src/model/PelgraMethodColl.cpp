/*
 * Builds subprogram objects from described values and appends them to the package's list, where
 * position follows the order of adding.
 */
#include "model/PelgraMethodColl.h"

namespace codewiz {

std::shared_ptr<PelgraMethod> PelgraMethodColl::Add(std::u16string name, std::int16_t returnType,
                                                    std::shared_ptr<Argument> returnArg,
                                                    std::shared_ptr<ArgumentColl> argments,
                                                    std::u16string_view sKey) {
  auto member = Make(std::move(name), returnType, std::move(returnArg), std::move(argments));
  // Passes a copy of the pointer, so the caller and the collection share one method and later
  // setter calls show in both.
  Add(member, sKey);
  return member;
}

std::shared_ptr<PelgraMethod> PelgraMethodColl::Make(std::u16string name, std::int16_t returnType,
                                                     std::shared_ptr<Argument> returnArg,
                                                     std::shared_ptr<ArgumentColl> argments) {
  auto member = std::make_shared<PelgraMethod>();
  member->setName(std::move(name));
  member->setReturnType(returnType);
  member->setReturnArg(std::move(returnArg));
  member->setArgments(std::move(argments));
  return member;
}

// An empty key stores the method unkeyed; a key already present throws kDuplicateKey and leaves
// the collection as it was.
void PelgraMethodColl::Add(std::shared_ptr<PelgraMethod> method, std::u16string_view sKey) {
  memberList_.append(std::move(method), sKey);
}

}  // namespace codewiz
