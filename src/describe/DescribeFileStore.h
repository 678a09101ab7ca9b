#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/SystemBlock.h"
#include "describe/DescribeFile.h"

// The objects that describe files describe, as both readers of describe files
// build them: every object and attribute of all files read together lives in
// one store, in flat sequences, with attribute names kept once and text kept
// as UTF-8 until it is asked for.
namespace codewiz::describe_file {

struct SourcePlace {
  std::uint32_t source = 0;  // index into the store's source names
  std::uint32_t line = 1;
  std::uint32_t column = 1;
};

// A line or column for a SourcePlace: the largest it holds beyond that.
inline std::uint32_t saturated(std::size_t number) {
  return static_cast<std::uint32_t>(
      std::min<std::size_t>(number, std::numeric_limits<std::uint32_t>::max()));
}

// An attribute name, kept once for all attributes of that name.
struct AttributeName {
  AttributeName(std::u16string_view name, std::uint32_t number)
      : text(name), sketch(sketchOf(name)), id(number) {}

  // The length and three characters of a name, told from another name's in
  // one compare: names of the same length (DataType, DataSize, TypeName)
  // mostly differ in them.
  static std::uint64_t sketchOf(std::u16string_view name) {
    if (name.empty()) {
      return 0;
    }
    return (std::uint64_t{name.size() & 0xFFFF} << 48) | (std::uint64_t{name.front()} << 32) |
           (std::uint64_t{name[name.size() / 2]} << 16) | std::uint64_t{name.back()};
  }

  std::u16string text;
  std::uint64_t sketch;
  std::uint32_t id;  // its place among the store's names
};

class FileObject;
using Store = DescribeFileDatabase::Store;

// Text of a value: the length, then the UTF-8 bytes, in the store's text
// blocks.
class StoredText {
 public:
  explicit StoredText(const char* at) : at_(at) {}
  std::string_view utf8() const;

 private:
  const char* at_;
};

// The number of an attribute name among the store's names.
using NameId = std::uint32_t;
constexpr NameId kNoName = std::numeric_limits<NameId>::max();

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

// An attribute handed out by its object, sharing the store it lives in.
class FileAttributeHandle final : public MetadataAttribute {
 public:
  FileAttributeHandle(std::shared_ptr<Store> store, const FileAttribute& attribute,
                      const AttributeName* name)
      : store_(std::move(store)), attribute_(&attribute), name_(name) {}

  Variant defaultValue() override { return value(); }
  Variant value() override { return attribute_->value(); }
  std::u16string name() override { return name_ != nullptr ? name_->text : std::u16string(); }

 private:
  std::shared_ptr<Store> store_;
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
  const void* identity() const override { return this; }

  // This object, sharing the store it lives in.
  std::shared_ptr<MetadataObject> share();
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

 private:
  const FileAttribute& named(const std::u16string& name);
  const FileAttribute& atPosition(std::int32_t position);
  // The attribute's object, which lives as long as the store does.
  static MetadataObject& lent(const FileAttribute& attribute,
                              std::shared_ptr<MetadataObject>& holder);
  std::string describedAt() const;

  StorePart* part_;
  std::size_t first_ = 0;  // into the part's attributes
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

// Blocks of memory that never move, for the text of values.
class TextBlocks {
 public:
  // Keeps the text; the result is what FileAttribute::setText takes.
  const char* add(std::string_view utf8);

 private:
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
  std::vector<SystemBlock> blocks_;
  std::size_t used_ = kBlockBytes;      // of the last block
  std::vector<SystemBlock> longTexts_;  // one block each
};

// A sequence whose elements never move, kept in large blocks taken from the
// system: the store holds millions of objects and attributes, and a block of
// thousands at a time costs one allocation where a deque's small blocks cost
// hundreds; freeing the store gives the blocks straight back.
template <typename Element>
class BlockSequence {
 public:
  BlockSequence() = default;
  ~BlockSequence() {
    for (std::size_t index = 0; index < size_; ++index) {
      std::destroy_at(slot(index));
    }
  }
  BlockSequence(const BlockSequence&) = delete;
  BlockSequence& operator=(const BlockSequence&) = delete;

  std::size_t size() const { return size_; }
  Element& operator[](std::size_t index) { return *slot(index); }
  const Element& operator[](std::size_t index) const { return *slot(index); }

  template <typename... Arguments>
  Element& emplace_back(Arguments&&... arguments) {
    makeRoom();
    Element* added = new (storage(size_)) Element(std::forward<Arguments>(arguments)...);
    ++size_;
    return *added;
  }
  void append(const std::vector<Element>& elements) {
    auto next = elements.begin();
    while (next != elements.end()) {
      makeRoom();
      const auto taken =
          std::min(static_cast<std::ptrdiff_t>(kBlock - size_ % kBlock), elements.end() - next);
      std::uninitialized_copy(next, next + taken, storage(size_));
      next += taken;
      size_ += static_cast<std::size_t>(taken);
    }
  }
  template <typename Visit>
  void forEach(Visit&& visit) {
    for (std::size_t index = 0; index < size_; ++index) {
      visit(*slot(index));
    }
  }

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 14;
  static_assert(alignof(Element) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

  // Where the element at `index` is, or goes.
  Element* storage(std::size_t index) const {
    return reinterpret_cast<Element*>(blocks_[index / kBlock].data()) + index % kBlock;
  }
  Element* slot(std::size_t index) const { return std::launder(storage(index)); }
  // A block for the next element when the last is full.
  void makeRoom() {
    if (size_ == blocks_.size() * kBlock) {
      blocks_.emplace_back(kBlock * sizeof(Element));
    }
  }

  std::vector<SystemBlock> blocks_;
  std::size_t size_ = 0;
};

// A name or text in JSON's quotes, for messages.
std::string inQuotes(std::string_view utf8);
std::string inQuotes(std::u16string_view text);

// The message for a stored object's name that the files read together
// describe twice, at `place` and, before, at `earlier`.
std::string describedTwice(const std::string& place, std::string_view name,
                           const std::string& earlier);

// The store keeps its stored objects' names in shards, by their hash, so that
// the parts' names are joined side by side, each shard on one thread.
constexpr std::size_t kNameShards = 64;
inline std::size_t nameShard(std::string_view utf8) {
  return std::hash<std::string_view>()(utf8) % kNameShards;
}

// What one describe file adds to the store: its objects with their
// attributes and texts, the attribute names it uses, its refs and the names of
// its stored objects. One thread builds a part, alone, so that files are read
// side by side; the parts are joined in the order of the files once all are
// read.
class StorePart {
 public:
  StorePart(Store& store, std::uint32_t source) : store_(store), source_(source) {}
  StorePart(const StorePart&) = delete;
  StorePart& operator=(const StorePart&) = delete;

  Store& store() const { return store_; }
  std::uint32_t source() const { return source_; }
  std::string placeText(const SourcePlace& place) const;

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
  // Null when the file describes no object of that name.
  FileObject* storedObject(std::string_view name) const;
  // A ref to the object of that name, for once all files are read; the
  // result is what FileAttribute::setRef takes.
  std::size_t addRef(std::string_view name, SourcePlace place);

  FileObject& newObject(SourcePlace place) { return objects.emplace_back(*this, place); }
  // Gives the object its attributes, moved to the end of the part's.
  void finishObject(FileObject& object, std::vector<FileAttribute>& pending);

  // The name kept once for every attribute of that name in the part.
  NameId attributeName(std::string_view utf8, std::u16string_view text);
  NameId attributeName(std::string_view utf8);
  // Null for kNoName.
  const AttributeName* attributeNameOf(NameId name) const {
    return name == kNoName ? nullptr : namesById_[name];
  }

  BlockSequence<FileObject> objects;
  BlockSequence<FileAttribute> attributes;  // each object's one after another
  TextBlocks texts;
  std::vector<PendingRef> refs;
  TextBlocks refNames;  // dropped with the refs once they are resolved

 private:
  Store& store_;
  std::uint32_t source_;
  std::unordered_map<std::string_view, FileObject*> byName_;
  std::vector<NamedObject> named_;
  std::array<std::vector<std::size_t>, kNameShards> namedByShard_;

  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>()(text);
    }
  };
  std::unordered_map<std::string, AttributeName, NameHash, std::equal_to<>> attributeNames_;
  std::vector<const AttributeName*> namesById_;  // into attributeNames_

  // The names met last, by their length, first, middle and last byte: the
  // same dozen names make nearly all of a file's keys, and finding one here
  // costs one compare where the map hashes the whole name. The last byte
  // tells apart the names of entries numbered in turn (P_1, P_2, ...).
  struct RecentName {
    std::string_view utf8;  // the key in attributeNames_
    NameId name = kNoName;
  };
  NameId knownAttributeName(std::string_view utf8);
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

}  // namespace codewiz::describe_file

namespace codewiz {

// Every object of every file lives here, in the part of its file; handing one
// out shares this store. Once built, it only is read, from any thread.
struct DescribeFileDatabase::Store : std::enable_shared_from_this<Store> {
  using FileObject = describe_file::FileObject;
  using StorePart = describe_file::StorePart;

  std::vector<std::string> sourceNames;
  // One per source, in the order of the files.
  std::vector<std::unique_ptr<StorePart>> parts;
  // The stored objects of all parts, by their names in UTF-8, the parts' own,
  // in the shard of each name.
  std::array<std::unordered_map<std::string_view, FileObject*>, describe_file::kNameShards> byName;

  Store() = default;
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
    const auto& shard = byName[describe_file::nameShard(utf8)];
    auto found = shard.find(utf8);
    return found == shard.end() ? nullptr : found->second;
  }

  std::string placeText(const describe_file::SourcePlace& place) const;
};

}  // namespace codewiz
