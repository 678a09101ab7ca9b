#pragma once

#include <cstdint>
#include <string_view>

namespace codewiz {

// Data type codes as the describe facility reports them. The system only
// compares them for equality and writes them as decimal numbers.
namespace TypeCode {
inline constexpr std::int16_t kNone = -1;  // marks a procedure's missing return value
inline constexpr std::int16_t kNamedType = 108;
inline constexpr std::int16_t kVarray = 247;
inline constexpr std::int16_t kNestedTable = 248;
inline constexpr std::int16_t kRecord = 250;
inline constexpr std::int16_t kArray = 251;
}  // namespace TypeCode

// What the generated text holds where a code lacks a keyword or a Visual
// Basic type.
inline constexpr std::u16string_view kUnknownTypeKeyword = u"unknownType";
inline constexpr std::u16string_view kUnsupportedVbType = u"unsupportedType";

// The keyword that declares a value of the code in an anonymous block:
// "VARCHAR2", "Number", ...; "unknownType" for a code without one.
std::u16string_view TypeCodeName(std::int16_t code);

// The Visual Basic type of an argument of the code: "String", "KivObject", ...;
// "unsupportedType" for a code without one.
std::u16string_view vbTypeNameOf(std::int16_t code);

// Codes whose values the generated code holds as objects of the Tessim library:
// 102, 108, 110, 112 to 115, and the collections 247 and 248.
bool isObjectTypeCode(std::int16_t code);

}  // namespace codewiz
