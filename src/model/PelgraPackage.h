#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "describe/LoadIssue.h"
#include "model/PelgraMethodColl.h"

namespace codewiz {

class ArgumentColl;
class MetadataObject;
class PackageLoader;

// One stored Pelgra package. Assigning a new name loads it through the
// describe facility of the thread's database.
class PelgraPackage {
 public:
  const std::u16string& name() const { return name_; }
  // Loads the package when the name differs from the stored one, letter case
  // included. Never fails: the loader traps its own failures.
  void setName(const std::u16string& name);

  // None until a load creates the collection.
  const std::shared_ptr<PelgraMethodColl>& methods() const { return methods_; }
  void setMethods(std::shared_ptr<PelgraMethodColl> methods) { methods_ = std::move(methods); }

  // The name under which the database keeps the package, as the last load
  // found it: "ORDER_DESK" for a package asked for as "order_desk". Where the
  // database does not say, the name as Pelgra reads it: a plain identifier
  // in upper case, any other name as it is.
  std::u16string storedName() const;
  // The package as the anonymous block names it: the stored name, each part
  // quoted that is no plain upper-case identifier ("Util Pkg", "lower").
  // Where the database does not say, the name as it is when it can stand
  // bare, since the server reads it in upper case as the database does.
  std::u16string blockName() const;

  // What the last load trapped and passed over; nothing when it went to a
  // listener.
  const std::vector<LoadIssue>& loadIssues() const { return loadIssues_; }
  // The loads that follow hand what they pass over to `listener` as they find
  // it, in the order of loadIssues(), and keep none of it: a package whose
  // subprograms fail by the million holds none of their warnings. Null for
  // none; it must outlive the loads.
  void reportLoadIssuesTo(const IssueListener* listener) { issueListener_ = listener; }
  // The number of entries in the package's list of subprograms, as the last
  // load counted them; 0 when it could not.
  std::int32_t listedSubprograms() const { return listedSubprograms_; }

  // The methods, failing when the load made no collection of them.
  const PelgraMethodColl& requireMethods() const;
  // The 0-based position in the package's list of subprograms of the method
  // at `position` (from 1): the list may hold entries that no method was
  // made of.
  std::optional<std::int32_t> entryOf(std::int32_t position) const;

 private:
  friend class PackageLoader;

  void describe();
  std::u16string name_;
  std::optional<std::u16string> storedName_;
  bool storedNameHoldsSchema_ = false;
  std::shared_ptr<PelgraMethodColl> methods_;
  std::vector<LoadIssue> loadIssues_;
  const IssueListener* issueListener_ = nullptr;
  std::int32_t listedSubprograms_ = 0;
  // For each method, its 0-based position in the list of subprograms: the
  // list may hold entries that no method was made of.
  std::vector<std::int32_t> methodEntries_;
};

}  // namespace codewiz
