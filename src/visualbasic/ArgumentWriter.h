#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/Argument.h"
#include "visualbasic/TextOutput.h"

namespace codewiz {

// What one argument writes into a wrapper: its declaration in the parameter
// list, the lines that bind it as a parameter of the database object, and
// those that copy its value back after the call.
//
// The generated code names the argument's variable `identifier`, the name
// that the wrapper gave it in Visual Basic (VisualBasicNames); the database
// sees the argument's own name.
class ArgumentWriter {
 public:
  explicit ArgumentWriter(const Argument& argument) : argument_(argument) {}

  // The declaration in a wrapper's parameter list, "ByRef P1 As Date",
  // appended to `text`.
  void appendDeclaration(std::u16string& text, const GenerationTarget& target,
                         std::u16string_view identifier) const;
  // The same under the argument's own name.
  std::u16string toString(const GenerationTarget& target) const;
  // The lines that bind the argument as a parameter of the database object.
  // On a wrapper's failure path, `addedNumber` is the parameter's number among
  // those that the wrapper adds, counted in KivAdded once it is added; 0
  // writes no count.
  void genParameterBindingCode(GenerationOutput& out, std::u16string_view identifier,
                               std::int32_t addedNumber) const;
  // The lines that copy the argument's value back after the call.
  void genOutParamAssignment(GenerationOutput& out, std::u16string_view identifier) const;

  // What the helper variables of an array add to its identifier: the table
  // parameter's name and its loop counter's.
  static constexpr std::u16string_view kArrayHelperSuffixes[] = {u"_KivParamArray",
                                                                 u"_KivParamArray_count"};
  // The wrapper's count of the parameters added so far, which its failure
  // path removes.
  static constexpr std::u16string_view kAddedCount = u"KivAdded";

 private:
  const Argument& argument_;
};

}  // namespace codewiz
