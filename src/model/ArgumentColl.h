#pragma once

#include <cstdint>
#include <memory>
#include <span>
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
  // The emitters that name the members' variables take one identifier per
  // position (Argument), the target and the output; the forms without take
  // each member's name and the thread's context.

  // The parameter list of a wrapper's first line: declarations joined by ", ".
  void appendDeclarations(std::u16string& text, const GenerationTarget& target,
                          std::span<const std::u16string> identifiers) const;
  std::u16string toString() const;
  // The bind list of the anonymous block: "(:A, :B)", "()" when empty.
  void appendBindList(std::u16string& text) const;
  std::u16string toSQLParams() const;
  // With `countsAdded`, each member's number is counted in KivAdded once its
  // parameter is added, for the wrapper's failure path.
  void genParameterBindingCode(GenerationOutput& out, std::span<const std::u16string> identifiers,
                               bool countsAdded) const;
  void genParameterBindingCode() const;
  void genParameterRemovingCode(GenerationOutput& out) const;
  void genParameterRemovingCode() const;
  // The failure path's removal lines, indented by `indent`: each member's
  // parameter, when KivAdded counts it as added.
  void genAddedParameterRemovingCode(GenerationOutput& out, std::u16string_view indent) const;
  void genOutParamAssignment(GenerationOutput& out,
                             std::span<const std::u16string> identifiers) const;
  void genOutParamAssignment() const;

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
  std::vector<std::u16string> memberNames() const;

  MemberList<Argument> memberList_;
};

}  // namespace codewiz
