#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/PelgraMethod.h"
#include "visualbasic/TextOutput.h"
#include "visualbasic/VisualBasicNames.h"

namespace codewiz {

// A declaration of a type that Visual Basic lacks, held in a Variant.
struct TypePlaceholder {
  std::u16string argument;  // the argument's name; empty for a function's value
  std::int16_t code = 0;
};

// Writes the wrapper procedure of one subprogram: its first line with the
// parameter list, the binding of each argument and of a function's value, the
// anonymous block that calls the subprogram, the copies of the out-values,
// the removal of the parameters, and a failure path that removes what it
// added and raises the error again.
class MethodWriter {
 public:
  explicit MethodWriter(const PelgraMethod& method) : method_(method) {}

  // Why no wrapper can be written for the subprogram, nothing when one can: a
  // name that goes into a string literal holds a control character, or an
  // argument's name cannot be a bind name.
  std::optional<std::string> whyNotWritable() const;

  // Writes the whole wrapper procedure for the output's target into its
  // text, as the procedure `procedure`: the Visual Basic name that the
  // package gave it among its others (PelgraPackage). Each name that the
  // wrapper writes otherwise in Visual Basic gets a finding among the
  // output's findings, naming the subprogram. A wrapper that fails is not
  // written at all, nor are its findings.
  void output(GenerationOutput& out, std::u16string_view procedure) const;
  // The same as the only procedure of its module.
  void output(GenerationOutput& out) const;
  // Where a declaration has a type that Visual Basic lacks: the arguments'
  // and the function's value, in the order of the parameter list.
  std::vector<TypePlaceholder> typePlaceholders() const;

  // The names of one module for the target, before its first procedure:
  // those that every wrapper uses, taken, and in a class the events mended
  // as reserved words.
  static VisualBasicNames moduleNames(const GenerationTarget& target);

 private:
  // The Visual Basic names of one wrapper: its own and its arguments'; and
  // the bind name of a function's value.
  struct WrapperNames {
    std::u16string procedure;
    std::vector<std::u16string> arguments;  // by position
    std::u16string result;
  };
  std::u16string procedureNameAlone(const GenerationTarget& target) const;
  WrapperNames nameWrapper(GenerationOutput& out, std::u16string_view procedure) const;
  std::u16string resultBindName(const ArgumentColl& parameters) const;
  std::vector<std::u16string> headerComments(const GenerationTarget& target,
                                             const WrapperNames& names) const;
  void openFailurePath(GenerationOutput& out) const;
  void closeFailurePath(GenerationOutput& out, const WrapperNames& names) const;
  void noteRenamed(GenerationOutput& out, std::string_view what, const std::u16string& name,
                   const std::u16string& identifier) const;
  std::u16string genHeader(const GenerationTarget& target, const WrapperNames& names) const;
  std::u16string_view genFooter() const;
  void genBody(GenerationOutput& out, const WrapperNames& names) const;
  void genCallLine(GenerationOutput& out, const WrapperNames& names) const;

  const PelgraMethod& method_;
};

}  // namespace codewiz
