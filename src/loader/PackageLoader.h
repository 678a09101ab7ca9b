#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "model/LoadIssue.h"
#include "model/PelgraPackage.h"

namespace codewiz {

class Database;
class MetadataAttribute;
class MetadataObject;
class PelgraMethod;
class PelgraMethodColl;
struct SharedEntryBudget;

// What loading a package gives: the package, what the load trapped and
// passed over, in order, and whether the name given is no package's (nothing
// of either when it went to a listener).
struct LoadedPackage {
  PelgraPackage package;
  std::vector<LoadIssue> issues;
  std::optional<NotAPackage> notAPackage;
};

struct LoadOptions {
  // Takes what the load passes over, and that the name is no package's, as it
  // finds them, in order, and the result then keeps none of it: a package
  // whose subprograms fail by the million holds none of their warnings.
  const IssueListener* issueListener = nullptr;
};

// Loads a package through a database's describe facility. Every step runs
// under a trap: a failing step produces nothing, its failure is kept among
// the issues, and the load goes on with the next step. The load as a whole
// never fails.
//
// When the database allows it, the subprograms are read on several threads,
// each pass into a record of its own, and the records are then taken in the
// order of the list: the package ends as a load on one thread leaves it.
//
// A package's argument entries, at every level of all its subprograms
// together, may number kMaxPackageEntries, and beyond that as many as its
// descriptions stand for: kEntriesPerDescribedEntry for each description that
// an entry is read from. Descriptions that refer to one another several times
// over thus load in memory that grows with the descriptions themselves, not
// with their expansion; a subprogram that would go past is left out.
class PackageLoader {
 public:
  static constexpr std::size_t kMaxPackageEntries = 200'000;
  static constexpr std::size_t kEntriesPerDescribedEntry = 64;

  // Loads the package named `name`. Without a database the load fails at its
  // first step, as it does when the facility describes nothing.
  static LoadedPackage load(std::shared_ptr<Database> database, const std::u16string& name,
                            const LoadOptions& options = {});

 private:
  PackageLoader(std::shared_ptr<Database> database, LoadedPackage& loaded,
                const LoadOptions& options)
      : database_(std::move(database)),
        package_(loaded.package),
        issues_(loaded.issues),
        notAPackage_(loaded.notAPackage),
        options_(options) {}
  void load();

  // What the pass over one subprogram found: the failures it trapped and,
  // when its argument collection could be read, its method.
  struct SubprogramPass {
    std::int32_t position = 0;
    std::vector<LoadIssue> issues;
    std::u16string name;
    std::shared_ptr<PelgraMethod> method;
    // The argument entries read, and the descriptions they were read from.
    std::size_t entries = 0;
    std::vector<const void*> describedEntries;
    std::vector<std::shared_ptr<MetadataObject>> heldEntries;
    // Stopped by the round's budget: to be read again on its own.
    bool spent = false;
  };

  // One pass per subprogram: its entry, its description, its arguments, and
  // its method when the package has a collection to record it in. It reads
  // only the list, never the thread's context, so it may run on any thread.
  // The passes of one round share `budget`, when they run side by side.
  // Where identities do not outlive their objects, `holdEntries` keeps the
  // entries' objects for the load.
  static SubprogramPass readSubprogram(MetadataObject& list, std::int32_t position, bool recording,
                                       SharedEntryBudget* budget, bool holdEntries);
  // Adds the pass's method and failures to the package, in the order of the
  // list; a pass stopped by its round's budget is first read again here.
  void record(SubprogramPass& pass, MetadataObject& list, PelgraMethodColl* methods);
  // Whether the pass's entries fit in what the package may hold; counts them
  // in when they do.
  bool fitsInPackage(const SubprogramPass& pass);
  // Hands the issue to the package's listener, or keeps it on the package.
  void deliver(LoadIssue&& issue);
  // The package's own issues, kept until the listener takes them.
  void deliverPackageIssues();
  // What the passes of the next round may make together: what the package may
  // still take, and one subprogram's worth, so that a round always gets on.
  std::size_t roundBudget() const;

  // Where a failing step's issue goes, and the position of the pass it is in.
  struct IssueSink {
    std::vector<LoadIssue>& issues;
    std::optional<std::int32_t> entry;
  };
  // Runs one step; true when it succeeded. `input` is what the step works on:
  // when an earlier failure left it missing, the step fails without a report of
  // its own, the earlier one having said it all.
  template <typename Input, typename Step>
  static bool trap(IssueSink into, LoadStep step, std::string_view what, const Input& input,
                   Step&& run);
  IssueSink packageIssues();

  static std::u16string nameForWarnings(MetadataAttribute& entry);
  std::shared_ptr<MetadataObject> describePackage(bool& readsMayRunConcurrently);
  // Hands the notice to the listener, or keeps it for the result.
  void tellNotAPackage();

  // Held for the load: the facility may run code that gives the thread
  // another database meanwhile.
  const std::shared_ptr<Database> database_;
  PelgraPackage& package_;
  std::vector<LoadIssue>& issues_;
  std::optional<NotAPackage>& notAPackage_;
  const LoadOptions& options_;
  std::vector<std::int32_t> methodEntries_;
  std::size_t entriesKept_ = 0;
  std::unordered_set<const void*> describedEntries_;
  bool holdEntries_ = false;
  std::vector<std::shared_ptr<MetadataObject>> heldEntries_;
};

}  // namespace codewiz
