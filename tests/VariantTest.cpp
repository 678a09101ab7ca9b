/*
 * Checks how a Variant is read as a 16-bit or 32-bit integer, as text or as an object, and how its
 * kind is named. Successful conversions are compared by value; failing ones go through
 * expectFailure, which compares the status and a part of the message carried by the thrown
 * Failure. The integer conversions round first and check the range afterwards, and they report a
 * number that does not fit as overflow but a value that is no number as a type mismatch. Empty and
 * Null are distinct throughout: Empty reads as 0 or as empty text, while Null fails.
 */
#include "metadata/Variant.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "common/Status.h"
#include "metadata/Metadata.h"

namespace codewiz {
namespace {

using ::testing::HasSubstr;

// The least that satisfies the interface, for conversions that need an object but do not look into
// it. The address serves as identity, so two live stubs differ.
class StubObject : public MetadataObject {
 public:
  std::int32_t type() override { return 0; }
  std::int32_t count() override { return 0; }
  std::shared_ptr<MetadataAttribute> attribute(const std::u16string&) override { return nullptr; }
  std::shared_ptr<MetadataAttribute> attribute(std::int32_t) override { return nullptr; }
  const void* identity() const override { return this; }
};

// A Variant made from this is still of kind Object, though it refers to nothing; it is neither
// Null nor Empty.
const std::shared_ptr<MetadataObject> kNoObject;
// Comparisons with NaN are false, so a range check that only asks whether a value is too small or
// too large would let it through.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Runs the conversion and expects a Failure with this status whose detail contains the given part.
// Any other exception is not caught here and ends the calling test.
void expectFailure(const std::function<void()>& conversion, Status status,
                   const std::string& detailPart) {
  try {
    conversion();
    // Records the failure without throwing, so the handler below does not see it.
    ADD_FAILURE() << "no failure, expected " << statusHex(status);
  } catch (const Failure& failure) {
    // The statuses are compared in their hexadecimal text form so that a mismatch is readable,
    // with the detail added to explain what was raised instead.
    EXPECT_EQ(statusHex(failure.status()), statusHex(status)) << failure.detail();
    EXPECT_THAT(failure.detail(), HasSubstr(detailPart));
  }
}

// The expected value has 32 bits so that one type serves the tables of both integer widths.
struct IntegerCase {
  const char* label;
  // The type of the initializer selects the kind held: 7 is a Long, 7.5 a Double, u"7" a String
  // and true a Boolean.
  Variant value;
  std::int32_t expected;
};

struct FailureCase {
  const char* label;
  Variant value;
  Status status;
  std::string detailPart;
};

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Since rounding comes before the
// range check, -32768.5 becomes -32768 and fits. Text is judged by its decimal digits, not through
// a double: 2.50000000000000000001 gives 3, although the nearest double is 2.5 and would give 2.
// The value just below a half catches rounding done by adding 0.5, which gives 1 in double
// arithmetic.
const IntegerCase kInt16Conversions[] = {
    {"Empty", Empty{}, 0},
    {"True", true, -1},
    {"False", false, 0},
    {"largest Long in range", 32767, 32767},
    {"smallest Long in range", -32768, -32768},
    {"half rounds down to even", 2.5, 2},
    {"half rounds up to even", 3.5, 4},
    {"negative half rounds up to even", -2.5, -2},
    {"negative half rounds down to even", -3.5, -4},
    {"half of zero", 0.5, 0},
    {"negative half of zero", -0.5, 0},
    {"just below a half", 0.49999999999999994, 0},
    {"just above a half", 2.5000000000000004, 3},
    {"below a half at the top", 32767.4, 32767},
    {"half at the bottom rounds to even", -32768.5, -32768},
    {"negative zero", -0.0, 0},
    {"blanks around digits", u" 12 ", 12},
    {"tabs around digits", u"\t42\t", 42},
    {"sign, fraction and exponent", u"-3.5e1", -35},
    {"plus sign", u"+7", 7},
    {"upper-case exponent", u"1E2", 100},
    {"negative exponent", u"1200e-2", 12},
    {"signed positive exponent", u"0.5E+1", 5},
    {"text half rounds down to even", u"2.5", 2},
    {"text half rounds up to even", u"3.5", 4},
    {"text negative half", u"-2.5", -2},
    {"text above a half after zeros", u"2.500001", 3},
    {"text above a half beyond double precision", u"2.50000000000000000001", 3},
    {"text below a half", u"32767.4999", 32767},
    {"text half at the bottom", u"-32768.5", -32768},
    {"fraction only", u".5", 0},
    {"fraction only above a half", u".51", 1},
    {"trailing point", u"5.", 5},
    {"negative zero text", u"-0", 0},
    {"zero with fraction", u"0.000", 0},
    {"many leading zeros", u"00000000000000000000000012", 12},
    {"many trailing fraction zeros", u"12.000000000000000000000000", 12},
    {"many trailing integer zeros with a small exponent", u"100000000000000000000000e-20", 1000},
    {"vanishing exponent", u"7e-99999999999999999999", 0},
    {"zero with a huge exponent", u"0e99999999999999999999", 0},
};

TEST(Int16ConversionTest, ConvertsValuesInRange) {
  for (const IntegerCase& c : kInt16Conversions) {
    SCOPED_TRACE(c.label);
    // Catching the Failure inside the loop names the case and lets the remaining ones run;
    // uncaught, it would end the test.
    try {
      EXPECT_EQ(toInt16(c.value), c.expected);
    } catch (const Failure& failure) {
      ADD_FAILURE() << statusHex(failure.status()) << ": " << failure.detail();
    }
  }
}

// 32767.5 lies between 32767 and 32768, and the even one is out of range, hence overflow. Text
// that is a well-formed number overflows however large its exponent, even one too long for a
// 64-bit integer, whereas text that does not parse completely is a type mismatch. That includes
// hexadecimal, a decimal comma, the words for infinity and NaN, and digits outside ASCII. The
// message quotes a number without its surrounding blanks.
const FailureCase kInt16Failures[] = {
    {"Long above", 40000, Status::kOverflow,
     "the value 40000 is outside the range of a 16-bit integer"},
    {"Long below", -32769, Status::kOverflow, "-32769"},
    {"half at the top rounds out", 32767.5, Status::kOverflow, "32767.5"},
    {"Double below", -32768.6, Status::kOverflow, "-32768.6"},
    {"huge Double", 1e300, Status::kOverflow, "1E+300"},
    {"NaN", kNaN, Status::kOverflow, "16-bit integer"},
    {"infinity", kInfinity, Status::kOverflow, "16-bit integer"},
    {"negative infinity", -kInfinity, Status::kOverflow, "16-bit integer"},
    {"text above", u" 40000 ", Status::kOverflow,
     "the value 40000 is outside the range of a 16-bit integer"},
    {"text half at the top", u"32767.5", Status::kOverflow, "32767.5"},
    {"text above by exponent", u"3.2768e4", Status::kOverflow, "3.2768e4"},
    {"text of many digits", u"99999999999999999999", Status::kOverflow, "99999999999999999999"},
    {"text with a huge exponent", u"1e99999999999999999999", Status::kOverflow, "16-bit integer"},
    {"Null", Null{}, Status::kTypeMismatch, "a Null cannot be read as a 16-bit integer"},
    {"object", std::make_shared<StubObject>(), Status::kTypeMismatch, "an Object"},
    {"null object", kNoObject, Status::kTypeMismatch, "an Object"},
    {"empty text", u"", Status::kTypeMismatch, "the text \"\" cannot be read"},
    {"blanks only", u"   ", Status::kTypeMismatch, "16-bit integer"},
    {"letters", u"abc", Status::kTypeMismatch, "the text \"abc\""},
    {"digits and letters", u"12abc", Status::kTypeMismatch, "12abc"},
    {"blank between digits", u"1 2", Status::kTypeMismatch, "1 2"},
    {"exponent without mantissa", u"e5", Status::kTypeMismatch, "e5"},
    {"exponent without digits", u"1e", Status::kTypeMismatch, "1e"},
    {"signed exponent without digits", u"1e+", Status::kTypeMismatch, "1e+"},
    {"point alone", u".", Status::kTypeMismatch, "\".\""},
    {"sign alone", u"+", Status::kTypeMismatch, "\"+\""},
    {"two signs", u"--1", Status::kTypeMismatch, "--1"},
    {"hexadecimal", u"0x10", Status::kTypeMismatch, "0x10"},
    {"decimal comma", u"1,5", Status::kTypeMismatch, "1,5"},
    {"infinity text", u"inf", Status::kTypeMismatch, "inf"},
    {"NaN text", u"nan", Status::kTypeMismatch, "nan"},
    {"full-width digits", u"\uFF11\uFF12", Status::kTypeMismatch, "\xEF\xBC\x91\xEF\xBC\x92"},
};

TEST(Int16ConversionTest, FailsWithTheStatusAnAutomationClientSees) {
  for (const FailureCase& c : kInt16Failures) {
    SCOPED_TRACE(c.label);
    // Capturing by reference is sound because the conversion runs before expectFailure returns.
    expectFailure([&] { toInt16(c.value); }, c.status, c.detailPart);
  }
}

// A double holds the halves at these limits exactly, so they test the rounding itself:
// -2147483648.5 goes to the even -2147483648, the smallest value that fits.
const IntegerCase kInt32Conversions[] = {
    {"beyond 16 bits", 40000, 40000},
    {"largest Long", std::numeric_limits<std::int32_t>::max(), 2147483647},
    {"half at the bottom rounds to even", -2147483648.5, std::numeric_limits<std::int32_t>::min()},
    {"below a half at the top", 2147483647.4, 2147483647},
    {"text beyond 16 bits", u"40000", 40000},
    {"text at the bottom", u"-2147483648", std::numeric_limits<std::int32_t>::min()},
    {"True", true, -1},
};

TEST(Int32ConversionTest, ConvertsValuesInRange) {
  for (const IntegerCase& c : kInt32Conversions) {
    SCOPED_TRACE(c.label);
    try {
      EXPECT_EQ(toInt32(c.value), c.expected);
    } catch (const Failure& failure) {
      ADD_FAILURE() << statusHex(failure.status()) << ": " << failure.detail();
    }
  }
}

// The top limit is odd, so 2147483647.5 rounds to 2147483648 and no longer fits. The two integer
// texts each lie one step beyond a limit.
const FailureCase kInt32Failures[] = {
    {"half at the top rounds out", 2147483647.5, Status::kOverflow,
     "is outside the range of a 32-bit integer"},
    {"Double above", 1e10, Status::kOverflow, "10000000000"},
    {"text above", u"2147483648", Status::kOverflow, "2147483648"},
    {"text below", u"-2147483649", Status::kOverflow, "-2147483649"},
    {"Null", Null{}, Status::kTypeMismatch, "a Null cannot be read as a 32-bit integer"},
    {"letters", u"x", Status::kTypeMismatch, "32-bit integer"},
};

TEST(Int32ConversionTest, FailsWithTheStatusAnAutomationClientSees) {
  for (const FailureCase& c : kInt32Failures) {
    SCOPED_TRACE(c.label);
    expectFailure([&] { toInt32(c.value); }, c.status, c.detailPart);
  }
}

// Doubles are written with at most 15 significant digits, which turns 0.1 + 0.2 into 0.3. Fixed
// notation reaches up to 15 integer digits and down to 0.0001; beyond that comes an exponent with
// a sign and at least two digits, as in 1E-05. So 1234567890123456 is rounded to
// 1.23456789012346E+15. Text keeps its blanks here, unlike in the integer conversions, and True
// becomes a word rather than -1.
TEST(TextConversionTest, WritesValuesAsAutomationDoes) {
  const struct {
    const char* label;
    Variant value;
    std::u16string expected;
  } cases[] = {
      {"text unchanged", u" Log Text ", u" Log Text "},
      {"Empty", Empty{}, u""},
      {"True", true, u"True"},
      {"False", false, u"False"},
      {"zero", 0, u"0"},
      {"negative Long", -42, u"-42"},
      {"smallest Long", std::numeric_limits<std::int32_t>::min(), u"-2147483648"},
      {"simple fraction", 1.5, u"1.5"},
      {"negative fraction", -1.5, u"-1.5"},
      {"inexact fraction", 0.1, u"0.1"},
      {"sum rounded to 15 digits", 0.1 + 0.2, u"0.3"},
      {"third", 1.0 / 3.0, u"0.333333333333333"},
      {"whole Double", 100.0, u"100"},
      {"15 digits stay fixed", 123456789012345.0, u"123456789012345"},
      {"16 digits take an exponent", 1234567890123456.0, u"1.23456789012346E+15"},
      {"large power of ten", 1e20, u"1E+20"},
      {"exponent of two digits", 1e-5, u"1E-05"},
      {"smallest fixed form", 0.0001, u"0.0001"},
      {"rounded to 15 digits", 123456789012345678.0, u"1.23456789012346E+17"},
      {"three-digit exponent", 2.5e-300, u"2.5E-300"},
      {"negative zero", -0.0, u"0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(toText(c.value), c.expected);
  }
}

// An empty object reference fails like a real object does, because the kind decides and not what
// is referred to.
TEST(TextConversionTest, FailsForNullAndObjects) {
  const FailureCase cases[] = {
      {"Null", Null{}, Status::kTypeMismatch, "a Null cannot be read as text"},
      {"object", std::make_shared<StubObject>(), Status::kTypeMismatch,
       "an Object cannot be read as text"},
      {"null object", kNoObject, Status::kTypeMismatch, "an Object"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.label);
    expectFailure([&] { toText(c.value); }, c.status, c.detailPart);
  }
}

TEST(MetadataObjectConversionTest, GivesTheObjectHeld) {
  const auto object = std::make_shared<StubObject>();
  // The cast to the base pointer makes the Variant hold an object reference. Comparing shared
  // pointers compares addresses, so the very same object must come back.
  EXPECT_EQ(toMetadataObject(Variant(std::shared_ptr<MetadataObject>(object))), object);
}

// A reference to nothing has the right kind and so gets a status of its own, while other kinds are
// type mismatches. Empty fails here too, although it converts to a number and to text.
TEST(MetadataObjectConversionTest, FailsForEverythingElse) {
  const FailureCase cases[] = {
      {"null reference", kNoObject, Status::kNoObject, "Nothing"},
      {"Empty", Empty{}, Status::kTypeMismatch, "an Empty cannot be read as an object"},
      {"Null", Null{}, Status::kTypeMismatch, "a Null"},
      {"Long", 12, Status::kTypeMismatch, "a Long"},
      {"text", u"PKG", Status::kTypeMismatch, "a String"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.label);
    expectFailure([&] { toMetadataObject(c.value); }, c.status, c.detailPart);
  }
}

// These names also appear in the conversion messages, as in "a Long" or "an Empty". The null
// reference is still named Object.
TEST(VariantKindNameTest, NamesEachKindAsAutomationDoes) {
  const struct {
    Variant value;
    std::string name;
  } cases[] = {
      {Empty{}, "Empty"}, {Null{}, "Null"}, {true, "Boolean"},     {7, "Long"},
      {7.5, "Double"},    {u"7", "String"}, {kNoObject, "Object"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(variantKindName(c.value), c.name);
  }
}

}  // namespace
}  // namespace codewiz
