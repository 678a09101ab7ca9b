#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace codewiz {

class Argument;
class ArgumentColl;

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

 private:
  std::u16string name_;
  std::int16_t returnType_ = 0;
  std::shared_ptr<Argument> returnArg_;
  std::shared_ptr<ArgumentColl> argments_;
};

}  // namespace codewiz
