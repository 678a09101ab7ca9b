#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "describefile/DescribeFileStore.h"
#include "metadata/Variant.h"

// What the exact reader keeps on its own stack of open JSON containers, and
// what each expects of the value that comes next.
namespace codewiz::describe_file::exact {

enum class JsonKind { kNull, kTrue, kFalse, kNumber, kString, kObject, kArray };

// The open JSON containers, innermost last.
enum class FrameKind {
  kDocument,
  kTop,
  kObjects,
  kDescription,
  kBrace,  // a value in braces before its first key tells a description from a ref
  kRef,
  kAttributeList,
  kAttributeMap,
  kEntry,
};

// What the next value of a frame is read as.
enum class Expect {
  kKey,
  kTopLevel,
  kObjectsMap,
  kNamedDescription,
  kType,
  kAttributes,
  kListEntry,
  kEntryName,
  kAttributeValue,
  kRefName,
};

enum SeenKey : unsigned {
  kSeenObjects = 1,
  kSeenType = 2,
  kSeenAttributes = 4,
  kSeenName = 8,
  kSeenValue = 16,
};

struct Frame {
  FrameKind kind;
  Expect next;
  std::size_t openedAt;  // byte offset of the opening bracket
  FileObject* object = nullptr;
  std::size_t list = 0;       // the attributes being gathered for the object
  std::size_t attribute = 0;  // the one among them that a value or a ref fills
  unsigned seen = 0;
  bool nested = false;  // a description given as an attribute's value
};

// A scalar as the parser gives it; text not yet checked.
using Scalar = std::variant<Null, bool, std::int32_t, double, const std::string*>;

// A key that an object may hold once, and what its value is read as.
struct KnownKey {
  std::string_view name;
  SeenKey seen;
  Expect value;
};

// What a value must be where `expect` waits for it, for a message.
std::string expectation(Expect expect);

}  // namespace codewiz::describe_file::exact
