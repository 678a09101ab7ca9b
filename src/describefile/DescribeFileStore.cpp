#include "describefile/DescribeFileStore.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

#include "common/Parallel.h"
#include "common/Status.h"
#include "common/Text.h"
#include "describefile/DeferredDescriptions.h"

namespace codewiz::describe_file {

std::string inQuotes(std::string_view utf8) {
  return nlohmann::json(utf8).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string inQuotes(std::u16string_view text) {
  return inQuotes(utf16ToUtf8(text));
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

std::string describedTwice(const std::string& place, std::string_view name,
                           const std::string& earlier) {
  return place + ": " + inQuotes(name) + " is already described at " + earlier +
         "; a name may be described only once in the files read together";
}

DescribeFileError changedWhileRead(const std::string& sourceName) {
  return DescribeFileError(sourceName +
                           ": the file changed while it was read; run the command again");
}

std::shared_ptr<MetadataObject> FileObject::share() {
  return part_->share(*this);
}

const FileAttribute& FileObject::storedAttribute(std::size_t position) const {
  return part_->attributes[first_ + position];
}

std::int32_t FileObject::type() {
  if (!hasType_) {
    throw Failure(Status::kInvalidArgument, describedAt() + " has no \"type\"");
  }
  return type_;
}

std::shared_ptr<MetadataAttribute> FileObject::attribute(const std::u16string& name) {
  const FileAttribute& found = named(name);
  return std::make_shared<FileAttributeHandle>(part_->owner(), found,
                                               part_->attributeNameOf(found.storedName()));
}

namespace {

// The name that a caller's string was last found to be in a part's names.
// Callers look the same few strings (constants of theirs) up millions of
// times, each in an object of a handful of attributes: comparing the
// attributes' numbers with one number costs half of comparing their names
// with the string. A string at the address of one since freed may hold
// another name: the attribute found by number is still compared with it.
struct LookedUpName {
  const AttributeNameTable* names = nullptr;
  const char16_t* text = nullptr;
  std::size_t size = 0;
  NameId name = kNoName;
};

constexpr std::size_t kLookedUpNames = 64;
thread_local std::array<LookedUpName, kLookedUpNames> lookedUpNames;

LookedUpName& lookedUpSlot(const AttributeNameTable& names, const std::u16string& text) {
  const auto mixed = (reinterpret_cast<std::uintptr_t>(text.data()) ^
                      (reinterpret_cast<std::uintptr_t>(&names) >> 4)) *
                     std::uint64_t{0x9E3779B97F4A7C15};
  return lookedUpNames[static_cast<std::size_t>(mixed >> 58)];
}

}  // namespace

const FileAttribute& FileObject::named(const std::u16string& name) {
  const AttributeNameTable& names = part_->attributeNames();
  LookedUpName& lookedUp = lookedUpSlot(names, name);
  if (lookedUp.names == &names && lookedUp.text == name.data() && lookedUp.size == name.size()) {
    // Compared as bytes, which for equality is the same and costs a third.
    const FileAttribute* found = withName(lookedUp.name);
    if (found != nullptr && names[lookedUp.name].text.size() == name.size() &&
        std::memcmp(names[lookedUp.name].text.data(), name.data(),
                    name.size() * sizeof(char16_t)) == 0) {
      return *found;
    }
  }
  const FileAttribute& found = namedBySketch(name);
  lookedUp = LookedUpName{&names, name.data(), name.size(), found.storedName()};
  return found;
}

const FileAttribute* FileObject::withName(NameId name) const {
  if (const FileAttribute* attributes = part_->attributes.inOneBlock(first_, count_)) {
    const FileAttribute* const end = attributes + count_;
    const FileAttribute* found = std::find_if(
        attributes, end, [name](const FileAttribute& each) { return each.storedName() == name; });
    return found != end ? found : nullptr;
  }
  for (std::size_t at = first_; at < first_ + count_; ++at) {
    const FileAttribute& candidate = part_->attributes[at];
    if (candidate.storedName() == name) {
      return &candidate;
    }
  }
  return nullptr;
}

const FileAttribute& FileObject::namedBySketch(const std::u16string& name) const {
  const std::uint64_t sketch = AttributeName::sketchOf(name);
  const AttributeNameTable& names = part_->attributeNames();
  for (std::size_t at = first_; at < first_ + count_; ++at) {
    const FileAttribute& candidate = part_->attributes[at];
    const NameId candidateName = candidate.storedName();
    if (candidateName != kNoName && names.sketchOf(candidateName) == sketch &&
        std::u16string_view(names[candidateName].text) == name) {
      return candidate;
    }
  }
  throw Failure(Status::kInvalidArgument, describedAt() + " has no attribute " + inQuotes(name));
}

std::shared_ptr<MetadataAttribute> FileObject::attribute(std::int32_t position) {
  const FileAttribute& found = atPosition(position);
  return std::make_shared<FileAttributeHandle>(part_->owner(), found,
                                               part_->attributeNameOf(found.storedName()));
}

const FileAttribute& FileObject::atPosition(std::int32_t position) {
  if (position < 0 || static_cast<std::size_t>(position) >= count_) {
    throw Failure(Status::kPositionOutOfRange, describedAt() + " has no attribute at position " +
                                                   std::to_string(position) + " (it has " +
                                                   std::to_string(count_) + ")");
  }
  return storedAttribute(static_cast<std::size_t>(position));
}

const void* FileObject::identity() const {
  return part_->identityOf(*this);
}

MetadataObject& FileObject::lent(const FileAttribute& attribute,
                                 std::shared_ptr<MetadataObject>& holder) {
  if (FileObject* object = attribute.object(); object != nullptr) {
    if (!object->deferred()) {
      return *object;
    }
    // A named type that many refs name is read once and kept: lent as it
    // is kept, without taking the lock of its description on every ref.
    if (FileObject* kept = object->part().store().deferred->keptDescription(*object)) {
      return *kept;
    }
  }
  holder = toMetadataObject(attribute.value());  // fails for every value but an object
  return *holder;
}

SourcePlace FileObject::place() const {
  return SourcePlace{part_->source(), line_, column_};
}

std::string FileObject::describedAt() const {
  return "the description at " + part_->placeText(place());
}

StorePart::StorePart(std::shared_ptr<Store> store, const StorePart& file,
                     const DescriptionSizes& sizes)
    : objects(BlockSequence<FileObject>::shiftFor(sizes.objects)),
      attributes(BlockSequence<FileAttribute>::shiftFor(sizes.attributes)),
      texts(sizes.textBytes),
      refNames(256),
      store_(*store),
      sharedStore_(std::move(store)),
      source_(file.source()),
      names_(file.names_),
      // The names that the file met last are those its descriptions use.
      recentNames_(file.recentNames_) {}

std::shared_ptr<const void> StorePart::owner() const {
  if (sharedStore_) {
    return shared_from_this();
  }
  return store_.shared_from_this();
}

std::shared_ptr<MetadataObject> StorePart::share(FileObject& object) const {
  if (object.deferred()) {
    return store_.deferred->handOut(object);
  }
  return std::shared_ptr<MetadataObject>(owner(), &object);
}

std::uint64_t DeferredDescription::hashOf(std::string_view text) {
  // Every text is hashed twice, when the file is read and when the
  // description is read again: eight bytes a step, each step a one-to-one
  // map of the hash for a given word, so that a change in any one word always
  // changes the hash. It tells a file changed by someone, not by an
  // adversary.
  constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15u;
  std::uint64_t hash = text.size() * kOdd;
  std::size_t at = 0;
  for (; text.size() - at >= 8; at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + at, sizeof word);
    hash = (hash ^ word) * kOdd;
  }
  if (at < text.size()) {
    std::uint64_t last = 0;
    std::memcpy(&last, text.data() + at, text.size() - at);
    hash = (hash ^ last) * kOdd;
  }
  return hash ^ (hash >> 29);
}

void StorePart::defer(FileObject& stored, const Mark& since, std::size_t offset,
                      std::string_view text, SourcePlace at) {
  deferred_.push_back(DeferredDescription{
      offset, text.size(), at.line, at.column, objects.size() - since.objects,
      attributes.size() - since.attributes, texts.bytesAdded() - since.texts.added,
      DeferredDescription::hashOf(text)});
  objects.truncate(since.objects);
  attributes.truncate(since.attributes);
  texts.rewind(since.texts);
  stored.setDeferred(deferred_.size() - 1);
}

bool StorePart::resolveRefsNow() {
  std::vector<FileObject*> targets(refs.size());
  for (std::size_t index = 0; index < refs.size(); ++index) {
    targets[index] = store_.find(refs[index].name);
    if (targets[index] == nullptr) {
      return false;
    }
  }
  if (!targets.empty()) {
    attributes.forEach([&](FileAttribute& attribute) {
      if (attribute.kind() == FileAttribute::Kind::kRef) {
        attribute.setObject(targets[attribute.ref()]);
      }
    });
  }
  refs = {};
  refNames = TextBlocks(256);
  return true;
}

std::string StorePart::placeText(const SourcePlace& place) const {
  return store_.placeText(place);
}

FileObject* StorePart::newStoredObject(std::string_view name, SourcePlace place) {
  // Kept before it is known to be new: a name described twice is a fault.
  const std::string_view kept = StoredText(texts.add(name)).utf8();
  auto [entry, added] = byName_.try_emplace(kept, nullptr);
  if (!added) {
    return nullptr;
  }
  entry->second = &newObject(place);
  namedByShard_[nameShard(kept)].push_back(named_.size());
  named_.push_back(NamedObject{kept, entry->second});
  return entry->second;
}

FileObject* StorePart::storedObject(std::string_view name) const {
  auto found = byName_.find(name);
  return found == byName_.end() ? nullptr : found->second;
}

std::size_t StorePart::addRef(std::string_view name, SourcePlace place) {
  refs.push_back(PendingRef{StoredText(refNames.add(name)).utf8(), place});
  return refs.size() - 1;
}

void StorePart::addAttributeNamesOf(const StorePart& other) {
  const AttributeNameTable& names = other.attributeNames_;
  for (NameId name = 0; name < names.size(); ++name) {
    const std::string_view utf8 = names.utf8(name);
    const std::size_t hash = AttributeNameTable::hashOf(utf8);
    if (attributeNames_.find(utf8, hash) == kNoName) {
      attributeNames_.add(utf8, names[name].text, hash);
    }
  }
}

NameId StorePart::internAttributeName(std::string_view utf8, std::u16string* text) {
  RecentName& recent = recentNames_[recentSlot(utf8)];
  if (recent.name != kNoName && recent.utf8 == utf8) {
    return recent.name;
  }
  const std::size_t hash = AttributeNameTable::hashOf(utf8);
  NameId name = names_->attributeNames_.find(utf8, hash);
  if (name == kNoName) {
    if (names_ != this) {
      // Reading the file found every name that it holds.
      throw changedWhileRead(store_.sourceNames[source_]);
    }
    // The readers let only well-formed UTF-8 in.
    name = attributeNames_.add(
        utf8, text != nullptr ? std::move(*text) : utf8ToUtf16(utf8).value_or(std::u16string()),
        hash);
  }
  recent = RecentName{names_->attributeNames_.utf8(name), name};
  return name;
}

NameId StorePart::attributeName(std::string_view utf8, std::u16string text) {
  return internAttributeName(utf8, &text);
}

NameId StorePart::attributeName(std::string_view utf8) {
  return internAttributeName(utf8, nullptr);
}

void StorePart::finishObject(FileObject& object, std::vector<FileAttribute>& pending) {
  if (pending.size() > FileObject::kMaxAttributes) {
    throw DescribeFileError(placeText(object.place()) + ": a description holds at most " +
                            std::to_string(FileObject::kMaxAttributes) + " attributes");
  }
  object.setAttributes(attributes.size(), pending.size());
  attributes.append(pending);
  pending.clear();
}

Store::Store() = default;

Store::~Store() {
  deferred.reset();
  byName = {};
  forEachIndex(parts.size(), [&](std::size_t source) { parts[source].reset(); });
}

std::string Store::placeText(const SourcePlace& place) const {
  return sourceNames[place.file] + ":" + std::to_string(place.line) + ":" +
         std::to_string(place.column);
}

}  // namespace codewiz::describe_file
