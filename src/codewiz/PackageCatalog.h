#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace codewiz {

class Database;

// The packages that the inputs describe, for --all and for telling a user
// which names there are. It holds no database, so that the database can be
// freed once the packages are loaded.
class PackageCatalog {
 public:
  // `storedObjects`: the names of every stored object that the inputs
  // describe, in their order; the packages among them are those whose
  // description has the package type.
  PackageCatalog(Database& database, const std::vector<std::u16string_view>& storedObjects);

  const std::vector<std::u16string>& packages() const { return packages_; }
  // Whether the name is one of packages(), as it stands.
  bool isPackage(const std::u16string& name) const { return packageSet_.contains(name); }

  // Nothing when the describe operation finds the name, as it would for the
  // load; otherwise why it does not: "no stored object is named ... (status)".
  static std::optional<std::string> describeFailure(Database& database, const std::u16string& name);

  // The error for a name that the inputs do not describe, naming the
  // packages that they do, the nearest first: "codewiz: error: ...\n".
  std::string notDescribedError(const std::u16string& name) const;

 private:
  std::vector<std::u16string> packages_;
  std::unordered_set<std::u16string> packageSet_;
};

}  // namespace codewiz
