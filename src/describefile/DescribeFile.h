#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "describefile/DescribeFileError.h"
#include "metadata/DefinedName.h"
#include "metadata/DescribedFile.h"
#include "metadata/DescriptionVocabulary.h"
#include "metadata/Metadata.h"

namespace codewiz {

namespace describe_file {
struct Store;  // the objects of all files, owned in one place
}  // namespace describe_file

// A database whose descriptions come from describe files (JSON, UTF-8):
//
//   { "objects": { "<name of a stored object>": OBJECT, ... } }
//   OBJECT     = { "type": <integer>, "attributes": ATTRIBUTES }   both optional
//   ATTRIBUTES = [ { "name": <string>, "value": VALUE }, ... ]     "value" optional
//              | { "<name>": VALUE, ... }                          names unique
//   VALUE      = number | string | true | false | null | OBJECT | { "ref": "<name>" }
//
// A ref is the named object itself, wherever it is referred to, in whichever of
// the files read together it is described. describe() finds an object under
// the exact name, else under its upper-case form.
//
// Of each stored object whose description is small (not a package's whole
// description or most of its file), only where that description stands is
// kept once the file is read and checked; the description is read again
// from the file when it is asked for, and held while what it gave is. So a
// package described in many stored objects takes little memory beyond what
// its loader builds of it.
class DescribeFileDatabase : public Database {
 public:
  // The most bytes a describe file may hold unless the caller sets another
  // bound: far more than any schema's description, yet a bound, so that a file
  // without end (a device, a pipe) is refused once that much is read. A larger
  // file is refused before it is read; so is one whose first byte past JSON
  // white space (and a byte order mark) is not the "{" of its object, such as
  // /dev/zero.
  static constexpr std::uintmax_t kMaxFileBytes = description::kMaxDescribeFileBytes;

  // Reads and checks the files; throws DescribeFileError on the first fault,
  // also for a name that two files describe (naming both), for a ref to a
  // name that none of them describes, for a file of more than
  // `maxFileBytes`, and, once its first bytes are read, for one that does not
  // begin with "{" after JSON white space.
  // With `keepWhole`, every description is kept as it was read (parse()).
  static std::shared_ptr<DescribeFileDatabase> load(const std::vector<std::filesystem::path>& files,
                                                    std::uintmax_t maxFileBytes = kMaxFileBytes,
                                                    bool keepWhole = false);

  // The same from texts in memory; `sourceName` stands for the file name in
  // messages. The store keeps a copy of the text and reads descriptions
  // again from it when asked for, as it reads files again; unless `keepWhole`, which keeps every
  // description as it was read, as for a pipe.
  static std::shared_ptr<DescribeFileDatabase> parse(std::string_view json,
                                                     std::string sourceName = "<text>",
                                                     bool keepWhole = false);

  // Safe to call from several threads at once: reading changes nothing.
  std::shared_ptr<MetadataObject> describe(std::u16string& name) override;
  // Its descriptions are read without changing anything.
  bool readsMayRunConcurrently() const override { return true; }
  bool identitiesOutliveObjects() const override { return true; }
  bool reportsStoredNames() const override { return true; }

  // The files in the order in which they were read, each with the names
  // under its "objects".
  std::vector<DescribedFile> files() const;
  // The names under "objects" of all files, in the order in which they were read,
  // for reading describe files together with other inputs.
  std::vector<DefinedName> definedNames() const;

  ~DescribeFileDatabase() override;

 private:
  explicit DescribeFileDatabase(std::shared_ptr<describe_file::Store> store);
  std::shared_ptr<describe_file::Store> store_;
};

}  // namespace codewiz
