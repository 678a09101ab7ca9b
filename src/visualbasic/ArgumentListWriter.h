#pragma once

#include <span>
#include <string>
#include <string_view>

#include "model/ArgumentColl.h"
#include "visualbasic/TextOutput.h"

namespace codewiz {

// What a list of arguments writes into a wrapper, each member as
// ArgumentWriter writes it: the parameter list, the bind list of the
// anonymous block, the binding and out-value lines and the removal lines.
// Each walks the list's own level by position and never descends into a
// member's inner items.
//
// `identifiers` holds the name of each member's variable, by position.
class ArgumentListWriter {
 public:
  explicit ArgumentListWriter(const ArgumentColl& arguments) : arguments_(arguments) {}

  // The parameter list of a wrapper's first line: declarations joined by ", ".
  void appendDeclarations(std::u16string& text, const GenerationTarget& target,
                          std::span<const std::u16string> identifiers) const;
  // The same under the members' own names.
  std::u16string toString(const GenerationTarget& target) const;
  // The bind list of the anonymous block: "(:A, :B)", "()" when empty.
  void appendBindList(std::u16string& text) const;
  std::u16string toSQLParams() const;
  // With `countsAdded`, each member's number is counted in KivAdded once its
  // parameter is added, for the wrapper's failure path.
  void genParameterBindingCode(GenerationOutput& out, std::span<const std::u16string> identifiers,
                               bool countsAdded) const;
  void genParameterRemovingCode(GenerationOutput& out) const;
  // The failure path's removal lines, indented by `indent`: each member's
  // parameter, when KivAdded counts it as added.
  void genAddedParameterRemovingCode(GenerationOutput& out, std::u16string_view indent) const;
  void genOutParamAssignment(GenerationOutput& out,
                             std::span<const std::u16string> identifiers) const;

 private:
  const ArgumentColl& arguments_;
};

}  // namespace codewiz
