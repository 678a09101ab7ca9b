#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/VisualBasicNames.h"

namespace codewiz {

class Argument;
class ArgumentColl;
struct GenerationOutput;
struct GenerationTarget;

// A declaration of a type that Visual Basic lacks, held in a Variant.
struct TypePlaceholder {
  std::u16string argument;  // the argument's name; empty for a function's value
  std::int16_t code = 0;
};

// One subprogram of a package: a procedure (return type -1) or a function.
class PelgraMethod {
 public:
  const std::u16string& name() const { return name_; }
  void setName(std::u16string name) { name_ = std::move(name); }
  std::int16_t returnType() const { return returnType_; }
  void setReturnType(std::int16_t code) { returnType_ = code; }
  const std::shared_ptr<Argument>& returnArg() const { return returnArg_; }
  void setReturnArg(std::shared_ptr<Argument> returnArg) { returnArg_ = std::move(returnArg); }
  // Spelled so: the model's own name for the parameters.
  const std::shared_ptr<ArgumentColl>& argments() const { return argments_; }
  void setArgments(std::shared_ptr<ArgumentColl> argments) { argments_ = std::move(argments); }

  bool isFunction() const;
  // Whether the function's value is copied back with "Set".
  bool IsObjectReturnType() const;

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
  // The same into the thread's context.
  void output() const;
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

  std::u16string name_;
  std::int16_t returnType_ = 0;
  std::shared_ptr<Argument> returnArg_;
  std::shared_ptr<ArgumentColl> argments_;
};

}  // namespace codewiz
