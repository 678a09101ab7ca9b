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

void ArgumentColl::appendDeclarations(std::u16string& text, const GenerationTarget& target,
                                      std::span<const std::u16string> identifiers) const {
  const std::int32_t count = Count();
  for (std::int32_t position = 1; position <= count; ++position) {
    if (position != 1)
      text += u", ";
    Item(position)->appendDeclaration(text, target,
                                      identifiers[static_cast<std::size_t>(position - 1)]);
  }
}

std::u16string ArgumentColl::toString() const {
  std::u16string list;
  appendDeclarations(list, ContextOutput().target, memberNames());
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

void ArgumentColl::genParameterBindingCode(GenerationOutput& out,
                                           std::span<const std::u16string> identifiers,
                                           bool countsAdded) const {
  const std::int32_t count = Count();
  for (std::int32_t position = 1; position <= count; ++position) {
    Item(position)->genParameterBindingCode(
        out, identifiers[static_cast<std::size_t>(position - 1)], countsAdded ? position : 0);
  }
}

void ArgumentColl::genParameterBindingCode() const {
  GenerationOutput out = ContextOutput();
  genParameterBindingCode(out, memberNames(), false);
}

void ArgumentColl::genParameterRemovingCode(GenerationOutput& out) const {
  const std::int32_t count = Count();
  for (std::int32_t position = 1; position <= count; ++position) {
    OutputLine(out, u"  KivDatabase.Parameters.Remove ", StringLiteral{Item(position)->name()});
    OutputStepCheck(out);
  }
}

void ArgumentColl::genAddedParameterRemovingCode(GenerationOutput& out,
                                                 std::u16string_view indent) const {
  const std::int32_t count = Count();
  for (std::int32_t position = 1; position <= count; ++position) {
    OutputLine(out, indent, u"If ", Argument::kAddedCount, u" >= ", position,
               u" Then KivDatabase.Parameters.Remove ", StringLiteral{Item(position)->name()});
  }
}

void ArgumentColl::genParameterRemovingCode() const {
  GenerationOutput out = ContextOutput();
  genParameterRemovingCode(out);
}

void ArgumentColl::genOutParamAssignment(GenerationOutput& out,
                                         std::span<const std::u16string> identifiers) const {
  const std::int32_t count = Count();
  for (std::int32_t position = 1; position <= count; ++position) {
    Item(position)->genOutParamAssignment(out, identifiers[static_cast<std::size_t>(position - 1)]);
  }
}

void ArgumentColl::genOutParamAssignment() const {
  GenerationOutput out = ContextOutput();
  genOutParamAssignment(out, memberNames());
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
