#pragma once

#include <atomic>
#include <cstddef>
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

// The entries that the reads of one round, side by side, may make together:
// reaching `limit` stops each of them with EntriesSpent.
struct SharedEntryBudget {
  explicit SharedEntryBudget(std::size_t most) : limit(most) {}
  std::atomic<std::size_t> made{0};
  const std::size_t limit;
};

// A read stopped by its shared budget: no fault of the description, which is
// read again on its own.
struct EntriesSpent {};

// Reads a list of argument entries, and the inner list of each entry below it,
// into a tree of argument collections. The first failure at any depth ends the
// whole read; nothing of the tree survives it.
class ArgumentTreeReader {
 public:
  // The deepest list that is read; a subprogram's own argument list is level 1.
  static constexpr std::size_t kMaxNestingDepth = 64;
  // The most entries that one read makes, at every level together. A
  // description may refer to one object from several places, each of which is
  // read as an entry of its own: a few kilobytes could otherwise stand for more
  // entries than memory holds. Counted as the entries are made.
  static constexpr std::size_t kMaxEntries = 100'000;

  // `budget`: shared with the reads beside it, or null. `holdEntries`: the
  // entries' objects are held until takeHeldEntries, so that no later object
  // takes the identity of one that was counted.
  explicit ArgumentTreeReader(SharedEntryBudget* budget = nullptr, bool holdEntries = false)
      : shared_(budget), holdEntries_(holdEntries) {}

  // Throws ArgumentFailure for a failure in an entry, Failure for one of the
  // list itself, EntriesSpent when the shared budget ran out.
  std::shared_ptr<ArgumentColl> read(MetadataObject& list);

  // Of the last read: the entries it made, and the identities of the
  // descriptions they were read from, each once, in no particular order.
  std::size_t entriesMade() const { return entriesMade_; }
  std::vector<const void*> takeDescribedEntries();
  std::vector<std::shared_ptr<MetadataObject>> takeHeldEntries() { return std::move(heldEntries_); }

 private:
  std::shared_ptr<ArgumentColl> readList(MetadataObject& list, bool elements);
  void countEntry();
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

  SharedEntryBudget* shared_ = nullptr;
  std::size_t entriesMade_ = 0;
  std::vector<const void*> describedEntries_;
  bool holdEntries_ = false;
  std::vector<std::shared_ptr<MetadataObject>> heldEntries_;
};

}  // namespace codewiz
