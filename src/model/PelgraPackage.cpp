/*
 * Works out the names of a package, preferring what the database reported over what was asked for,
 * and guards access to its loaded subprograms.
 */
#include "model/PelgraPackage.h"

#include <optional>
#include <string>

#include "common/Status.h"
#include "common/Text.h"
#include "model/PelgraNames.h"

namespace codewiz {

std::u16string PelgraPackage::storedName() const {
  if (storedName_)
    return *storedName_;
  return isBarePackageName(name_) ? upperCase(name_) : name_;
}

void PelgraPackage::setStoredName(std::u16string storedName, bool holdsSchema) {
  storedName_ = std::move(storedName);
  storedNameHoldsSchema_ = holdsSchema;
}

std::u16string PelgraPackage::blockName() const {
  if (storedName_)
    return pelgraPackageReference(*storedName_, storedNameHoldsSchema_);
  if (isBarePackageName(name_))
    return name_;
  // Not bare, so at least one part needs quotes; with no word from the database, a dot is taken to
  // separate a schema.
  return pelgraPackageReference(name_, name_.find(u'.') != std::u16string::npos);
}

const PelgraMethodColl& PelgraPackage::requireMethods() const {
  if (!methods_) {
    throw Failure(Status::kNoObject,
                  "the package \"" + utf16ToUtf8(name_) + "\" has no list of subprograms");
  }
  return *methods_;
}

std::optional<std::int32_t> PelgraPackage::entryOf(std::int32_t position) const {
  // Position 0 gives -1, which turns into a huge unsigned index, so the one comparison below
  // refuses both ends.
  const auto index = static_cast<std::size_t>(position - 1);
  if (index < methodEntries_.size())
    return methodEntries_[index];
  return std::nullopt;
}

}  // namespace codewiz
