/*
 * Converts loosely typed values to integers, text or objects, throwing a Failure when the kind
 * does not fit or the number is out of range. The integer conversions share toInteger, which picks
 * a path by the kind held and takes the target's bounds as an argument. Doubles and decimal text
 * are both rounded to the nearest whole number, ties to even, before the bounds are checked. Text
 * is worked on as decimal digits and never passes through a double, so no precision is lost on the
 * way.
 */
#include "metadata/Variant.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "common/Status.h"
#include "common/Text.h"

namespace codewiz {
namespace {

// Joins several lambdas into one visitor. A lambda that takes the exact type wins over a generic
// one, so a final const auto& handler catches only the kinds not listed.
template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

// Both bounds are inclusive; the name is worded to end an error message.
struct IntegerRange {
  std::int64_t min;
  std::int64_t max;
  const char* name;
};

constexpr IntegerRange kInt16Range{std::numeric_limits<std::int16_t>::min(),
                                   std::numeric_limits<std::int16_t>::max(), "a 16-bit integer"};
constexpr IntegerRange kInt32Range{std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max(), "a 32-bit integer"};

// The word must not be empty, and only capital vowels count, which suits the kind names: "an
// Empty", "a Long".
std::string withArticle(std::string_view word) {
  const bool vowel = std::string_view("AEIOU").find(word.front()) != std::string_view::npos;
  return (vowel ? "an " : "a ") + std::string(word);
}

// Being noreturn, it can end a handler that has to return a value.
[[noreturn]] void failCannotRead(const Variant& value, std::string_view target) {
  throw Failure(Status::kTypeMismatch,
                withArticle(variantKindName(value)) + " cannot be read as " + std::string(target));
}

[[noreturn]] void failOutOfRange(std::string_view valueText, const IntegerRange& range) {
  throw Failure(Status::kOverflow,
                "the value " + std::string(valueText) + " is outside the range of " + range.name);
}

std::int64_t checkedInRange(std::int64_t value, const IntegerRange& range) {
  if (value < range.min || value > range.max) {
    failOutOfRange(std::to_string(value), range);
  }
  return value;
}

std::u16string widened(std::string_view ascii) {
  return {ascii.begin(), ascii.end()};
}

// "%.15G" in the C locale, but with -0 written as "0".
std::string formatDouble(double value) {
  // Negative zero compares equal to zero, so its sign is dropped here.
  if (value == 0) {
    return "0";
  }
  if (std::isnan(value)) {
    return "NAN";
  }
  if (std::isinf(value)) {
    return value < 0 ? "-INF" : "INF";
  }
  // The longest results fit: -1.23456789012345e-300 takes 22 characters, so the error code of
  // to_chars needs no check.
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::general, 15);
  std::string text(buffer.data(), result.ptr);
  for (char& c : text) {
    if (c == 'e') {
      c = 'E';
    }
  }
  return text;
}

// Measured from the floor, so negatives work alike: 2.5 gives 2, 3.5 gives 4, and -2.5 has floor
// -3, which is odd, and gives -2.
double roundHalfToEven(double value) {
  const double floor = std::floor(value);
  const double fraction = value - floor;
  if (fraction > 0.5) {
    return floor + 1;
  }
  if (fraction < 0.5) {
    return floor;
  }
  return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

std::int64_t roundedDouble(double value, const IntegerRange& range) {
  const double rounded = std::isfinite(value) ? roundHalfToEven(value) : value;
  // Written as a negated test because NaN fails every comparison and must end up here as well. The
  // rounded value is what counts: for 16 bits, 32767.4 passes as 32767, while 32767.5 becomes
  // 32768 and fails.
  if (!(rounded >= static_cast<double>(range.min) && rounded <= static_cast<double>(range.max))) {
    failOutOfRange(formatDouble(value), range);
  }
  return static_cast<std::int64_t>(rounded);
}

// A number written in decimal: the value is digits × 10^scale, with the digits
// free of leading zeros (empty for zero).
struct DecimalNumber {
  bool negative = false;
  std::u16string digits;
  std::int64_t scale = 0;
};

bool isBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}
bool isDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

std::u16string_view trimmedOfBlanks(std::u16string_view text) {
  while (!text.empty() && isBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && isBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// Removes the character only when it comes first; otherwise the text is left untouched.
bool consume(std::u16string_view& text, char16_t c) {
  if (text.empty() || text.front() != c) {
    return false;
  }
  text.remove_prefix(1);
  return true;
}

// Returns true for a minus; a plus is skipped, and a missing sign counts as positive.
bool consumeSign(std::u16string_view& text) {
  if (consume(text, u'-')) {
    return true;
  }
  consume(text, u'+');
  return false;
}

// The result may be empty, and it is a view into the caller's text, not a copy.
std::u16string_view consumeDigits(std::u16string_view& text) {
  std::size_t count = 0;
  while (count < text.size() && isDigit(text[count])) {
    ++count;
  }
  const std::u16string_view digits = text.substr(0, count);
  text.remove_prefix(count);
  return digits;
}

// Saturates well beyond any exponent that could still give a value in range,
// and well within the range of the scale.
std::int64_t exponentValue(std::u16string_view digits, bool negative) {
  constexpr std::int64_t kLimit = std::int64_t{1} << 40;
  std::int64_t value = 0;
  for (const char16_t digit : digits) {
    // Clamping at each digit keeps the next multiplication by ten far from overflow, however long
    // the exponent is.
    value = std::min(kLimit, value * 10 + (digit - u'0'));
  }
  return negative ? -value : value;
}

// Sign, digits with an optional fraction (".5" and "5." included), optional
// exponent; nothing else.
std::optional<DecimalNumber> parseDecimal(std::u16string_view text) {
  DecimalNumber number;
  number.negative = consumeSign(text);
  const std::u16string_view integerDigits = consumeDigits(text);
  std::u16string_view fractionDigits;
  if (consume(text, u'.')) {
    fractionDigits = consumeDigits(text);
  }
  // A lone "." or a bare sign has no digits and is not a number.
  if (integerDigits.empty() && fractionDigits.empty()) {
    return std::nullopt;
  }
  if (consume(text, u'e') || consume(text, u'E')) {
    const bool negativeExponent = consumeSign(text);
    const std::u16string_view exponentDigits = consumeDigits(text);
    if (exponentDigits.empty()) {
      return std::nullopt;
    }
    number.scale = exponentValue(exponentDigits, negativeExponent);
  }
  // Anything left over, even a blank inside the text, makes the whole text invalid.
  if (!text.empty()) {
    return std::nullopt;
  }
  // The point is removed and made up for in the scale: "12.50e1" gives digits 1250 and scale 1 - 2
  // = -1, which is 125.
  number.digits = std::u16string(integerDigits) + std::u16string(fractionDigits);
  // When all digits are zeros the search gives npos, and erasing that many empties the string, the
  // form kept for zero.
  number.digits.erase(0, number.digits.find_first_not_of(u'0'));
  number.scale -= static_cast<std::int64_t>(fractionDigits.size());
  return number;
}

// Whether the dropped digits, read as a fraction 0.ddd, call for rounding the
// kept integer away from zero, ties going to the even integer.
bool roundsUp(std::u16string_view dropped, std::int64_t kept) {
  if (dropped.empty() || dropped.front() < u'5') {
    return false;
  }
  // Above one half: a first digit over 5, or a 5 with some nonzero digit after it.
  if (dropped.front() > u'5' || dropped.find_first_not_of(u'0', 1) != std::u16string_view::npos) {
    return true;
  }
  // Exactly one half: only an odd integer moves, so 3.5 gives 4 and 2.5 stays 2.
  return kept % 2 != 0;
}

// The magnitude rounded to a whole number; nullopt when it has more digits
// than any range of interest.
std::optional<std::int64_t> roundedMagnitude(const DecimalNumber& number) {
  constexpr std::int64_t kMaxIntegerDigits = 18;
  const auto digitCount = static_cast<std::int64_t>(number.digits.size());
  // How many digits stand before the decimal point; negative when zeros follow the point, as in
  // 0.05 with digits 5 and scale -2.
  const std::int64_t integerDigitCount = digitCount + number.scale;
  // Zero is settled before the size test, so "0e999" is 0 and not an overflow. A negative count
  // means a value below 0.1, which rounds to 0.
  if (number.digits.empty() || integerDigitCount < 0) {
    return 0;
  }
  // Eighteen digits, even after rounding up by one, fit in 64 bits, so the loop below cannot
  // overflow.
  if (integerDigitCount > kMaxIntegerDigits) {
    return std::nullopt;
  }
  std::int64_t magnitude = 0;
  for (std::int64_t i = 0; i < integerDigitCount; ++i) {
    // A positive scale runs past the digits and is filled with zeros: "12e3" gives 12000.
    const char16_t digit = i < digitCount ? number.digits[static_cast<std::size_t>(i)] : u'0';
    magnitude = magnitude * 10 + (digit - u'0');
  }
  // For 2.5 the kept part is 2 and the dropped part "5". With no integer digits, as in 0.51, all
  // digits are dropped and the kept value is 0, which rounds up to 1.
  const std::u16string_view dropped =
      integerDigitCount < digitCount
          ? std::u16string_view(number.digits).substr(static_cast<std::size_t>(integerDigitCount))
          : std::u16string_view();
  return roundsUp(dropped, magnitude) ? magnitude + 1 : magnitude;
}

std::int64_t numberFromText(std::u16string_view text, const IntegerRange& range) {
  const std::u16string_view trimmed = trimmedOfBlanks(text);
  const std::optional<DecimalNumber> number = parseDecimal(trimmed);
  if (!number) {
    throw Failure(Status::kTypeMismatch,
                  "the text \"" + utf16ToUtf8(text) + "\" cannot be read as " + range.name);
  }
  const std::optional<std::int64_t> magnitude = roundedMagnitude(*number);
  // Too many digits for 64 bits is reported as the same overflow as a value just past the bounds.
  if (!magnitude) {
    failOutOfRange(utf16ToUtf8(trimmed), range);
  }
  // The sign is applied after rounding, which is sound because ties to even treat both signs
  // alike.
  const std::int64_t value = number->negative ? -*magnitude : *magnitude;
  if (value < range.min || value > range.max) {
    failOutOfRange(utf16ToUtf8(trimmed), range);
  }
  return value;
}

// Empty reads as 0 and true as -1, not 1. Null and objects reach the last handler and fail.
std::int64_t toInteger(const Variant& value, const IntegerRange& range) {
  return std::visit(Overloaded{
                        [](Empty) -> std::int64_t { return 0; },
                        [](bool flag) -> std::int64_t { return flag ? -1 : 0; },
                        [&](std::int32_t integer) { return checkedInRange(integer, range); },
                        [&](double number) { return roundedDouble(number, range); },
                        [&](const std::u16string& text) { return numberFromText(text, range); },
                        [&](const auto&) -> std::int64_t { failCannotRead(value, range.name); },
                    },
                    value);
}

}  // namespace

std::int16_t toInt16(const Variant& value) {
  // The cast loses nothing, since the value has already been checked against the 16-bit bounds.
  return static_cast<std::int16_t>(toInteger(value, kInt16Range));
}

std::int32_t toInt32(const Variant& value) {
  return static_cast<std::int32_t>(toInteger(value, kInt32Range));
}

// Empty becomes an empty string, but Null fails, so the two are not interchangeable.
std::u16string toText(const Variant& value) {
  return std::visit(Overloaded{
                        [](Empty) { return std::u16string(); },
                        [](bool flag) { return std::u16string(flag ? u"True" : u"False"); },
                        [](std::int32_t integer) { return widened(std::to_string(integer)); },
                        [](double number) { return widened(formatDouble(number)); },
                        [](const std::u16string& text) { return text; },
                        [&](const auto&) -> std::u16string { failCannotRead(value, "text"); },
                    },
                    value);
}

// Takes over the string of an expiring value instead of copying it; other kinds go through the
// const overload.
std::u16string toText(Variant&& value) {
  if (auto* text = std::get_if<std::u16string>(&value)) {
    return std::move(*text);
  }
  return toText(std::as_const(value));
}

std::shared_ptr<MetadataObject> toMetadataObject(const Variant& value) {
  const auto* object = std::get_if<std::shared_ptr<MetadataObject>>(&value);
  // A value of the wrong kind is a type mismatch, while an object kind holding a null reference
  // fails as having no object. Callers may therefore dereference the result.
  if (object == nullptr) {
    failCannotRead(value, "an object");
  }
  if (*object == nullptr) {
    throw Failure(Status::kNoObject, "the object reference is Nothing");
  }
  return *object;
}

std::shared_ptr<MetadataObject> toMetadataObject(Variant&& value) {
  auto* object = std::get_if<std::shared_ptr<MetadataObject>>(&value);
  if (object == nullptr || *object == nullptr) {
    return toMetadataObject(std::as_const(value));  // which fails as it says
  }
  // Moving the pointer out avoids touching the reference count and leaves the source holding a
  // null reference.
  return std::move(*object);
}

// There is no catch-all handler here, so a kind that no handler accepts stops the build. The names
// are literals and stay valid for the whole run.
const char* variantKindName(const Variant& value) {
  return std::visit(Overloaded{
                        [](Empty) { return "Empty"; },
                        [](Null) { return "Null"; },
                        [](bool) { return "Boolean"; },
                        [](std::int32_t) { return "Long"; },
                        [](double) { return "Double"; },
                        [](const std::u16string&) { return "String"; },
                        [](const std::shared_ptr<MetadataObject>&) { return "Object"; },
                    },
                    value);
}

}  // namespace codewiz
