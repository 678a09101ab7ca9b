#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/Status.h"

namespace codewiz {

class ArgumentColl;
class MetadataObject;

// A failure while reading an argument entry, with the entry's path from the
// subprogram's own list down: "P_ORDER.LINES(1).QTY", the element of a
// collection or array as "(1)", an entry whose name was not read as "(entry 2)".
class ArgumentFailure : public Failure {
 public:
  ArgumentFailure(const Failure& failure, std::u16string path)
      : Failure(failure), path_(std::move(path)) {}
  const std::u16string& path() const { return path_; }

 private:
  std::u16string path_;
};

// Reads a list of argument entries, and the inner list of each entry below it,
// into a tree of argument collections. The first failure at any depth ends the
// whole read; nothing of the tree survives it.
class ArgumentTreeReader {
 public:
  // The deepest list that is read; a subprogram's own argument list is level 1.
  static constexpr std::size_t kMaxNestingDepth = 64;

  // Throws ArgumentFailure for a failure in an entry, Failure for one of the
  // list itself.
  std::shared_ptr<ArgumentColl> read(MetadataObject& list);

 private:
  std::shared_ptr<ArgumentColl> readList(MetadataObject& list, bool elements);
  void readEntry(MetadataObject& list, std::int32_t position, bool element, ArgumentColl& into);

  // The entries being read, outermost first; their path is written out only
  // for a failure.
  struct PathStep {
    bool element;
    std::int32_t position;
    const std::u16string* name;  // empty until it is read
  };
  std::u16string pathText() const;
  std::vector<PathStep> path_;

  // The lists being read, outermost first: how deep the read is, and whether a
  // description refers back to a list that encloses it.
  std::vector<const void*> chain_;

  // The one empty collection that all arguments of the tree without inner
  // arguments share, made at the first: most arguments have none, and the
  // model is only read once it is loaded.
  std::shared_ptr<ArgumentColl> noInnerArguments_;
};

}  // namespace codewiz
