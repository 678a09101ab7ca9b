#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "describefile/DeferredDescriptions.h"
#include "describefile/DescribeFileStore.h"
#include "describefile/FastFileReader.h"

namespace codewiz::describe_file {

// Reads the files of one database, each into its own part of the store and
// side by side on the threads allowed, then joins the parts in the order of
// the files: the stored objects' names, and the refs once all are read. What
// it builds, and the first fault it reports, are those of reading the files
// one after another.
class StoreBuilder {
 public:
  // With `defers`, the fast reader keeps of each small stored object only
  // where its description stands (DeferredDescriptions), in the files that
  // read() is told may be read again.
  StoreBuilder(std::vector<std::string> sourceNames, bool defers);

  const std::string& sourceName(std::size_t source) const { return store_->sourceNames[source]; }

  // Runs readSource(source) for every source, several at once when allowed;
  // each reads its file with read().
  void readEach(const std::function<void(std::size_t)>& readSource);
  // Reads the text of a source into its part; true when the part defers
  // descriptions, which setSource() must then be given where to read from.
  bool read(std::size_t source, std::string_view text, FastFileReader& fastReader, bool mayDefer);
  void setSource(std::size_t source, std::unique_ptr<DeferredDescriptions::Source> text);
  std::shared_ptr<Store> finish();

 private:
  // A stored object's name that an earlier one in the files' order describes
  // already: the later at its place among its part's named objects.
  struct Repeat {
    std::size_t source;
    std::size_t named;
    const FileObject* earlier;
  };

  // Every read below the first fault is done (forEachIndex begins them in
  // order), so going through the files in order finds what reading one after
  // another would have: a name that an earlier file describes, met before
  // the file's own fault, or that fault. A name is in one shard only, so the
  // first repeat of the files is the first among the shards' first repeats.
  void joinNames();

  // Joins the names of one shard, part after part in the order of the files,
  // up to the first fault; returns the first repeat met.
  std::optional<Repeat> joinShard(std::size_t shard);

  // Some refs of the parts, looked up together on one thread.
  struct RefRound {
    std::size_t source;
    std::size_t first;  // among the part's refs
    std::size_t end;
  };
  // A file may hold most of the refs (a package's list of its subprograms,
  // each a different name and a miss or two in memory), so they are looked up
  // in rounds of a few thousand, shared among the threads, and each part's
  // attributes then take their targets. A part's refs need not be in the
  // order of its text (a description kept whole is read beside the others):
  // the fault reported is of the ref that names nothing first in the files.
  void resolveRefs();

  // The first in its part's text of the round's refs that name nothing.
  std::optional<std::size_t> lookUpRefs(const StorePart& part, const RefRound& round,
                                        std::vector<FileObject*>& targets) const;

  // Whether a place of the file `source` comes before one of `otherSource`.
  static bool comesBefore(std::size_t source, const SourcePlace& place, std::size_t otherSource,
                          const SourcePlace& other);

  void throwForFirstMiss(const std::vector<RefRound>& rounds,
                         const std::vector<std::optional<std::size_t>>& misses) const;

  static void setRefTargets(StorePart& part, const std::vector<FileObject*>& targets);

  std::shared_ptr<Store> store_;
  std::vector<std::exception_ptr> failures_;  // by source
};

}  // namespace codewiz::describe_file
