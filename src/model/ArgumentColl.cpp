#include "model/ArgumentColl.h"

namespace codewiz {

// The member is filled in before it is appended, so the list never receives a half-described
// argument. The inner list is shared, not copied, and the returned pointer refers to the stored
// member, so later changes through it show in the list.
std::shared_ptr<Argument> ArgumentColl::Add(std::u16string name, std::int16_t dataType,
                                            std::u16string typeName, std::int16_t dataSize,
                                            std::int16_t precision, std::int16_t dataScale,
                                            std::u16string iomode,
                                            std::shared_ptr<ArgumentColl> nextLevelArguments,
                                            std::u16string_view sKey) {
  auto member = std::make_shared<Argument>();
  member->setName(std::move(name));
  member->setDataType(dataType);
  member->setTypeName(std::move(typeName));
  member->setDataSize(dataSize);
  member->setDataPrecision(precision);
  member->setDataScale(dataScale);
  member->setIomode(std::move(iomode));
  member->setNextLevelArgumnets(std::move(nextLevelArguments));
  memberList_.append(member, sKey);
  return member;
}

}  // namespace codewiz
