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
struct GenerationOutput;
struct GenerationTarget;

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

  // Writes the wrapper of every subprogram, each after one empty line, for
  // the output's target into its text. A subprogram that cannot be written is
  // left out with a warning among the output's findings; the placeholders for
  // missing types, when the output asks for them, name the subprogram and the
  // argument. Where more threads
  // are available (availableThreads), a large package's wrappers are written
  // on several, in pieces joined in order: the same text and findings.
  // Returns the number of wrappers written.
  std::int32_t output(GenerationOutput& out) const;
  // The same into the thread's context.
  std::int32_t output() const;
  // Writes the wrapper of the subprogram named exactly `requestedName`, the
  // first of that name or, of overloaded ones, the `overload`th (from 1);
  // nothing when there is none (or, with a warning, when it cannot be
  // written). The procedure is named as in the whole package's text.
  struct Overloads {
    std::int32_t count = 0;  // the subprograms of that name
    bool written = false;
  };
  Overloads outputMethod(GenerationOutput& out, const std::u16string& requestedName,
                         std::int32_t overload = 1) const;
  void outputMethod(const std::u16string& requestedName) const;

  // The declarations of types that Visual Basic lacks in what output()
  // writes, one finding each, naming the subprogram and the argument, as the
  // writing notes them when its output asks for them.
  std::vector<LoadIssue> typePlaceholders() const;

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

 private:
  friend class PackageLoader;

  void describe();
  const PelgraMethodColl& requireMethods() const;
  // Writes the wrapper of the method at `position` as `procedure`, its name
  // from procedureNames, or leaves it out with a finding when it cannot be
  // written (no name) or does not fit Visual Basic's lines; true when written.
  bool outputIfWritable(GenerationOutput& out, std::int32_t position,
                        std::u16string_view procedure) const;
  // The Visual Basic name of each method's procedure, by position: the first
  // of a name keeps it, a later one that meets it in any letter case gets
  // "_2", "_3", ...; none for a method that cannot be written.
  std::vector<std::u16string> procedureNames(const GenerationTarget& target) const;
  // output() of the methods at positions [first, end), on this thread.
  std::int32_t outputRange(GenerationOutput& out, std::int32_t first, std::int32_t end,
                           const std::vector<std::u16string>& names) const;
  std::int32_t outputInPieces(GenerationOutput& out, std::size_t pieces,
                              const std::vector<std::u16string>& names) const;
  std::optional<std::int32_t> entryOf(std::int32_t position) const;
  void notePlaceholders(std::int32_t position, std::vector<LoadIssue>& placeholders) const;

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
