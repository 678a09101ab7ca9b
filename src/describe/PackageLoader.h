#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "describe/LoadIssue.h"

namespace codewiz {

class MetadataAttribute;
class MetadataObject;
class PelgraMethod;
class PelgraMethodColl;
class PelgraPackage;

// Loads a package through the describe facility of the thread's database.
// Every step runs under a trap: a failing step produces nothing, its failure is
// kept on the package, and the load goes on with the next step. The load as a
// whole never fails.
//
// When the database allows it, the subprograms are read on several threads,
// each pass into a record of its own, and the records are then taken in the
// order of the list: the package ends as a load on one thread leaves it.
class PackageLoader {
 public:
  explicit PackageLoader(PelgraPackage& package) : package_(package) {}

  void load();

 private:
  // What the pass over one subprogram found: the failures it trapped and,
  // when its argument collection could be read, its method.
  struct SubprogramPass {
    std::int32_t position = 0;
    std::vector<LoadIssue> issues;
    std::u16string name;
    std::shared_ptr<PelgraMethod> method;
  };

  // One pass per subprogram: its entry, its description, its arguments, and
  // its method when the package has a collection to record it in. It reads
  // only the list, never the thread's context, so it may run on any thread.
  static SubprogramPass readSubprogram(MetadataObject& list, std::int32_t position, bool recording);
  // Adds the pass's method and failures to the package, in the order of the
  // list.
  void record(SubprogramPass& pass, PelgraMethodColl* methods);

  // Where a failing step's issue goes, and the position of the pass it is in.
  struct IssueSink {
    std::vector<LoadIssue>& issues;
    std::optional<std::int32_t> entry;
  };
  // Runs one step; true when it succeeded. `input` is what the step works on:
  // when an earlier failure left it missing, the step fails without a report of
  // its own, the earlier one having said it all.
  template <typename Input, typename Step>
  static bool trap(IssueSink into, int step, std::string_view what, const Input& input, Step&& run);
  IssueSink packageIssues();

  static std::u16string nameForWarnings(MetadataAttribute& entry);
  std::shared_ptr<MetadataObject> describePackage(bool& readsMayRunConcurrently);
  void showNotAPackage();

  PelgraPackage& package_;
};

}  // namespace codewiz
