/*
 * Finds which stored objects are packages by having the database describe each one, then keeps
 * their names in input order, with a set beside them for lookups. The error text is built from
 * those names alone, while describeFailure is static and asks the database afresh.
 */
#include "codewiz/PackageCatalog.h"

#include <algorithm>
#include <new>
#include <utility>

#include "common/NearestNames.h"
#include "common/Parallel.h"
#include "common/Status.h"
#include "common/Text.h"
#include "metadata/DescriptionVocabulary.h"
#include "metadata/Metadata.h"

namespace codewiz {

namespace {

// A longer list would hide the names that were probably meant.
constexpr std::size_t kMostNamesListed = 10;

bool describesPackage(Database& database, std::u16string_view name) {
  std::u16string asked(name);
  // Listed, so that --all reports it.
  if (database.leftOutBecause(asked))
    return true;
  try {
    const std::shared_ptr<MetadataObject> description = database.describe(asked);
    return description && description->type() == description::kPackageType;
  } catch (const Failure&) {
    // An object that cannot be described counts as no package, so one failure does not stop the
    // catalog.
    return false;
  }
}

}  // namespace

PackageCatalog::PackageCatalog(Database& database,
                               const std::vector<std::u16string_view>& storedObjects) {
  // A schema's description holds tens of thousands of stored objects, each
  // described to learn its type: on several threads where the database allows.
  std::vector<char> isPackage(storedObjects.size(), 0);
  const auto find = [&](std::size_t index) {
    // Each call writes its own char, so threads need no lock; neighbours in a vector<bool> could
    // share a byte and race.
    isPackage[index] = describesPackage(database, storedObjects[index]) ? 1 : 0;
  };
  forEachIndex(storedObjects.size(), find, database.readsMayRunConcurrently());
  // Collecting in a second pass on one thread keeps the input order, whichever description
  // finished first.
  for (std::size_t index = 0; index < storedObjects.size(); ++index) {
    if (isPackage[index] != 0) {
      packages_.emplace_back(storedObjects[index]);
      packageSet_.insert(packages_.back());
    }
  }
}

std::optional<std::string> PackageCatalog::describeFailure(Database& database,
                                                           const std::u16string& name) {
  std::u16string asked = name;
  try {
    // The type is not checked: an object that is not a package also counts as found.
    if (database.describe(asked))
      return std::nullopt;
    return "the describe operation gave no object";
  } catch (const Failure& failure) {
    return failure.detail() + statusNote(failure.status());
  }
}

std::string PackageCatalog::notDescribedError(const std::u16string& name) const {
  std::string text =
      "codewiz: error: the inputs describe no package " + escapeControlCharacters(name);
  if (packages_.empty())
    return text + "; they describe no package at all\n";
  const std::vector<std::u16string> nearest = nearestFirst(name, packages_);
  // With 13 names, ten are listed and the text ends in " and 3 more".
  const std::size_t listed = std::min(nearest.size(), kMostNamesListed);
  text += "; they describe ";
  for (std::size_t i = 0; i < listed; ++i) {
    if (i > 0)
      text += ", ";
    text += escapeControlCharacters(nearest[i]);
  }
  if (listed < nearest.size())
    text += " and " + std::to_string(nearest.size() - listed) + " more";
  return text + "\n";
}

}  // namespace codewiz
