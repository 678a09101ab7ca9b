// The package loader and all seven generation operations over descriptions
// of any shape, built from the fuzzer's bytes in a compact encoding: besides
// what a describe file can say (missing attributes, wrong kinds, refs in
// cycles, deep nesting), objects whose calls fail, lists that miscount their
// entries, entries that are Nothing, and values read one way that differ from
// the same value read the other. Every operation succeeds with text or fails
// with a status and a description, never otherwise.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "common/Status.h"
#include "common/Text.h"
#include "metadata/Metadata.h"
#include "metadata/Variant.h"
#include "model/LoadIssue.h"
#include "wizard/Converter.h"

using namespace codewiz;

namespace {

// Together these bound a tree at 24 * 10 = 240 attributes, which keeps a single input quick to
// run.
constexpr std::size_t kMaxObjects = 24;
constexpr std::size_t kMaxAttributes = 10;

// Attribute names to pick from. "GET" and "get" differ only in case, and "P0" and "P1" are also
// names that Pool::describe answers to.
const char16_t* const kNames[] = {
    u"Subprograms",
    u"Arguments",
    u"name",
    u"DataType",
    u"IO mode",
    u"DataSize",
    u"Precision",
    u"Scale",
    u"Next-Level-Arguments",
    u"TypeName",
    u"RefTDO",
    u"TypeCode",
    u"CollectionTypeCode",
    u"",
    u"P0",
    u"P1",
    u"GET",
    u"get",
    u"value",
    u"A\u0000B",
};

// Among these, 32767 and 32768, and -32768 and -32769, lie on either side of the 16-bit limits,
// and the last two are the 32-bit limits themselves.
const std::int32_t kIntegers[] = {0,
                                  1,
                                  2,
                                  12,
                                  16,
                                  96,
                                  108,
                                  122,
                                  247,
                                  248,
                                  250,
                                  251,
                                  32767,
                                  32768,
                                  -32768,
                                  -32769,
                                  -1,
                                  std::numeric_limits<std::int32_t>::max(),
                                  std::numeric_limits<std::int32_t>::min()};

// Halves that fall exactly between two integers, magnitudes far outside any integer type, and
// infinity and NaN, which have no integer value at all.
const double kDoubles[] = {0.5,
                           1.5,
                           2.5,
                           -0.5,
                           1e300,
                           -1e300,
                           1e-300,
                           32767.5,
                           -32768.5,
                           std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};

// Some of these read as numbers, with spaces, an exponent or too many digits for 64 bits, and some
// do not. The lone surrogate U+D800 is not valid UTF-16, so it has no UTF-8 form.
const char16_t* const kTexts[] = {u"in",
                                  u"out",
                                  u"in/out",
                                  u"IN",
                                  u"",
                                  u"12",
                                  u" 3 ",
                                  u"1e4",
                                  u"abc",
                                  u"-0.5",
                                  u"99999999999999999999",
                                  u"ADDRESS_T",
                                  u"\xD800",
                                  u"1e99999999999"};

// How a call of the facility answers.
enum class Answer : std::uint8_t { kNormally, kFails, kOutOfMemory, kNothing };

// Running out of memory is thrown as std::bad_alloc and not as a Failure, so code above must cope
// with both. Callers deal with kNormally and kNothing before they come here.
[[noreturn]] void failAs(Answer answer) {
  if (answer == Answer::kOutOfMemory) {
    throw std::bad_alloc();
  }
  throw Failure(Status::kInvalidArgument, "the facility failed");
}

// Three of the sixteen outcomes are abnormal, one for each kind. When the input has run out, the
// provider returns the lower bound, 0, which means kFails and not kNormally.
Answer consumeAnswer(FuzzedDataProvider& bytes) {
  // Mostly normal, so that the shapes behind a call get reached.
  switch (bytes.ConsumeIntegralInRange<int>(0, 15)) {
    case 0:
      return Answer::kFails;
    case 1:
      return Answer::kOutOfMemory;
    case 2:
      return Answer::kNothing;
    default:
      return Answer::kNormally;
  }
}

class Pool;

// A value as stored: a plain Variant, or the index of an object of the pool.
struct StoredValue {
  // Pool::resolve looks at nothing first, then at object, and uses plain only when neither is set.
  // An object of -1 means that no object is referred to.
  Variant plain;
  int object = -1;
  bool nothing = false;  // an object reference that is Nothing
};

// An attribute whose answers are all fixed while the tree is built, so that repeated reads of it
// agree. It holds its pool by plain pointer and is only reached through pointers that keep the
// pool alive.
class TreeAttribute final : public MetadataAttribute {
 public:
  TreeAttribute(Pool& pool) : pool_(&pool) {}

  Variant defaultValue() override;
  Variant value() override;
  std::u16string name() override {
    // A string has no Nothing to return, so that answer counts as normal here.
    if (nameAnswer_ != Answer::kNormally && nameAnswer_ != Answer::kNothing) {
      failAs(nameAnswer_);
    }
    return name_;
  }

  Pool* pool_;
  std::u16string name_;
  Answer nameAnswer_ = Answer::kNormally;
  // Governs value() and defaultValue() together: the two fail alike, even when defaultDiffers_
  // gives them different values.
  Answer valueAnswer_ = Answer::kNormally;
  StoredValue value_;
  StoredValue otherDefault_;  // what the default member gives, when it differs
  bool defaultDiffers_ = false;
};

// An object whose type, count and attribute lookup can each fail independently of the others.
class TreeObject final : public MetadataObject {
 public:
  TreeObject(Pool& pool) : pool_(&pool) {}

  std::int32_t type() override {
    if (typeAnswer_ != Answer::kNormally && typeAnswer_ != Answer::kNothing) {
      failAs(typeAnswer_);
    }
    return type_;
  }
  std::int32_t count() override {
    if (countAnswer_ != Answer::kNormally && countAnswer_ != Answer::kNothing) {
      failAs(countAnswer_);
    }
    // With 3 attributes, an error of 2 reports 5, so that positions 3 and 4 throw when asked for,
    // and an error of -100 reports -97.
    return static_cast<std::int32_t>(attributes_.size()) + countError_;
  }
  std::shared_ptr<MetadataAttribute> attribute(const std::u16string& name) override;
  std::shared_ptr<MetadataAttribute> attribute(std::int32_t position) override;
  // The address serves as identity because the pool holds each object by unique_ptr, so it never
  // moves while the pool lives.
  const void* identity() const override { return this; }

  Pool* pool_;
  std::int32_t type_ = 0;
  Answer typeAnswer_ = Answer::kNormally;
  Answer countAnswer_ = Answer::kNormally;
  std::int32_t countError_ = 0;  // how far count() is off
  // Applies to lookup by name and by position alike, and to every attribute of the object at once.
  Answer attributeAnswer_ = Answer::kNormally;
  std::vector<std::unique_ptr<TreeAttribute>> attributes_;
};

// Owns every object; what it hands out shares it, so that objects may refer
// to each other in cycles without owning each other.
class Pool : public Database, public std::enable_shared_from_this<Pool> {
 public:
  // Objects are known by index: "P0" is the first, "P1" the second. A pool of one object therefore
  // refuses "P1" with a Failure. The name passed in is left unchanged.
  std::shared_ptr<MetadataObject> describe(std::u16string& name) override {
    const std::u16string asked = name;
    for (std::size_t index = 0; index < objects_.size(); ++index) {
      if (asked == u"P" + utf8ToUtf16(std::to_string(index)).value()) {
        switch (describeAnswers_[index]) {
          case Answer::kNormally:
            return share(objects_[index].get());
          case Answer::kNothing:
            return nullptr;
          default:
            failAs(describeAnswers_[index]);
        }
      }
    }
    throw Failure(Status::kInvalidArgument, "no such object");
  }

  template <typename Member>
  std::shared_ptr<Member> share(Member* member) {
    // The aliasing constructor: the result points at the member but counts as a reference to the
    // pool. It needs the pool itself to be held by a shared_ptr, as build() does, or
    // shared_from_this() throws.
    return std::shared_ptr<Member>(shared_from_this(), member);
  }

  // Turns a stored index into a pointer only when the value is read. Storing shared pointers
  // instead would make the pool own itself through its objects, and it would never be freed.
  Variant resolve(const StoredValue& stored) {
    if (stored.nothing) {
      // A Variant that holds a null object pointer, which is a different thing from an Empty or
      // Null value.
      return std::shared_ptr<MetadataObject>();
    }
    if (stored.object >= 0) {
      return share<MetadataObject>(objects_[static_cast<std::size_t>(stored.object)].get());
    }
    return stored.plain;
  }

  std::vector<std::unique_ptr<TreeObject>> objects_;
  // Runs parallel to objects_: describe() indexes both with the same number, so they must have the
  // same length.
  std::vector<Answer> describeAnswers_;
};

Variant TreeAttribute::value() {
  if (valueAnswer_ != Answer::kNormally && valueAnswer_ != Answer::kNothing) {
    failAs(valueAnswer_);
  }
  return pool_->resolve(value_);
}

Variant TreeAttribute::defaultValue() {
  if (valueAnswer_ != Answer::kNormally && valueAnswer_ != Answer::kNothing) {
    failAs(valueAnswer_);
  }
  // The value read the other way: otherDefault_ takes the place of value_ only when the input
  // asked for a difference.
  return pool_->resolve(defaultDiffers_ ? otherDefault_ : value_);
}

// Compares the stored names exactly, case included, and the first of several equal names wins. It
// reads name_ directly, so an attribute whose own name() fails can still be found by name.
std::shared_ptr<MetadataAttribute> TreeObject::attribute(const std::u16string& name) {
  if (attributeAnswer_ == Answer::kNothing) {
    return nullptr;
  }
  if (attributeAnswer_ != Answer::kNormally) {
    failAs(attributeAnswer_);
  }
  for (const std::unique_ptr<TreeAttribute>& candidate : attributes_) {
    if (candidate->name_ == name) {
      return pool_->share<MetadataAttribute>(candidate.get());
    }
  }
  throw Failure(Status::kInvalidArgument, "no attribute of that name");
}

std::shared_ptr<MetadataAttribute> TreeObject::attribute(std::int32_t position) {
  if (attributeAnswer_ == Answer::kNothing) {
    return nullptr;
  }
  if (attributeAnswer_ != Answer::kNormally) {
    failAs(attributeAnswer_);
  }
  // Checked against the real number of attributes and not against count(), so a miscounting list
  // still cannot be read past its end.
  if (position < 0 || static_cast<std::size_t>(position) >= attributes_.size()) {
    throw Failure(Status::kPositionOutOfRange, "no attribute at that position");
  }
  return pool_->share<MetadataAttribute>(attributes_[static_cast<std::size_t>(position)].get());
}

// Needs at least one object in the pool, since the object case picks an index from 0 to
// objectCount - 1.
StoredValue consumeValue(FuzzedDataProvider& bytes, std::size_t objectCount) {
  StoredValue stored;
  switch (bytes.ConsumeIntegralInRange<int>(0, 11)) {
    case 0:
      stored.plain = Empty{};
      break;
    case 1:
      stored.plain = Null{};
      break;
    case 2:
      stored.plain = bytes.ConsumeBool();
      break;
    case 3:
      stored.plain = bytes.PickValueInArray(kIntegers);
      break;
    case 4:
      stored.plain = bytes.ConsumeIntegral<std::int32_t>();
      break;
    case 5:
      stored.plain = bytes.PickValueInArray(kDoubles);
      break;
    case 6:
      stored.plain = std::u16string(bytes.PickValueInArray(kTexts));
      break;
    case 7:
      // Random bytes are often not valid UTF-8; those become "?" so that the input still yields a
      // text.
      stored.plain = utf8ToUtf16(bytes.ConsumeRandomLengthString(16)).value_or(u"?");
      break;
    case 8:
      stored.nothing = true;
      break;
    default:  // the most common: an object, which builds the tree
      // Cases 9 to 11 all land here, 3 of 12. The index may be that of the very object being
      // filled or of one not filled yet, which is how cycles and shared children arise.
      stored.object = bytes.ConsumeIntegralInRange<int>(0, static_cast<int>(objectCount) - 1);
      break;
  }
  return stored;
}

// One name in eight comes from raw bytes; the others come from the table, so that lookups by known
// names often succeed.
std::u16string consumeName(FuzzedDataProvider& bytes) {
  if (bytes.ConsumeIntegralInRange<int>(0, 7) == 0) {
    return utf8ToUtf16(bytes.ConsumeRandomLengthString(16)).value_or(u"?");
  }
  return bytes.PickValueInArray(kNames);
}

// Works in two passes, first creating the objects and then filling them, so that an attribute can
// refer to an object further on in the pool.
std::shared_ptr<Pool> build(FuzzedDataProvider& bytes) {
  auto pool = std::make_shared<Pool>();
  const auto objectCount = bytes.ConsumeIntegralInRange<std::size_t>(1, kMaxObjects);
  for (std::size_t index = 0; index < objectCount; ++index) {
    pool->objects_.push_back(std::make_unique<TreeObject>(*pool));
    pool->describeAnswers_.push_back(Answer::kNormally);
  }
  // Stops when the bytes run out. The objects left over stay empty and answer normally; filling
  // them from exhausted input would make each of them fail.
  for (std::size_t index = 0; index < objectCount && bytes.remaining_bytes() > 0; ++index) {
    TreeObject& object = *pool->objects_[index];
    pool->describeAnswers_[index] = consumeAnswer(bytes);
    object.type_ = bytes.ConsumeBool() ? bytes.PickValueInArray(kIntegers)
                                       : bytes.ConsumeIntegral<std::int32_t>();
    object.typeAnswer_ = consumeAnswer(bytes);
    object.countAnswer_ = consumeAnswer(bytes);
    object.attributeAnswer_ = consumeAnswer(bytes);
    // Half of the eight entries are 0, so that about half of the objects count correctly.
    object.countError_ = bytes.PickValueInArray({0, 0, 0, 0, 1, 2, -1, -100});
    const auto attributeCount = bytes.ConsumeIntegralInRange<std::size_t>(0, kMaxAttributes);
    for (std::size_t position = 0; position < attributeCount; ++position) {
      auto attribute = std::make_unique<TreeAttribute>(*pool);
      attribute->name_ = consumeName(bytes);
      attribute->nameAnswer_ = consumeAnswer(bytes);
      attribute->valueAnswer_ = consumeAnswer(bytes);
      attribute->value_ = consumeValue(bytes, objectCount);
      // One attribute in eight gets a second value, and only then are bytes spent on it.
      attribute->defaultDiffers_ = bytes.ConsumeIntegralInRange<int>(0, 7) == 0;
      if (attribute->defaultDiffers_) {
        attribute->otherDefault_ = consumeValue(bytes, objectCount);
      }
      object.attributes_.push_back(std::move(attribute));
    }
  }
  return pool;
}

}  // namespace

// Builds one pool from the input and runs the operations over its first three names. Names beyond
// the pool's size are asked for too, which exercises a describe() that finds nothing.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider bytes(data, size);
  const std::shared_ptr<Pool> pool = build(bytes);

  Converter converter;
  converter.Init(pool);
  // "get" and "P1" can match names from kNames, so that operations for one subprogram may find
  // something to work on.
  for (const std::u16string package : {u"P0", u"P1", u"P2"}) {
    fuzz::runEveryOperation(converter, package, {u"get", u"P1", u""});
  }
  // Takes this input's pool away from the converter, so that nothing of it carries over to the
  // next input.
  converter.Init(nullptr);
  return 0;
}
