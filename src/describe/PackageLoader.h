#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace codewiz {

class MetadataAttribute;
class MetadataObject;
class PelgraMethodColl;
class PelgraPackage;

// Loads a package through the describe facility of the thread's database.
// Every step runs under a trap: a failing step produces nothing, its failure is
// kept on the package, and the load goes on with the next step. The load as a
// whole never fails.
class PackageLoader {
 public:
  explicit PackageLoader(PelgraPackage& package) : package_(package) {}

  void load();

 private:
  // One pass per subprogram: its entry, its description, its arguments, and a
  // method record when the argument collection could be read.
  void loadSubprogram(MetadataObject& list, std::int32_t position, PelgraMethodColl* methods);

  // Runs one step; true when it succeeded. `input` is what the step works on:
  // when an earlier failure left it missing, the step fails without a report of
  // its own, the earlier one having said it all.
  template <typename Input, typename Step>
  bool trap(int step, std::string_view what, const Input& input, Step&& run);

  static std::u16string nameForWarnings(MetadataAttribute& entry);
  std::shared_ptr<MetadataObject> describePackage();
  void showNotAPackage();

  PelgraPackage& package_;
  bool inPass_ = false;
  std::int32_t passPosition_ = 0;
};

}  // namespace codewiz
