#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace codewiz::describe_file {

// An attribute name, kept once for all attributes of that name.
struct AttributeName {
  AttributeName(std::u16string name, std::uint32_t number)
      : text(std::move(name)), sketch(sketchOf(text)), id(number) {}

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

// The number of an attribute name among the store's names.
using NameId = std::uint32_t;
constexpr NameId kNoName = std::numeric_limits<NameId>::max();

// The attribute names of a file, each kept once and numbered in the order
// met. Open addressing over the names' numbers: a map node per name would
// weigh on reading a file whose list holds tens of thousands of distinct
// entry names (bench/README.md).
// Lookups may run on several threads while nothing is added.
class AttributeNameTable {
 public:
  static std::size_t hashOf(std::string_view utf8) { return std::hash<std::string_view>()(utf8); }
  // kNoName when the name is not there; `hash` is hashOf(utf8).
  NameId find(std::string_view utf8, std::size_t hash) const;
  // A name not there yet; `text` is its UTF-16.
  NameId add(std::string_view utf8, std::u16string text, std::size_t hash);
  const AttributeName& operator[](NameId name) const { return *byId_[name]; }
  // AttributeName::sketch of the name, without reading the name itself.
  std::uint64_t sketchOf(NameId name) const { return sketches_[name]; }
  std::string_view utf8(NameId name) const { return entries_[name].utf8; }
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    Entry(std::string_view nameUtf8, std::u16string text, NameId id)
        : utf8(nameUtf8), name(std::move(text), id) {}
    std::string utf8;
    AttributeName name;
  };
  // A slot holds a name's number and 32 other bits of its hash, so that a
  // probe passes over other names without reading them: with tens of
  // thousands of names, each read is a cache miss.
  static std::uint32_t checkOf(std::size_t hash) {
    return static_cast<std::uint32_t>((std::uint64_t{hash} * 0x9E3779B97F4A7C15u) >> 32);
  }
  static NameId nameIn(std::uint64_t slot) { return static_cast<NameId>(slot); }
  static std::uint32_t checkIn(std::uint64_t slot) {
    return static_cast<std::uint32_t>(slot >> 32);
  }
  static constexpr std::uint64_t kFreeSlot = kNoName;
  void grow();
  void place(NameId name, std::size_t hash);

  std::deque<Entry> entries_;               // by number; they do not move
  std::vector<const AttributeName*> byId_;  // into entries_
  std::vector<std::size_t> hashes_;         // by number, to grow
  std::vector<std::uint64_t> sketches_;     // by number
  std::vector<std::uint64_t> slots_;        // a power of two of them
};

}  // namespace codewiz::describe_file
