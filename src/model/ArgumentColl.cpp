#include "model/ArgumentColl.h"

#include "model/Quoting.h"
#include "wizard/GenerationContext.h"

namespace codewiz {

// Each list emitter walks its own level by position and never descends into a
// member's inner items.

std::vector<std::u16string> ArgumentColl::memberNames() const {
  std::vector<std::u16string> names;
  for (const auto& entry : memberList_)
    names.push_back(entry.member->name());
  return names;
}

std::u16string ArgumentColl::toString(std::span<const std::u16string> identifiers) const {
  std::u16string list;
  const std::int32_t count = Count();
  for (std::int32_t position = 1; position <= count; ++position) {
    list += Item(position)->toString(identifiers[static_cast<std::size_t>(position - 1)]);
    if (position != count)
      list += u", ";
  }
  return list;
}

std::u16string ArgumentColl::toSQLParams() const {
  std::u16string list = u"(";
  const std::int32_t count = Count();
  for (std::int32_t position = 1; position <= count; ++position) {
    list += u":";
    list += Item(position)->name();
    if (position != count)
      list += u", ";
  }
  list += u")";
  return list;
}

void ArgumentColl::genParameterBindingCode(std::span<const std::u16string> identifiers) const {
  const std::int32_t count = Count();
  for (std::int32_t position = 1; position <= count; ++position) {
    Item(position)->genParameterBindingCode(identifiers[static_cast<std::size_t>(position - 1)]);
  }
}

void ArgumentColl::genParameterRemovingCode() const {
  const std::int32_t count = Count();
  for (std::int32_t position = 1; position <= count; ++position) {
    OutputLine(u"  KivDatabase.Parameters.Remove ", visualBasicString(Item(position)->name()));
  }
}

void ArgumentColl::genOutParamAssignment(std::span<const std::u16string> identifiers) const {
  const std::int32_t count = Count();
  for (std::int32_t position = 1; position <= count; ++position) {
    Item(position)->genOutParamAssignment(identifiers[static_cast<std::size_t>(position - 1)]);
  }
}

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
