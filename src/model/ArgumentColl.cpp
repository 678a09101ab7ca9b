#include "model/ArgumentColl.h"

#include "wizard/GenerationContext.h"

namespace codewiz {

using namespace std::string_view_literals;

// Each list emitter walks its own level by position and never descends into a
// member's inner items.

std::vector<std::u16string> ArgumentColl::memberNames() const {
  std::vector<std::u16string> names;
  for (const auto& entry : memberList_)
    names.push_back(entry.member->name());
  return names;
}

void ArgumentColl::appendDeclarations(std::u16string& text,
                                      std::span<const std::u16string> identifiers) const {
  const std::int32_t count = Count();
  for (std::int32_t position = 1; position <= count; ++position) {
    if (position != 1)
      text += u", ";
    Item(position)->appendDeclaration(text, identifiers[static_cast<std::size_t>(position - 1)]);
  }
}

std::u16string ArgumentColl::toString() const {
  std::u16string list;
  appendDeclarations(list, memberNames());
  return list;
}

void ArgumentColl::appendBindList(std::u16string& text) const {
  text += u"(";
  const std::int32_t count = Count();
  for (std::int32_t position = 1; position <= count; ++position) {
    text += position == 1 ? u":"sv : u", :"sv;
    text += Item(position)->name();
  }
  text += u")";
}

std::u16string ArgumentColl::toSQLParams() const {
  std::u16string list;
  appendBindList(list);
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
    OutputLine(u"  KivDatabase.Parameters.Remove ", StringLiteral{Item(position)->name()});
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
