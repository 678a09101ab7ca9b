#include "source/BuiltinTypes.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace codewiz::source {

namespace {

// What of a built-in type's size and precision comes from how it is written.
enum class Written : char {
  kNothing,
  kLength,             // the length is its size
  kPrecision,          // the number is its precision
  kPrecisionAndScale,  // NUMBER(p, s)
  kWholeNumber,        // a precision of 38 and no scale
  kFractionalSeconds,  // the number is its precision, 6 when none is written
};

struct BuiltinType {
  std::u16string_view name;
  std::int16_t dataType;
  std::int32_t dataSize;
  Written written;
};

constexpr BuiltinType kBuiltinTypes[] = {
    {u"VARCHAR2", 1, 0, Written::kLength},
    {u"NVARCHAR2", 1, 0, Written::kLength},
    {u"VARCHAR", 9, 0, Written::kLength},
    {u"STRING", 5, 0, Written::kLength},
    {u"CHAR", 96, 0, Written::kLength},
    {u"NCHAR", 96, 0, Written::kLength},
    {u"CHARACTER", 96, 0, Written::kLength},
    {u"LONG", 8, 0, Written::kNothing},
    {u"RAW", 23, 0, Written::kLength},
    {u"LONG RAW", 24, 0, Written::kNothing},
    {u"NUMBER", 2, 22, Written::kPrecisionAndScale},
    {u"NUMERIC", 2, 22, Written::kPrecisionAndScale},
    {u"INTEGER", 2, 22, Written::kWholeNumber},
    {u"INT", 2, 22, Written::kWholeNumber},
    {u"DECIMAL", 7, 22, Written::kPrecisionAndScale},
    {u"DEC", 7, 22, Written::kPrecisionAndScale},
    {u"SMALLINT", 246, 22, Written::kNothing},
    {u"FLOAT", 4, 22, Written::kPrecision},
    {u"DOUBLE PRECISION", 4, 22, Written::kNothing},
    {u"REAL", 21, 22, Written::kNothing},
    {u"PLS_INTEGER", 3, 4, Written::kNothing},
    {u"BINARY_INTEGER", 3, 4, Written::kNothing},
    {u"NATURAL", 3, 4, Written::kNothing},
    {u"NATURALN", 3, 4, Written::kNothing},
    {u"POSITIVE", 3, 4, Written::kNothing},
    {u"POSITIVEN", 3, 4, Written::kNothing},
    {u"SIGNTYPE", 3, 4, Written::kNothing},
    {u"SIMPLE_INTEGER", 3, 4, Written::kNothing},
    {u"BINARY_FLOAT", 100, 4, Written::kNothing},
    {u"BINARY_DOUBLE", 101, 8, Written::kNothing},
    {u"DATE", 12, 7, Written::kNothing},
    {u"TIMESTAMP", 187, 0, Written::kFractionalSeconds},
    {u"TIMESTAMP WITH TIME ZONE", 188, 0, Written::kFractionalSeconds},
    {u"TIMESTAMP WITH LOCAL TIME ZONE", 232, 0, Written::kFractionalSeconds},
    {u"INTERVAL YEAR TO MONTH", 189, 0, Written::kNothing},
    {u"INTERVAL DAY TO SECOND", 190, 0, Written::kNothing},
    {u"BOOLEAN", 252, 0, Written::kNothing},
    {u"CLOB", 112, 0, Written::kNothing},
    {u"NCLOB", 112, 0, Written::kNothing},
    {u"BLOB", 113, 0, Written::kNothing},
    {u"BFILE", 114, 0, Written::kNothing},
    {u"ROWID", 104, 0, Written::kNothing},
    {u"UROWID", 104, 0, Written::kNothing},
    {u"SYS_REFCURSOR", 102, 0, Written::kNothing},
};

ResolvedType describe(const BuiltinType& builtin, const TypeExpr& type) {
  ResolvedType resolved;
  resolved.dataType = builtin.dataType;
  resolved.dataSize = builtin.dataSize;
  const std::int32_t number = type.size.value_or(0);
  switch (builtin.written) {
    case Written::kNothing:
      break;
    case Written::kLength:
      resolved.dataSize = number;
      break;
    case Written::kPrecision:
      resolved.precision = number;
      break;
    case Written::kPrecisionAndScale:
      resolved.precision = number;
      resolved.scale = type.scale.value_or(0);
      break;
    case Written::kWholeNumber:
      resolved.precision = 38;
      break;
    case Written::kFractionalSeconds:
      resolved.precision = type.size.value_or(6);
      break;
  }
  return resolved;
}

}  // namespace

std::optional<ResolvedType> builtinType(const TypeExpr& type) {
  const std::u16string& name = type.name.front();
  const auto found = std::find_if(std::begin(kBuiltinTypes), std::end(kBuiltinTypes),
                                  [&](const BuiltinType& builtin) { return builtin.name == name; });
  if (found == std::end(kBuiltinTypes)) {
    return std::nullopt;
  }
  return describe(*found, type);
}

// A name of several words is the parser's, never one a script misspells.
void addBuiltinNames(std::vector<std::u16string_view>& names) {
  for (const BuiltinType& builtin : kBuiltinTypes) {
    if (builtin.name.find(u' ') == std::u16string_view::npos) {
      names.push_back(builtin.name);
    }
  }
}

}  // namespace codewiz::source
