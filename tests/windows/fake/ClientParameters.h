#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DispatchObject.h"

namespace codewiz::fake {

// KIVPARM_INPUT, KIVPARM_OUTPUT, KIVPARM_BOTH.
enum class ParameterMode : std::int32_t { kInput = 1, kOutput = 2, kBoth = 3 };

// A named parameter of the database object: one value, or a table of them.
class Parameter : public DispatchObject {
 public:
  const std::wstring& name() const { return name_; }
  // How ExecuteSQL records the parameter in LastBinds: "name=value".
  virtual std::wstring bindText() const = 0;
  // The type name that Add was given, empty for none.
  virtual std::wstring typeName() const { return {}; }
  // Gives an output parameter the value that the call would have left in it.
  virtual void takeAnswer() = 0;

 protected:
  Parameter(std::wstring name, ParameterMode mode) : name_(std::move(name)), mode_(mode) {}
  ParameterMode mode() const { return mode_; }

 private:
  std::wstring name_;
  ParameterMode mode_;
};

class ScalarParameter final : public Parameter {
 public:
  ScalarParameter(std::wstring name, Variant value, ParameterMode mode, std::int32_t serverType,
                  std::wstring typeName);

  std::wstring bindText() const override;
  std::wstring typeName() const override { return typeName_; }
  void takeAnswer() override;

 private:
  std::span<const Member> members() const override;
  void invoke(DISPID member, Call& call) override;

  Variant value_;
  std::int32_t serverType_;
  std::wstring typeName_;
};

// Elements at positions 0 to size - 1, read and written through the
// default member.
class TableParameter final : public Parameter {
 public:
  TableParameter(std::wstring name, ParameterMode mode, std::int32_t serverType, std::size_t size,
                 std::int32_t elementSize);

  std::wstring bindText() const override;
  void takeAnswer() override;

 private:
  std::span<const Member> members() const override;
  void invoke(DISPID member, Call& call) override;
  Variant& elementAt(std::int32_t position);

  std::vector<Variant> elements_;
  std::int32_t serverType_;
  std::int32_t elementSize_;
};

// The value that an output parameter of an object type gets: an object whose
// default member gives the parameter's name.
class ObjectAnswer final : public DispatchObject {
 public:
  explicit ObjectAnswer(std::wstring name) : name_(std::move(name)) {}

 private:
  std::span<const Member> members() const override;
  void invoke(DISPID member, Call& call) override;

  std::wstring name_;
};

// The database object's Parameters, in the order they were added.
class ParameterCollection final : public DispatchObject {
 public:
  // Every parameter's bindText(), joined by "; ".
  std::wstring bindsText() const;
  // "name=typeName" of every parameter that has a type name, joined by "; ".
  std::wstring typeNamesText() const;
  void takeAnswers();

 private:
  std::span<const Member> members() const override;
  void invoke(DISPID member, Call& call) override;
  void add(Call& call);
  void addTable(Call& call);
  void remove(Call& call);
  void item(Call& call);
  // Fails unless the name is free.
  void append(ComPtr<Parameter> parameter, Call& call);
  std::vector<ComPtr<Parameter>>::iterator find(const std::wstring& name);
  std::vector<ComPtr<Parameter>>::iterator existing(const std::wstring& name);

  std::vector<ComPtr<Parameter>> parameters_;
};

}  // namespace codewiz::fake
