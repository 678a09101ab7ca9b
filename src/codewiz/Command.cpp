#include "codewiz/Command.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <iostream>
#include <memory>
#include <ostream>
#include <string_view>
#include <utility>

#include "codewiz/OutputFile.h"
#include "codewiz/PackageBatch.h"
#include "codewiz/PackageCatalog.h"
#include "codewiz/PackageGenerator.h"
#include "codewiz/ProgressLine.h"
#include "common/Text.h"
#include "describe/DescribeFile.h"

namespace codewiz {
namespace {

std::string plural(std::size_t n, std::string_view thing) {
  return std::to_string(n) + " " + std::string(thing) + (n == 1 ? "" : "s");
}

// For --verbose: what each file holds.
void reportFiles(const std::vector<DescribeFileDatabase::DescribedFile>& files,
                 const PackageCatalog& catalog, std::ostream& err) {
  for (const DescribeFileDatabase::DescribedFile& file : files) {
    const std::size_t packages = static_cast<std::size_t>(
        std::count_if(file.objectNames.begin(), file.objectNames.end(), [&](const auto& name) {
          return std::find(catalog.packages().begin(), catalog.packages().end(), name) !=
                 catalog.packages().end();
        }));
    err << "codewiz: read " << file.name << ": " << plural(file.objectNames.size(), "stored object")
        << ", " << plural(packages, "package") << '\n';
  }
}

std::vector<std::u16string> storedObjectsOf(
    const std::vector<DescribeFileDatabase::DescribedFile>& files) {
  std::vector<std::u16string> names;
  for (const DescribeFileDatabase::DescribedFile& file : files)
    names.insert(names.end(), file.objectNames.begin(), file.objectNames.end());
  return names;
}

int writeFile(const std::filesystem::path& file, const std::u16string& text, std::ostream& err) {
  try {
    replaceFileAtomically(file, utf16ToUtf8(text));
  } catch (const OutputFileError& error) {
    err << "codewiz: error: " << error.what() << '\n';
    return kExitFailure;
  }
  return kExitSuccess;
}

// Standard output takes the text in UTF-8 pieces of at most a megabyte or so,
// so that a large text is never held in both forms at once.
int writeStandardOutput(std::u16string_view text, std::ostream& out, std::ostream& err) {
  constexpr std::size_t kPiece = std::size_t{1} << 19;  // UTF-16 code units
  while (!text.empty()) {
    std::size_t length = std::min(kPiece, text.size());
    // A surrogate pair stays in one piece.
    if (length > 1 && length < text.size() && text[length - 1] >= 0xD800 &&
        text[length - 1] <= 0xDBFF)
      --length;
    const std::string piece = utf16ToUtf8(text.substr(0, length));
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    text.remove_prefix(length);
  }
  out.flush();
  if (!out) {
    err << "codewiz: error: cannot write to standard output\n";
    return kExitFailure;
  }
  return kExitSuccess;
}

int generateOnePackage(const CommandOptions& options, std::shared_ptr<Database> database,
                       const PackageCatalog& catalog, std::ostream& out, std::ostream& err) {
  PackageGenerator generator(options, std::move(database), catalog);
  const PackageOutcome outcome = generator.generate(options.packages.front());
  err << outcome.messages << std::flush;
  if (!outcome.succeeded)
    return kExitFailure;
  if (options.outputFile)
    return writeFile(*options.outputFile, outcome.text, err);
  return writeStandardOutput(outcome.text, out, err);
}

}  // namespace

int runCommand(const CommandOptions& options, std::ostream& out, std::ostream& err) {
  std::shared_ptr<DescribeFileDatabase> database;
  try {
    database = DescribeFileDatabase::load(options.describeFiles);
  } catch (const DescribeFileError& error) {
    err << error.what() << '\n';
    return kExitUsage;
  }
  const std::vector<DescribeFileDatabase::DescribedFile> files = database->files();
  const PackageCatalog catalog(database, storedObjectsOf(files));
  if (options.verbose)
    reportFiles(files, catalog, err);

  const MessageBoxesToOutcomes messageBoxes;
  if (options.writesDirectory()) {
    PackageBatch batch(options, database, catalog);
    return batch.run(err, ProgressLine::standardErrorIsTerminal() && &err == &std::cerr);
  }
  return generateOnePackage(options, database, catalog, out, err);
}

int runCodewiz(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  try {
    ParsedCommandLine parsed = parseCommandLine(arguments);
    if (const auto* early = std::get_if<EarlyExit>(&parsed)) {
      (early->exitCode == kExitSuccess ? out : err) << early->text << std::flush;
      return early->exitCode;
    }
    return runCommand(std::get<CommandOptions>(parsed), out, err);
  } catch (const std::exception& error) {
    err << "codewiz: error: " << error.what() << '\n';
    return kExitFailure;
  }
}

}  // namespace codewiz
