#include "model/PelgraMethodColl.h"

namespace codewiz {

std::shared_ptr<PelgraMethod> PelgraMethodColl::Add(std::u16string name, std::int16_t returnType,
                                                    std::shared_ptr<Argument> returnArg,
                                                    std::shared_ptr<ArgumentColl> argments,
                                                    std::u16string_view sKey) {
  auto member = std::make_shared<PelgraMethod>();
  member->setName(std::move(name));
  member->setReturnType(returnType);
  member->setReturnArg(std::move(returnArg));
  member->setArgments(std::move(argments));
  memberList_.append(member, sKey);
  return member;
}

}  // namespace codewiz
