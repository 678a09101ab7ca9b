/*
 * Routes each question about a stored object to the one input that defines it. The constructor
 * builds the index from names to input positions, and the later lookups only read it. Questions
 * about a single object go to its owner, and questions about the set as a whole are answered yes
 * only when no input says no.
 */
#include "metadata/CombinedDatabase.h"

#include <algorithm>

#include "common/Status.h"
#include "common/Text.h"

namespace codewiz {

CombinedDatabase::CombinedDatabase(std::vector<Input> inputs) : inputs_(std::move(inputs)) {
  // Points into inputs_, which is already in its final place and is not changed again, so no place
  // string is copied.
  std::unordered_map<std::u16string, const std::string*> places;
  for (std::size_t index = 0; index < inputs_.size(); ++index) {
    for (const DefinedName& defined : inputs_[index].names) {
      auto [earlier, added] = places.try_emplace(defined.name, &defined.place);
      // The map does not tell inputs apart, so a name listed twice by one input is refused too.
      if (!added) {
        throw DuplicateNameError(defined.place + ": " + utf16ToUtf8(defined.name) +
                                 " is already defined at " + *earlier->second +
                                 "; a name may be defined only once in the inputs read together");
      }
      owners_.emplace(defined.name, index);
    }
  }
}

std::shared_ptr<MetadataObject> CombinedDatabase::describe(std::u16string& name) {
  auto owner = owners_.find(name);
  if (owner == owners_.end()) {
    // The exact name goes first, so a name stored in lower case is not hidden by its upper-case
    // twin.
    owner = owners_.find(upperCase(name));
  }
  if (owner == owners_.end()) {
    throw Failure(Status::kInvalidArgument,
                  "no stored object is named \"" + utf16ToUtf8(name) + "\"");
  }
  // The name is passed on as the caller gave it, not upper-cased, and the input may change it.
  return inputs_[owner->second].database->describe(name);
}

bool CombinedDatabase::reportsStoredNames() const {
  return std::all_of(inputs_.begin(), inputs_.end(),
                     [](const Input& input) { return input.database->reportsStoredNames(); });
}

bool CombinedDatabase::storedNameHoldsSchema(const std::u16string& storedName) const {
  // Looks up the exact form only, since the name is taken to be a stored one already.
  const auto owner = owners_.find(storedName);
  return owner != owners_.end() &&
         inputs_[owner->second].database->storedNameHoldsSchema(storedName);
}

// The input that defines the name, as describe() finds it.
const Database* CombinedDatabase::ownerOf(const std::u16string& name) const {
  auto owner = owners_.find(name);
  if (owner == owners_.end()) {
    owner = owners_.find(upperCase(name));
  }
  // The pointer is borrowed and lives as long as this object keeps its inputs.
  return owner == owners_.end() ? nullptr : inputs_[owner->second].database.get();
}

std::optional<std::string> CombinedDatabase::warningFor(const std::u16string& name) const {
  const Database* owner = ownerOf(name);
  return owner != nullptr ? owner->warningFor(name) : std::nullopt;
}

std::optional<std::string> CombinedDatabase::leftOutBecause(const std::u16string& name) const {
  const Database* owner = ownerOf(name);
  return owner != nullptr ? owner->leftOutBecause(name) : std::nullopt;
}

bool CombinedDatabase::readsMayRunConcurrently() const {
  return std::all_of(inputs_.begin(), inputs_.end(),
                     [](const Input& input) { return input.database->readsMayRunConcurrently(); });
}

bool CombinedDatabase::identitiesOutliveObjects() const {
  return std::all_of(inputs_.begin(), inputs_.end(),
                     [](const Input& input) { return input.database->identitiesOutliveObjects(); });
}

}  // namespace codewiz
