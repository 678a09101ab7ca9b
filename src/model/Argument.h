#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace codewiz {

class ArgumentColl;

// One typed item of a subprogram's description: a parameter, a function's
// return value, a field of a record, an attribute of an object type or the
// element description of an array or collection. Inner items hang below it in
// `nextLevelArgumnets`.
class Argument {
 public:
  const std::u16string& name() const { return name_; }
  void setName(std::u16string name) { name_ = std::move(name); }
  std::int16_t dataType() const { return dataType_; }
  void setDataType(std::int16_t code) { dataType_ = code; }
  const std::u16string& typeName() const;
  void setTypeName(std::u16string typeName);
  std::int16_t dataSize() const { return dataSize_; }
  void setDataSize(std::int16_t size) { dataSize_ = size; }
  std::int16_t dataPrecision() const { return dataPrecision_; }
  void setDataPrecision(std::int16_t precision) { dataPrecision_ = precision; }
  std::int16_t dataScale() const { return dataScale_; }
  void setDataScale(std::int16_t scale) { dataScale_ = scale; }
  // The "IO mode" text exactly as described: "in", "out", anything else is both.
  const std::u16string& iomode() const;
  void setIomode(std::u16string iomode);
  // Spelled so: the model's own name for the inner items.
  const std::shared_ptr<ArgumentColl>& nextLevelArgumnets() const { return nextLevelArgumnets_; }
  void setNextLevelArgumnets(std::shared_ptr<ArgumentColl> inner) {
    nextLevelArgumnets_ = std::move(inner);
  }

  bool IsObjectType() const;
  bool IsArrayType() const;
  bool IsRecordType() const;
  // "unsupportedType" for a code without a Visual Basic type, arrays included.
  std::u16string_view vbTypeString() const;
  // The code whose Visual Basic type the declaration names: an array's
  // element's, every other argument's own.
  std::int16_t declaredTypeCode() const;

  // How the argument's value travels: exactly "in" is input, exactly "out"
  // output, any other text (other letter cases too) both.
  enum class Direction { kInput, kOutput, kBoth };
  Direction direction() const;
  // Position 1 of `nextLevelArgumnets`: the element of an array.
  const Argument& elementDescription() const;

 private:
  // A package holds arguments by the hundred thousand, nearly all with one of
  // the IO mode texts that descriptions use and most without a type name: the
  // usual IO modes are kept as a code, the rest in `details_`, made only for
  // an argument that has a type name or another IO mode.
  enum class Iomode : std::uint8_t { kEmpty, kIn, kOut, kInOut, kOther };
  struct Details {
    std::u16string typeName;
    std::u16string otherIomode;  // the text of kOther
  };
  Details& details();

  std::u16string name_;
  std::shared_ptr<ArgumentColl> nextLevelArgumnets_;
  std::unique_ptr<Details> details_;
  std::int16_t dataType_ = 0;
  std::int16_t dataSize_ = 0;
  std::int16_t dataPrecision_ = 0;
  std::int16_t dataScale_ = 0;
  Iomode iomode_ = Iomode::kEmpty;
};

}  // namespace codewiz
