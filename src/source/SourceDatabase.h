#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "metadata/DefinedName.h"
#include "metadata/DescribedFile.h"
#include "metadata/Metadata.h"
#include "source/SourceSettings.h"
#include "source/SourceTree.h"
#include "source/Substitution.h"

namespace codewiz::source {

// A database whose descriptions come from Pelgra sources: scripts that hold
// each package specification, schema type and table, under any file name. It describes
// each package and named type as the describe facility reports the same
// stored objects (source/DescriptionBuilder.h).
class SourceDatabase : public Database {
 public:
  // The most bytes a source file may hold: far beyond any script of a
  // schema, and a bound for a file without end (a device, a pipe).
  static constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{256} << 20;  // 256 MiB

  // Reads and parses the files, in their order. Throws SourceError for a
  // file that cannot be read; a unit that cannot be parsed or whose name is
  // taken is refused, and the tree's readingMessages say why.
  // `schemas` may qualify names besides those that a CREATE of the files names.
  static std::shared_ptr<SourceDatabase> load(const std::vector<std::filesystem::path>& files,
                                              std::uintmax_t maxFileBytes = kMaxFileBytes,
                                              const std::vector<std::u16string>& schemas = {},
                                              const SourceSettings& settings = {});

  // The same from texts in memory: pairs of a name for messages and a text.
  static std::shared_ptr<SourceDatabase> parse(
      const std::vector<std::pair<std::string, std::string_view>>& sources,
      const std::vector<std::u16string>& schemas = {}, const SourceSettings& settings = {});
  static std::shared_ptr<SourceDatabase> parse(std::string_view text,
                                               std::string sourceName = "<text>",
                                               const SourceSettings& settings = {});

  // Builds the description afresh on each call. Safe to call from several
  // threads at once: reading changes nothing.
  std::shared_ptr<MetadataObject> describe(std::u16string& name) override;
  // A description is built whole before it is handed out, and reading it
  // changes nothing.
  bool readsMayRunConcurrently() const override { return true; }
  bool identitiesOutliveObjects() const override { return true; }
  bool reportsStoredNames() const override { return true; }
  bool storedNameHoldsSchema(const std::u16string&) const override { return false; }
  // Of a package whose specification is ACCESSIBLE BY: that no subprogram
  // of it is written, and why.
  std::optional<std::string> warningFor(const std::u16string& name) const override;
  std::optional<std::string> leftOutBecause(const std::u16string& name) const override;

  // The packages, types, tables and views of the sources, and the packages
  // left out, in the order of their places.
  std::vector<DefinedName> definedNames() const;
  // The files in the order in which they were read, each with the names that
  // definedNames() places in it.
  std::vector<DescribedFile> files() const;

  const SourceTree& tree() const { return tree_; }

  // The reader's warnings, "FILE:LINE:COLUMN: what", in the order read.
  const std::vector<std::string>& warnings() const { return warnings_; }

 private:
  SourceDatabase(const SourceSettings& settings, const std::vector<std::u16string>& schemas)
      : settings_(settings), givenSchemas_(schemas), variables_(settings.defines) {
    tree_.schemas.insert(schemas.begin(), schemas.end());
  }
  void add(std::string sourceName, std::string_view text);
  static std::shared_ptr<SourceDatabase> readAgainIfNeeded(
      std::shared_ptr<SourceDatabase> first,
      const std::vector<std::pair<std::string, std::string_view>>& sources);
  // Once every input is read: the packages that refused units leave out
  // (BrokenUnits.h), and each warning in words.
  void finish();
  void warnOfVariablesOfNoType();
  void finishWarnings();
  // What definedNames() gives, with each place as the tree holds it.
  std::vector<std::pair<SourcePlace, const std::u16string*>> definedInOrder() const;

  SourceSettings settings_;
  std::vector<std::u16string> givenSchemas_;
  // What the DEFINE lines of the inputs read so far say.
  SubstitutionVariables variables_;
  SourceTree tree_;
  SourceTree foreknown_;  // on a second reading, what the first read
  std::vector<std::string> warnings_;
};

}  // namespace codewiz::source
