#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace codewiz {

class MetadataObject;

// The kinds of value that the describe facility hands out, as automation
// variants carry them.
struct Empty {
  friend bool operator==(Empty, Empty) = default;
};
struct Null {
  friend bool operator==(Null, Null) = default;
};

using Variant = std::variant<Empty, Null, bool, std::int32_t, double, std::u16string,
                             std::shared_ptr<MetadataObject>>;

// Conversions as automation performs them; each throws a Failure with the
// status an automation client would see.

// Integers and doubles in range after rounding half to even, Booleans -1 and 0,
// Empty 0, text that reads as a number. Overflow when out of range, type
// mismatch for Null, objects and other text.
// A number in text: blanks (spaces, tabs) around, an optional sign, digits
// with an optional fraction (".5" and "5." too), an optional exponent; it is
// rounded exactly as written, not through a double.
std::int16_t toInt16(const Variant& value);

// The 32-bit counterpart, for counts and type codes.
std::int32_t toInt32(const Variant& value);

// Text as it is, integers in decimal, doubles in automation's form ("1.5",
// "1E+20"), Booleans "True"/"False", Empty "". Type mismatch for Null and
// objects.
std::u16string toText(const Variant& value);
// The same, taking the text out of a value that is no longer needed.
std::u16string toText(Variant&& value);

// The object a value holds; type mismatch for any other kind, no object for a
// null reference.
std::shared_ptr<MetadataObject> toMetadataObject(const Variant& value);
// The same, taking the object out of a value that is no longer needed.
std::shared_ptr<MetadataObject> toMetadataObject(Variant&& value);

// "Empty", "Null", "Boolean", "Long", "Double", "String", "Object": for messages.
const char* variantKindName(const Variant& value);

}  // namespace codewiz
