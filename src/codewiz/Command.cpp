#include "codewiz/Command.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "codewiz/OutputFile.h"
#include "codewiz/PackageBatch.h"
#include "codewiz/PackageCatalog.h"
#include "codewiz/PackageGenerator.h"
#include "codewiz/ProgressLine.h"
#include "common/Parallel.h"
#include "common/Text.h"
#include "describefile/DescribeFile.h"
#include "metadata/CombinedDatabase.h"
#include "metadata/DescribedFile.h"
#include "source/SourceDatabase.h"
#include "source/SourceError.h"

namespace codewiz {
namespace {

// The describe files and the sources, read as one database.
struct Inputs {
  std::shared_ptr<Database> database;
  std::vector<DescribedFile> files;
  std::vector<std::string> sourceWarnings;  // the reader's, "FILE:LINE:COLUMN: what"
  // The units of the sources that were refused, "FILE:LINE:COLUMN: why".
  std::vector<std::string> unitErrors;
};

// The files in their order, a file given again (by another path too) left out
// with a note: read twice, each of its names would seem defined twice.
std::vector<std::filesystem::path> eachFileOnce(const std::vector<std::filesystem::path>& files,
                                                std::string_view option, std::ostream& err) {
  std::vector<std::filesystem::path> once;
  std::unordered_map<std::string, std::size_t> seen;  // by the path that the system resolves
  for (const std::filesystem::path& file : files) {
    std::error_code ignored;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(file, ignored);
    const auto [first, added] =
        seen.emplace(ignored ? file.string() : resolved.string(), once.size());
    if (added) {
      once.push_back(file);
    } else {
      err << "codewiz: note: " << file.string() << " is given twice with " << option;
      if (file != once[first->second])
        err << " (first as " << once[first->second].string() << ")";
      err << "; it is read once\n";
    }
  }
  return once;
}

Inputs loadInputs(const CommandOptions& options, std::ostream& err) {
  Inputs loaded;
  std::shared_ptr<DescribeFileDatabase> describeFiles;
  if (!options.describeFiles.empty()) {
    describeFiles = DescribeFileDatabase::load(
        eachFileOnce(options.describeFiles, "--from", err),
        options.maxInputBytes.value_or(DescribeFileDatabase::kMaxFileBytes));
    loaded.files = describeFiles->files();
  }
  std::shared_ptr<source::SourceDatabase> sources;
  if (!options.sourceFiles.empty()) {
    sources = source::SourceDatabase::load(eachFileOnce(options.sourceFiles, "--source", err),
                                           source::SourceDatabase::kMaxFileBytes, options.schemas,
                                           options.sourceSettings);
    loaded.sourceWarnings = sources->warnings();
    loaded.unitErrors = sources->tree().unitErrors;
    std::vector<DescribedFile> files = sources->files();
    loaded.files.insert(loaded.files.end(), std::make_move_iterator(files.begin()),
                        std::make_move_iterator(files.end()));
  }
  if (describeFiles && sources) {
    // Only a combination needs each name's place, to name both places of a
    // name defined twice: for a whole schema that is tens of thousands of
    // places written out.
    std::vector<CombinedDatabase::Input> parts;
    parts.push_back({describeFiles, describeFiles->definedNames()});
    parts.push_back({sources, sources->definedNames()});
    loaded.database = std::make_shared<CombinedDatabase>(std::move(parts));
  } else if (describeFiles) {
    loaded.database = std::move(describeFiles);
  } else {
    loaded.database = std::move(sources);
  }
  return loaded;
}

// What the reader passed over applies to every package: said once, before
// them. False when --strict fails on it.
bool reportSourceWarnings(const CommandOptions& options, const std::vector<std::string>& warnings,
                          std::ostream& err) {
  for (const std::string& warning : warnings)
    err << "codewiz: warning: " << escapeControlCharactersInUtf8(warning) << '\n';
  if (!options.strict || warnings.empty())
    return true;
  err << "codewiz: error: the sources gave " << countOf(warnings.size(), "warning")
      << " with --strict; nothing written\n";
  return false;
}

// For --verbose: what each file holds.
void reportFiles(const std::vector<DescribedFile>& files, const PackageCatalog& catalog,
                 std::ostream& err) {
  for (const DescribedFile& file : files) {
    const auto packages = static_cast<std::size_t>(
        std::count_if(file.objectNames.begin(), file.objectNames.end(),
                      [&](const std::u16string& name) { return catalog.isPackage(name); }));
    err << "codewiz: read " << file.name << ": "
        << countOf(file.objectNames.size(), "stored object") << ", " << countOf(packages, "package")
        << '\n';
  }
}

std::vector<std::u16string_view> storedObjectsOf(const std::vector<DescribedFile>& files) {
  std::vector<std::u16string_view> names;
  for (const DescribedFile& file : files)
    names.insert(names.end(), file.objectNames.begin(), file.objectNames.end());
  return names;
}

int writeStandardOutput(const std::vector<std::string>& text, std::ostream& out,
                        std::ostream& err) {
  for (const std::string& piece : text) {
    for (std::size_t at = 0; at < piece.size(); at += kMostBytesAWrite) {
      const std::size_t bytes = std::min(kMostBytesAWrite, piece.size() - at);
      out.write(piece.data() + at, static_cast<std::streamsize>(bytes));
    }
  }
  out.flush();
  if (!out) {
    err << "codewiz: error: cannot write to standard output\n";
    return kExitFailure;
  }
  return kExitSuccess;
}

// The text goes into the file as it is generated, and the file replaces the
// old one only if the package succeeded. The file is begun with the first
// piece of text, once the package is loaded, and a failure to write it is
// reported as it always was: after the package's messages, and only if the
// package succeeded.
int generateIntoFile(const CommandOptions& options, PackageGenerator& generator,
                     std::ostream& err) {
  std::optional<FileReplacement> replacement;
  std::optional<std::string> writeFailure;
  // Called one piece at a time, on the generating threads, and never throws;
  // a failure ends the writing.
  const std::function<void(std::string_view)> writeOut = [&](std::string_view piece) {
    if (writeFailure)
      return;
    try {
      if (!replacement)
        replacement.emplace(*options.outputFile);
      replacement->write(piece);
    } catch (const std::exception& error) {
      writeFailure = error.what();
    }
  };
  const PackageOutcome outcome = generator.generateLast(options.packages.front(), writeOut);
  err << outcome.messages << std::flush;
  if (!outcome.succeeded)
    return outcome.sourceUnreadable ? kExitUsage : kExitFailure;
  try {
    if (!writeFailure) {
      if (!replacement)
        replacement.emplace(*options.outputFile);  // for an empty text
      replacement->commit();
    }
  } catch (const OutputFileError& error) {
    writeFailure = error.what();
  }
  if (writeFailure) {
    err << "codewiz: error: " << *writeFailure << '\n';
    return kExitFailure;
  }
  return kExitSuccess;
}

// The generator holds the only reference to the database, so that the
// descriptions are freed as soon as the package is loaded.
int generateOnePackage(const CommandOptions& options, PackageGenerator& generator,
                       std::ostream& out, std::ostream& err) {
  if (options.outputFile)
    return generateIntoFile(options, generator, err);
  const PackageOutcome outcome = generator.generateLast(options.packages.front());
  err << outcome.messages << std::flush;
  if (!outcome.succeeded)
    return outcome.sourceUnreadable ? kExitUsage : kExitFailure;
  return writeStandardOutput(outcome.text, out, err);
}

// The threads the core may use during one run, --jobs or one per processor
// core; given back afterwards, since the command also runs inside other
// programs' processes (the tests').
class ThreadsForRun {
 public:
  explicit ThreadsForRun(unsigned jobs) : before_(parallelThreads()) {
    setParallelThreads(jobs != 0 ? jobs : std::max(1u, std::thread::hardware_concurrency()));
  }
  ~ThreadsForRun() { setParallelThreads(before_); }
  ThreadsForRun(const ThreadsForRun&) = delete;
  ThreadsForRun& operator=(const ThreadsForRun&) = delete;

 private:
  unsigned before_;
};

int generate(const CommandOptions& options, Inputs& inputs, std::ostream& out, std::ostream& err) {
  const std::vector<std::u16string_view> storedObjects = storedObjectsOf(inputs.files);
  // Only --all, --verbose and a package that the inputs do not describe need
  // the catalog, which describes every stored object.
  if (!options.writesDirectory() && !options.verbose) {
    PackageGenerator generator(options, std::move(inputs.database), storedObjects);
    generator.streamMessagesTo(err);
    return generateOnePackage(options, generator, out, err);
  }
  const PackageCatalog catalog(*inputs.database, storedObjects);
  if (options.verbose)
    reportFiles(inputs.files, catalog, err);
  if (options.writesDirectory()) {
    PackageBatch batch(options, std::move(inputs.database), catalog);
    return batch.run(err, ProgressLine::standardErrorIsTerminal() && &err == &std::cerr);
  }
  PackageGenerator generator(options, std::move(inputs.database), catalog);
  generator.streamMessagesTo(err);
  return generateOnePackage(options, generator, out, err);
}

}  // namespace

int runCommand(const CommandOptions& options, std::ostream& out, std::ostream& err) {
  const ThreadsForRun threads(options.jobs);
  if (options.outputFile) {
    if (const std::optional<std::filesystem::path> input =
            inputThatIs(*options.outputFile, options.inputFiles())) {
      err << "codewiz: error: the output " << options.outputFile->string() << " is the input "
          << input->string() << " (one file, by device and inode); nothing is read or written\n";
      return kExitUsage;
    }
  }
  Inputs inputs;
  try {
    inputs = loadInputs(options, err);
  } catch (const DescribeFileError& error) {
    err << error.what() << '\n';
    return kExitUsage;
  } catch (const source::SourceError& error) {
    err << escapeControlCharactersInUtf8(error.what()) << '\n';
    return kExitUsage;
  } catch (const DuplicateNameError& error) {
    err << error.what() << '\n';
    return kExitUsage;
  }
  for (const std::string& error : inputs.unitErrors)
    err << escapeControlCharactersInUtf8(error) << '\n';
  if (!reportSourceWarnings(options, inputs.sourceWarnings, err))
    return kExitFailure;
  // The packages that need no refused unit are written all the same.
  const int exitCode = generate(options, inputs, out, err);
  return inputs.unitErrors.empty() ? exitCode : std::max(exitCode, kExitFailure);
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
