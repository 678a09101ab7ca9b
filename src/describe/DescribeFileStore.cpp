/*
 * Keeps described objects in compact form and turns them into metadata values on request. An
 * object's attributes are one run in a sequence shared by all objects, an attribute refers to its
 * name by number, and text stays UTF-8 until value() converts it. Objects and attributes handed
 * out share ownership of the store, so they outlive the database they came from.
 */
#include "describe/DescribeFileStore.h"

#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

#include "common/Status.h"
#include "common/Text.h"

namespace codewiz::describe_file {

std::string inQuotes(std::string_view utf8) {
  // The replace handler puts a substitute character for malformed UTF-8, where the default one
  // would throw while a message is being built.
  return nlohmann::json(utf8).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string inQuotes(std::u16string_view text) {
  return inQuotes(utf16ToUtf8(text));
}

std::string_view StoredText::utf8() const {
  std::size_t length = 0;
  // Copied, not read through a pointer, because texts are packed without alignment: with an 8-byte
  // length, a 3-byte text takes 11 bytes.
  std::memcpy(&length, at_, sizeof length);
  return {at_ + sizeof length, length};
}

Variant FileAttribute::value() const {
  switch (kind_) {
    case Kind::kEmpty:
    case Kind::kRef:  // every ref is resolved before an object is handed out
      break;
    case Kind::kNull:
      return Null{};
    case Kind::kBool:
      return payload_.boolean;
    case Kind::kInt32:
      return payload_.int32;
    case Kind::kDouble:
      return payload_.number;
    case Kind::kText:
      // The readers let only well-formed UTF-8 in.
      return utf8ToUtf16(StoredText(payload_.text).utf8()).value_or(std::u16string());
    case Kind::kObject:
      return payload_.object->share();
  }
  return Empty{};
}

std::u16string FileAttributeHandle::name() {
  const AttributeName* name = store_->attributeNameOf(attribute_->storedName());
  return name != nullptr ? name->text : std::u16string();
}

std::shared_ptr<MetadataObject> FileObject::share() {
  // The pointer is to this object but the ownership is the store's, which must itself be held by a
  // shared_ptr.
  return store_->share<MetadataObject>(this);
}

const FileAttribute& FileObject::storedAttribute(std::size_t position) const {
  return store_->attributes[first_ + position];
}

std::int32_t FileObject::type() {
  // Tells a type that was never set from a stored 0.
  if (!hasType_) {
    throw Failure(Status::kInvalidArgument, describedAt() + " has no \"type\"");
  }
  return type_;
}

std::shared_ptr<MetadataAttribute> FileObject::attribute(const std::u16string& name) {
  return std::make_shared<FileAttributeHandle>(store_->shared_from_this(), named(name));
}

// Searches the object's run in order, so the first of two equal names is found. The sketch rules
// out most others in one compare: DataType and DataSize differ in their middle character, T
// against S. Equal sketches do not prove equal names, hence the full compare after it.
const FileAttribute& FileObject::named(const std::u16string& name) {
  const std::uint64_t sketch = AttributeName::sketchOf(name);
  for (std::size_t at = first_; at < first_ + count_; ++at) {
    const FileAttribute& candidate = store_->attributes[at];
    const AttributeName* candidateName = store_->attributeNameOf(candidate.storedName());
    if (candidateName != nullptr && candidateName->sketch == sketch &&
        std::u16string_view(candidateName->text) == name) {
      return candidate;
    }
  }
  throw Failure(Status::kInvalidArgument, describedAt() + " has no attribute " + inQuotes(name));
}

std::shared_ptr<MetadataAttribute> FileObject::attribute(std::int32_t position) {
  return std::make_shared<FileAttributeHandle>(store_->shared_from_this(), atPosition(position));
}

const FileAttribute& FileObject::atPosition(std::int32_t position) {
  // The sign is tested first, since a negative position would turn into a huge one in the cast.
  if (position < 0 || static_cast<std::size_t>(position) >= count_) {
    throw Failure(Status::kPositionOutOfRange, describedAt() + " has no attribute at position " +
                                                   std::to_string(position) + " (it has " +
                                                   std::to_string(count_) + ")");
  }
  return storedAttribute(static_cast<std::size_t>(position));
}

std::string FileObject::describedAt() const {
  return "the description at " + store_->placeText(place_);
}

const char* TextBlocks::add(std::string_view utf8) {
  const std::size_t length = utf8.size();
  const std::size_t needed = sizeof length + length;
  char* at = nullptr;
  if (needed > kBlockBytes / 4) {
    at = longTexts_.emplace_back(std::make_unique_for_overwrite<char[]>(needed)).get();
  } else {
    // used_ starts at kBlockBytes, so the first short text already opens a block. A new block has
    // room for any text that gets here, as that takes a quarter of it at most.
    if (needed > kBlockBytes - used_) {
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockBytes));
      used_ = 0;
    }
    at = blocks_.back().get() + used_;
    used_ += needed;
  }
  std::memcpy(at, &length, sizeof length);
  std::memcpy(at + sizeof length, utf8.data(), length);
  return at;
}

}  // namespace codewiz::describe_file

namespace codewiz {

using describe_file::AttributeName;
using Store = DescribeFileDatabase::Store;

std::string Store::placeText(const describe_file::SourcePlace& place) const {
  return sourceNames[place.source] + ":" + std::to_string(place.line) + ":" +
         std::to_string(place.column);
}

describe_file::NameId Store::knownAttributeName(std::string_view utf8) {
  RecentName& recent = recentNames_[recentSlot(utf8)];
  // An unused slot holds an empty view, which would match an empty name; the kNoName test sends
  // that one to the map.
  if (recent.name == describe_file::kNoName || recent.utf8 != utf8) {
    auto found = attributeNames_.find(utf8);
    if (found == attributeNames_.end()) {
      return describe_file::kNoName;
    }
    // The view is of the map's own key, which stays in place when the map grows, and not of the
    // caller's text, which may not last.
    recent = RecentName{found->first, found->second.id};
  }
  return recent.name;
}

describe_file::NameId Store::attributeName(std::string_view utf8, std::u16string_view text) {
  const describe_file::NameId known = knownAttributeName(utf8);
  if (known != describe_file::kNoName) {
    return known;
  }
  // The id is the name's index in namesById_, so the map entry and the pointer to it must be added
  // together, here only.
  const auto id = static_cast<describe_file::NameId>(namesById_.size());
  auto added = attributeNames_.emplace(std::string(utf8), AttributeName(text, id)).first;
  namesById_.push_back(&added->second);
  return id;
}

describe_file::NameId Store::attributeName(std::string_view utf8) {
  const describe_file::NameId known = knownAttributeName(utf8);
  if (known != describe_file::kNoName) {
    // A known name returns before any conversion to UTF-16.
    return known;
  }
  // The readers let only well-formed UTF-8 in.
  return attributeName(utf8, utf8ToUtf16(utf8).value_or(std::u16string()));
}

void Store::finishObject(FileObject& object, std::vector<FileAttribute>& pending) {
  // The start of the run is taken before the append: with 10 attributes stored and 3 pending, the
  // object gets 10 to 12. pending must hold this object's attributes alone, and is left empty for
  // the next.
  object.setAttributes(attributes.size(), static_cast<std::uint32_t>(pending.size()));
  attributes.append(pending);
  pending.clear();
}

}  // namespace codewiz
