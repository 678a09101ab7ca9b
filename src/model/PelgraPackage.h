#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/PelgraMethodColl.h"

namespace codewiz {

// One stored Pelgra package, as the loader read it (PackageLoader): its
// subprograms in the order of the package's list, and how the database names
// it.
class PelgraPackage {
 public:
  const std::u16string& name() const { return name_; }
  void setName(std::u16string name) { name_ = std::move(name); }

  // None until a load creates the collection.
  const std::shared_ptr<PelgraMethodColl>& methods() const { return methods_; }
  void setMethods(std::shared_ptr<PelgraMethodColl> methods) { methods_ = std::move(methods); }
  // The methods, failing when the load made no collection of them.
  const PelgraMethodColl& requireMethods() const;

  // The name under which the database keeps the package, as the load found
  // it: "ORDER_DESK" for a package asked for as "order_desk". Where the
  // database does not say, the name as Pelgra reads it: a plain identifier
  // in upper case, any other name as it is.
  std::u16string storedName() const;
  // Where the database says: its name for the package, and whether a "." in
  // it separates a schema from the package's own name.
  void setStoredName(std::u16string storedName, bool holdsSchema);
  // The package as the anonymous block names it: the stored name, each part
  // quoted that is no plain upper-case identifier ("Util Pkg", "lower").
  // Where the database does not say, the name as it is when it can stand
  // bare, since the server reads it in upper case as the database does.
  std::u16string blockName() const;

  // The number of entries in the package's list of subprograms, as the load
  // counted them; 0 when it could not.
  std::int32_t listedSubprograms() const { return listedSubprograms_; }
  void setListedSubprograms(std::int32_t count) { listedSubprograms_ = count; }
  // The 0-based position in the package's list of subprograms of the method
  // at `position` (from 1): the list may hold entries that no method was
  // made of.
  std::optional<std::int32_t> entryOf(std::int32_t position) const;
  // The entry of each method, in the order of the methods.
  void setMethodEntries(std::vector<std::int32_t> entries) { methodEntries_ = std::move(entries); }

 private:
  std::u16string name_;
  std::optional<std::u16string> storedName_;
  bool storedNameHoldsSchema_ = false;
  std::shared_ptr<PelgraMethodColl> methods_;
  std::int32_t listedSubprograms_ = 0;
  std::vector<std::int32_t> methodEntries_;
};

}  // namespace codewiz
