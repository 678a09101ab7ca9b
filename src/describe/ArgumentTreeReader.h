#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace codewiz {

class ArgumentColl;
class MetadataObject;

// Reads a list of argument entries, and the inner list of each entry below it,
// into a tree of argument collections. The first failure at any depth ends the
// whole read; nothing of the tree survives it.
class ArgumentTreeReader {
 public:
  // The deepest list that is read; a subprogram's own argument list is level 1.
  static constexpr std::size_t kMaxNestingDepth = 64;

  std::shared_ptr<ArgumentColl> read(MetadataObject& list);

 private:
  void readEntry(MetadataObject& list, std::int32_t position, ArgumentColl& into);

  // The lists being read, outermost first: how deep the read is, and whether a
  // description refers back to a list that encloses it.
  std::vector<const void*> chain_;
};

}  // namespace codewiz
