#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The vocabulary of the describe facility's descriptions, as every provider
// writes them and the loader and the describe-file writer read and write
// them: the type codes of descriptions and the names of their attributes.
namespace codewiz::description {

// The type of a description: a package's, a procedure's; any other is a
// function's, and describe files write this one.
inline constexpr std::int32_t kPackageType = 16;
inline constexpr std::int32_t kProcedureType = 12;
inline constexpr std::int32_t kFunctionType = 17;
// The type of a named type's description: an object type's or a collection's.
inline constexpr std::int32_t kNamedTypeType = 6;
// The "TypeCode" of a named object type.
inline constexpr std::int16_t kObjectTypeCode = 108;
// The "TypeCode" of a named collection type; its "CollectionTypeCode" says
// which kind of collection it is.
inline constexpr std::int16_t kCollectionTypeCode = 122;
inline constexpr std::int16_t kVarrayCode = 247;
inline constexpr std::int16_t kNestedTableCode = 248;

// The names of the attributes, in ASCII.
namespace attribute {
inline constexpr std::string_view kSubprograms = "Subprograms";
inline constexpr std::string_view kArguments = "Arguments";
inline constexpr std::string_view kName = "name";
inline constexpr std::string_view kDataType = "DataType";
inline constexpr std::string_view kRefTdo = "RefTDO";
inline constexpr std::string_view kTypeCode = "TypeCode";
inline constexpr std::string_view kCollectionTypeCode = "CollectionTypeCode";
inline constexpr std::string_view kTypeName = "TypeName";
inline constexpr std::string_view kIoMode = "IO mode";
inline constexpr std::string_view kDataSize = "DataSize";
inline constexpr std::string_view kPrecision = "Precision";
inline constexpr std::string_view kScale = "Scale";
inline constexpr std::string_view kNextLevelArguments = "Next-Level-Arguments";
}  // namespace attribute

// The most that one describe file holds, which its readers read and its
// writer writes.
inline constexpr std::uintmax_t kMaxDescribeFileBytes = std::uintmax_t{4} << 30;  // 4 GiB

// An attribute's name as the metadata interface takes it.
inline std::u16string wide(std::string_view name) {
  return std::u16string(name.begin(), name.end());
}

}  // namespace codewiz::description
