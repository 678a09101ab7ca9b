#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codewiz/CommandLine.h"

namespace codewiz {

class Database;
class PackageCatalog;

// Writes one file per package into the output directory, generating several
// packages at once, one generation context per worker thread. The files and
// the messages are the same whatever the number of workers: messages come in
// the order of the packages. A package that fails is reported and the others
// are still written.
class PackageBatch {
 public:
  PackageBatch(const CommandOptions& options, std::shared_ptr<Database> database,
               const PackageCatalog& catalog);

  // Messages, the progress line (when `showProgress`) and the summary go to
  // `err`. Returns the exit code: 1 when any package failed.
  int run(std::ostream& err, bool showProgress);

  // "PACKAGE.cls", "PACKAGE.bas" or "PACKAGE.vbs"; nothing when the name
  // cannot be a file's name in one directory (a slash, a NUL, "." or "..").
  static std::optional<std::filesystem::path> fileNameFor(const std::u16string& package,
                                                          Operation operation);

 private:
  struct Result;
  void generateAll(std::vector<Result>& results, std::ostream& err, bool showProgress);
  Result generateOne(class PackageGenerator& generator, std::size_t index);

  const CommandOptions& options_;
  std::shared_ptr<Database> database_;
  const PackageCatalog& catalog_;
  std::vector<std::u16string> packages_;
  std::vector<std::filesystem::path> inputs_;
  // By package: the earlier package whose file only letter case sets apart.
  std::vector<std::optional<std::u16string>> sameFileAs_;
};

}  // namespace codewiz
