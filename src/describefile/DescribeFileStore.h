#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/BlockSequence.h"
#include "common/SourcePlace.h"
#include "common/TextBlocks.h"
#include "describefile/AttributeNames.h"
#include "describefile/DescribeFileError.h"
#include "metadata/Metadata.h"

// The objects that describe files describe, as both readers of describe files
// build them: the objects and attributes of all files read together live in
// one store, in flat sequences, with attribute names kept once and text kept
// as UTF-8 until it is asked for. Of a stored object whose description is
// small, the store keeps its name and type and reads the description again
// when it is asked for, into a part of its own (DeferredDescriptions).
namespace codewiz::describe_file {

class FileObject;
struct Store;

// One attribute as the store keeps it, in 16 bytes: millions of them make up
// most of the store. The attribute handed out is a FileAttributeHandle.
class FileAttribute {
 public:
  enum class Kind : std::uint8_t { kEmpty, kNull, kBool, kInt32, kDouble, kText, kObject, kRef };

  explicit FileAttribute(NameId name = kNoName) : name_(name) {}

  Variant value() const;

  NameId storedName() const { return name_; }
  void setName(NameId name) { name_ = name; }
  Kind kind() const { return kind_; }

  void setNull() { kind_ = Kind::kNull; }
  void setBool(bool value) { set(Kind::kBool).boolean = value; }
  void setInt32(std::int32_t value) { set(Kind::kInt32).int32 = value; }
  void setDouble(double value) { set(Kind::kDouble).number = value; }
  void setText(const char* stored) { set(Kind::kText).text = stored; }
  void setObject(FileObject* object) { set(Kind::kObject).object = object; }
  // A ref waiting for all files to be read: its index among its part's refs.
  void setRef(std::size_t ref) { set(Kind::kRef).ref = ref; }
  std::size_t ref() const { return payload_.ref; }
  // The object it holds; null for every other kind of value.
  FileObject* object() const { return kind_ == Kind::kObject ? payload_.object : nullptr; }

 private:
  union Payload {
    bool boolean;
    std::int32_t int32;
    double number;
    const char* text;
    FileObject* object;
    std::size_t ref;
  };
  Payload& set(Kind kind) {
    kind_ = kind;
    return payload_;
  }

  Payload payload_{};
  NameId name_;
  Kind kind_ = Kind::kEmpty;
};

static_assert(sizeof(FileAttribute) == 16);

// An attribute handed out by its object, sharing what the object lives in.
class FileAttributeHandle final : public MetadataAttribute {
 public:
  FileAttributeHandle(std::shared_ptr<const void> owner, const FileAttribute& attribute,
                      const AttributeName* name)
      : owner_(std::move(owner)), attribute_(&attribute), name_(name) {}

  Variant defaultValue() override { return value(); }
  Variant value() override { return attribute_->value(); }
  std::u16string name() override { return name_ != nullptr ? name_->text : std::u16string(); }

 private:
  std::shared_ptr<const void> owner_;
  const FileAttribute* attribute_;
  const AttributeName* name_;  // null for an entry without a name
};

class StorePart;

// An object as the store keeps it, in 40 bytes on 64-bit machines: its
// place's source is its part's.
class FileObject final : public MetadataObject {
 public:
  // The most attributes an object holds: count() gives an int32.
  static constexpr std::size_t kMaxAttributes = std::numeric_limits<std::int32_t>::max();

  FileObject(StorePart& part, SourcePlace place)
      : part_(&part), line_(place.line), column_(place.column) {}

  std::int32_t type() override;
  std::int32_t count() override { return static_cast<std::int32_t>(count_); }
  std::shared_ptr<MetadataAttribute> attribute(const std::u16string& name) override;
  std::shared_ptr<MetadataAttribute> attribute(std::int32_t position) override;
  Variant read(const std::u16string& name) override { return named(name).value(); }
  Variant readEntry(std::int32_t position) override { return atPosition(position).value(); }
  MetadataObject& readObject(const std::u16string& name,
                             std::shared_ptr<MetadataObject>& holder) override {
    return lent(named(name), holder);
  }
  MetadataObject& readEntryObject(std::int32_t position,
                                  std::shared_ptr<MetadataObject>& holder) override {
    return lent(atPosition(position), holder);
  }
  // A description read again is the stored object it describes.
  const void* identity() const override;

  // This object, sharing what it lives in; for a deferred stored object,
  // what reads its description when it is first asked for.
  std::shared_ptr<MetadataObject> share();
  StorePart& part() const { return *part_; }
  // A stored object whose description is read again from its file whenever
  // it is asked for (DeferredDescriptions): it keeps only its type, its
  // number of attributes and, in place of its attributes, its place among its
  // part's deferred descriptions.
  bool deferred() const { return (first_ & kDeferredBit) != 0; }
  std::size_t deferredIndex() const { return first_ & ~kDeferredBit; }
  void setDeferred(std::size_t index) { first_ = index | kDeferredBit; }
  bool hasType() const { return hasType_ != 0; }
  // The attribute at a 0-based position below count().
  const FileAttribute& storedAttribute(std::size_t position) const;
  SourcePlace place() const;
  void setType(std::int32_t type) {
    type_ = type;
    hasType_ = true;
  }
  // `count` at most kMaxAttributes.
  void setAttributes(std::size_t first, std::size_t count) {
    first_ = first;
    count_ = static_cast<std::uint32_t>(count) & kMaxAttributes;
  }
  // The type and attributes of `read`, an object of the same part that its
  // description was read into before this one was made.
  void takeDescriptionOf(const FileObject& read) {
    first_ = read.first_;
    count_ = read.count_;
    hasType_ = read.hasType_;
    type_ = read.type_;
  }

 private:
  const FileAttribute& named(const std::u16string& name);
  // The first attribute of that name, compared by its sketch and text.
  const FileAttribute& namedBySketch(const std::u16string& name) const;
  // The first attribute whose name is `name` in its part's names; null when
  // none is.
  const FileAttribute* withName(NameId name) const;
  const FileAttribute& atPosition(std::int32_t position);
  // The attribute's object, which lives as long as the store does.
  static MetadataObject& lent(const FileAttribute& attribute,
                              std::shared_ptr<MetadataObject>& holder);
  std::string describedAt() const;

  static constexpr std::size_t kDeferredBit = std::size_t{1}
                                              << (std::numeric_limits<std::size_t>::digits - 1);

  StorePart* part_;
  std::size_t first_ = 0;  // into the part's attributes, or kDeferredBit and the deferred index
  std::uint32_t count_ : 31 = 0;
  std::uint32_t hasType_ : 1 = 0;
  std::int32_t type_ = 0;
  std::uint32_t line_;
  std::uint32_t column_;
};

static_assert(sizeof(void*) != 8 || sizeof(FileObject) == 40);

// A ref waiting for all files to be read.
struct PendingRef {
  std::string_view name;  // UTF-8, in the part's ref names
  SourcePlace place;
};

// A name or text in JSON's quotes, for messages.
std::string inQuotes(std::string_view utf8);
std::string inQuotes(std::u16string_view text);

// The message for a stored object's name that the files read together
// describe twice, at `place` and, before, at `earlier`.
std::string describedTwice(const std::string& place, std::string_view name,
                           const std::string& earlier);

// The message for a file whose text, read again, is no longer what it was.
DescribeFileError changedWhileRead(const std::string& sourceName);

// The store keeps its stored objects' names in shards, by their hash, so that
// the parts' names are joined side by side, each shard on one thread.
constexpr std::size_t kNameShards = 64;
inline std::size_t nameShard(std::string_view utf8) {
  return std::hash<std::string_view>()(utf8) % kNameShards;
}

// Where a stored object's description stands in its file, for reading it
// again (DeferredDescriptions), and what reading it added to the part the
// first time, which reading it again must give again.
struct DeferredDescription {
  std::size_t offset;  // of its opening brace in the file's text
  std::size_t size;    // up to where the next key or the end of "objects" begins
  std::uint32_t line;  // of the opening brace
  std::uint32_t column;
  std::size_t objects;  // inside it, the description itself not counted
  std::size_t attributes;
  std::size_t textBytes;
  std::uint64_t hash;  // of its text, to tell whether the file still holds it

  static std::uint64_t hashOf(std::string_view text);
};

// The sizes of a part that holds one description read again.
struct DescriptionSizes {
  std::size_t objects;
  std::size_t attributes;
  std::size_t textBytes;
};

// What one describe file adds to the store: its objects with their
// attributes and texts, the attribute names it uses, its refs and the names of
// its stored objects. One thread builds a part, alone, so that files are read
// side by side; the parts are joined in the order of the files once all are
// read. A part of its own, owned by what it is handed out through, holds one
// stored object's description read again from its file.
class StorePart : public std::enable_shared_from_this<StorePart> {
 public:
  StorePart(Store& store, std::uint32_t source) : store_(store), source_(source), names_(this) {}
  // A part for one description of `file`'s, read again: it uses the names
  // that `file` holds, which reading the file found already, and shares the
  // store.
  StorePart(std::shared_ptr<Store> store, const StorePart& file, const DescriptionSizes& sizes);
  StorePart(const StorePart&) = delete;
  StorePart& operator=(const StorePart&) = delete;

  Store& store() const { return store_; }
  std::uint32_t source() const { return source_; }
  std::string placeText(const SourcePlace& place) const;
  // What keeps an object of this part alive: the store, or the part itself
  // when it holds one description read again.
  std::shared_ptr<const void> owner() const;
  // The object, sharing its owner(); a deferred one's description to come.
  std::shared_ptr<MetadataObject> share(FileObject& object) const;

  // A stored object of the file, in its order. Names are kept in UTF-8,
  // as the files give them and refs name them.
  struct NamedObject {
    std::string_view name;  // in the part's texts
    FileObject* object;
  };
  const std::vector<NamedObject>& namedObjects() const { return named_; }
  // The places in namedObjects() of those whose names fall in `shard`.
  const std::vector<std::size_t>& namedInShard(std::size_t shard) const {
    return namedByShard_[shard];
  }
  // Null when the file describes that name already.
  FileObject* newStoredObject(std::string_view name, SourcePlace place);
  // Room for `count` more stored objects, when their number is known.
  void reserveStoredObjects(std::size_t count) {
    byName_.reserve(byName_.size() + count);
    named_.reserve(named_.size() + count);
  }
  // Null when the file describes no object of that name.
  FileObject* storedObject(std::string_view name) const;
  // A ref to the object of that name, for once all files are read; the
  // result is what FileAttribute::setRef takes.
  std::size_t addRef(std::string_view name, SourcePlace place);

  FileObject& newObject(SourcePlace place) { return objects.emplace_back(*this, place); }
  // Gives the object its attributes, moved to the end of the part's.
  void finishObject(FileObject& object, std::vector<FileAttribute>& pending);

  // Whether the reader keeps of each stored object only where its
  // description stands (defer()), unless it is large.
  bool defers() const { return defers_; }
  void setDefers(bool defers) { defers_ = defers; }
  // What the part holds, to go back to once a stored object is read.
  struct Mark {
    std::size_t objects;
    std::size_t attributes;
    TextBlocks::Mark texts;
  };
  Mark mark() const { return Mark{objects.size(), attributes.size(), texts.mark()}; }
  // Drops what reading the stored object added since `since`, which its
  // description added, and keeps where that stands in the file instead.
  void defer(FileObject& stored, const Mark& since, std::size_t offset, std::string_view text,
             SourcePlace at);
  const std::vector<DeferredDescription>& deferred() const { return deferred_; }
  // Makes `stored` a deferred stored object of this part, whose description
  // another part read and deferred (`where`, one of its deferred()).
  void adoptDeferred(FileObject& stored, const DeferredDescription& where) {
    deferred_.push_back(where);
    stored.setDeferred(deferred_.size() - 1);
  }
  // Adds the attribute names of `other`, a part that read some of this
  // file's descriptions.
  void addAttributeNamesOf(const StorePart& other);

  // Resolves the refs of a description read again, each to the object of
  // that name; false when one names nothing.
  bool resolveRefsNow();

  // The name kept once for every attribute of that name in the part.
  NameId attributeName(std::string_view utf8, std::u16string text);
  NameId attributeName(std::string_view utf8);
  // Null for kNoName.
  const AttributeName* attributeNameOf(NameId name) const {
    return name == kNoName ? nullptr : &names_->attributeNames_[name];
  }
  const AttributeNameTable& attributeNames() const { return names_->attributeNames_; }

  // For a part of one description read again: its first object is the
  // description of `stored`, and has its identity.
  void setDescribed(const FileObject& stored) { described_ = &stored; }
  const void* identityOf(const FileObject& object) const {
    return described_ != nullptr && &object == &objects[0] ? described_ : &object;
  }

  BlockSequence<FileObject> objects;
  BlockSequence<FileAttribute> attributes;  // each object's one after another
  TextBlocks texts;
  std::vector<PendingRef> refs;
  TextBlocks refNames;  // dropped with the refs once they are resolved

 private:
  Store& store_;
  std::shared_ptr<Store> sharedStore_;  // for a part of one description, which shares the store
  const FileObject* described_ = nullptr;
  std::uint32_t source_;
  std::unordered_map<std::string_view, FileObject*> byName_;
  std::vector<NamedObject> named_;
  std::array<std::vector<std::size_t>, kNameShards> namedByShard_;
  bool defers_ = false;
  std::vector<DeferredDescription> deferred_;

  // The names of this part, or of the file's part for a description read
  // again, which only looks them up.
  const StorePart* names_;
  AttributeNameTable attributeNames_;

  // The names met last, by their length, first, middle and last byte: the
  // same dozen names make nearly all of a file's keys, and finding one here
  // costs one compare where the map hashes the whole name. The last byte
  // tells apart the names of entries numbered in turn (P_1, P_2, ...).
  struct RecentName {
    std::string_view utf8;  // as attributeNames_ keeps it
    NameId name = kNoName;
  };
  // The name's number, added when new; `text`, its UTF-16, is made from
  // `utf8` when null. A name met again is found among those met last, a
  // name met once is hashed once.
  NameId internAttributeName(std::string_view utf8, std::u16string* text);
  static std::size_t recentSlot(std::string_view utf8) {
    if (utf8.empty()) {
      return 0;
    }
    return (utf8.size() * 31 + static_cast<unsigned char>(utf8.front()) * 3 +
            static_cast<unsigned char>(utf8[utf8.size() / 2]) +
            static_cast<unsigned char>(utf8.back()) * 7) %
           kRecentNames;
  }
  static constexpr std::size_t kRecentNames = 64;
  std::array<RecentName, kRecentNames> recentNames_{};
};

class DeferredDescriptions;

// Every object of every file lives here, in the part of its file; handing one
// out shares this store. Once built, it only is read, from any thread.
struct Store : std::enable_shared_from_this<Store> {
  std::vector<std::string> sourceNames;
  // One per source, in the order of the files.
  std::vector<std::unique_ptr<StorePart>> parts;
  // The stored objects of all parts, by their names in UTF-8, the parts' own,
  // in the shard of each name.
  std::array<std::unordered_map<std::string_view, FileObject*>, kNameShards> byName;
  // Reads the descriptions of deferred stored objects again; null when its
  // descriptions are all kept as read.
  std::unique_ptr<DeferredDescriptions> deferred;

  Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  // Frees the parts side by side, on the threads allowed: the system takes
  // long to take back the hundreds of megabytes of a large store, page by
  // page, from one thread.
  ~Store();

  template <typename Member>
  std::shared_ptr<Member> share(Member* member) {
    return std::shared_ptr<Member>(shared_from_this(), member);
  }

  FileObject* find(std::string_view utf8) const {
    const auto& shard = byName[nameShard(utf8)];
    auto found = shard.find(utf8);
    return found == shard.end() ? nullptr : found->second;
  }

  std::string placeText(const SourcePlace& place) const;
};

}  // namespace codewiz::describe_file
