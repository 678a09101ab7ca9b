/*
 * Turns a list of packages into files in one directory, with several threads generating at once
 * and messages kept in list order. The constructor settles the list and the clashes of names,
 * which the workers then only read. run makes the directory, has generateAll fill one Result for
 * each package, and counts the kinds for the summary and the exit code. Workers draw indexes from
 * a shared counter, generate and write outside the lock, and hold it to store a result and print
 * the messages now due.
 */
#include "codewiz/PackageBatch.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <exception>
#include <mutex>
#include <ostream>
#include <set>
#include <unordered_map>
#include <utility>

#include "codewiz/OutputFile.h"
#include "codewiz/PackageCatalog.h"
#include "codewiz/PackageGenerator.h"
#include "codewiz/ProgressLine.h"
#include "common/Parallel.h"
#include "common/Text.h"

namespace codewiz {

namespace fs = std::filesystem;

// Starts as kFailed, so generateOne can return early anywhere and the package counts as failed;
// only a completed updateFile changes the kind. `done` is needed beside it because a slot not yet
// filled also reads kFailed.
struct PackageBatch::Result {
  enum class Kind { kFailed, kWritten, kUnchanged };
  Kind kind = Kind::kFailed;
  std::string messages;
  bool done = false;
};

namespace {

std::string_view extensionFor(Operation operation) {
  // Without a default label, a compiler can warn of an operation added later, which would
  // otherwise fall through to .vbs.
  switch (operation) {
    case Operation::kGenVBClass:
    case Operation::kGenVBClassHeader:
    case Operation::kGenProcCodeForVBClass:
      return ".cls";
    case Operation::kGenCodeForVBModule:
    case Operation::kGenProcCodeForVBModule:
      return ".bas";
    case Operation::kDescribePackage:
      return ".json";
    case Operation::kGenCodeForVBScript:
    case Operation::kGenProcCodeForVBScript:
      break;
  }
  return ".vbs";
}

#ifdef _WIN32
// Also the names of devices, which Windows opens whatever the directory and
// the extension, and names that end in a dot or a blank, which it cuts off.
bool isWindowsDeviceOrCutName(const std::string& name) {
  // Only the part before the first dot counts: "con.tar" gives the stem "CON" and is refused,
  // while "COM10" has five characters and passes.
  std::string stem = name.substr(0, name.find('.'));
  // The cast matters: bytes of UTF-8 above 127 are negative where char is signed, and toupper is
  // undefined for those.
  for (char& letter : stem)
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  const bool device = stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" ||
                      ((stem.starts_with("COM") || stem.starts_with("LPT")) && stem.size() == 4 &&
                       stem[3] >= '1' && stem[3] <= '9');
  return device || name.ends_with('.') || name.ends_with(' ');
}
#endif

// Whether the name can be a file's in one directory, and no other file's.
bool canBeFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..")
    return false;
#ifdef _WIN32
  // The length is passed because the list ends in a NUL, where a conversion from the bare literal
  // would stop.
  constexpr std::string_view kNotInFileNames("<>:\"/\\|?*\0", 10);
  if (isWindowsDeviceOrCutName(name))
    return false;
#else
  constexpr std::string_view kNotInFileNames("/\0", 2);
#endif
  return name.find_first_of(kNotInFileNames) == std::string::npos;
}

// The packages in the order given, each once: two workers must never write
// the same file.
std::vector<std::u16string> eachOnce(const std::vector<std::u16string>& packages) {
  std::vector<std::u16string> once;
  std::set<std::u16string> seen;
  for (const std::u16string& package : packages) {
    // insert reports true only for a name not seen before, so A, B, A becomes A, B.
    if (seen.insert(package).second)
      once.push_back(package);
  }
  return once;
}

// For each package, the earlier one whose file name is the same but for
// letter case: on a file system that ignores it (Windows, macOS) both would
// write one file, and which one won would depend on the threads.
std::vector<std::optional<std::u16string>> sameFilesIgnoringCase(
    const std::vector<std::u16string>& packages) {
  std::vector<std::optional<std::u16string>> sameFileAs(packages.size());
  std::unordered_map<std::u16string, std::size_t> firstOf;
  for (std::size_t index = 0; index < packages.size(); ++index) {
    // emplace leaves an entry that is there already, so every later spelling refers to the first
    // one: for Foo, BAR, FOO, the third gets "Foo" and the others get nothing.
    const auto [first, added] = firstOf.emplace(upperCase(packages[index]), index);
    if (!added)
      sameFileAs[index] = packages[first->second];
  }
  return sameFileAs;
}

}  // namespace

// Options and catalog are held by reference and must outlive the batch. Members are initialized in
// the order of their declaration, so packages_ has to stay declared before sameFileAs_, which is
// computed from it.
PackageBatch::PackageBatch(const CommandOptions& options, std::shared_ptr<Database> database,
                           const PackageCatalog& catalog)
    : options_(options),
      database_(std::move(database)),
      catalog_(catalog),
      packages_(eachOnce(options.allPackages ? catalog.packages() : options.packages)),
      inputs_(options.inputFiles()),
      sameFileAs_(sameFilesIgnoringCase(packages_)) {}

std::optional<fs::path> PackageBatch::fileNameFor(const std::u16string& package,
                                                  Operation operation) {
  const std::string name = utf16ToUtf8(package);
  if (!canBeFileName(name))
    return std::nullopt;
  const std::string file = name + std::string(extensionFor(operation));
  // As a u8string the bytes are read as UTF-8; a path made from a plain string would be read in
  // the system's code page on Windows.
  return fs::path(std::u8string(file.begin(), file.end()));
}

int PackageBatch::run(std::ostream& err, bool showProgress) {
  std::error_code error;
  // The output directory must be set by now. One that exists already makes the call return false
  // without an error, hence the test of `error` alone.
  fs::create_directories(*options_.outputDirectory, error);
  if (error) {
    err << "codewiz: error: cannot create the directory " << options_.outputDirectory->string()
        << ": " << error.message() << '\n';
    return kExitFailure;
  }
  std::vector<Result> results(packages_.size());
  generateAll(results, err, showProgress);

  std::size_t written = 0;
  std::size_t unchanged = 0;
  std::size_t failed = 0;
  for (const Result& result : results) {
    written += result.kind == Result::Kind::kWritten ? 1 : 0;
    unchanged += result.kind == Result::Kind::kUnchanged ? 1 : 0;
    failed += result.kind == Result::Kind::kFailed ? 1 : 0;
  }
  err << "codewiz: " << written << " written, " << unchanged << " unchanged, " << failed
      << " failed\n"
      << std::flush;
  // An empty list of packages gives three zeros and success.
  return failed > 0 ? kExitFailure : kExitSuccess;
}

void PackageBatch::generateAll(std::vector<Result>& results, std::ostream& err, bool showProgress) {
  const std::size_t total = packages_.size();
  ProgressLine progress(err, showProgress, total);
  std::atomic<std::size_t> next{0};
  std::mutex mutex;  // guards the results, their printing and the progress line
  std::size_t printed = 0;
  std::size_t done = 0;

  // The packages are the work shared out: each is made on one thread.
  const auto work = [&] {
    PackageGenerator generator(options_, database_, catalog_);
    // Each increment hands an index to one worker only. The counter runs past total as workers
    // finish, so the index is tested before use.
    for (std::size_t index = next++; index < total; index = next++) {
      Result result = generateOne(generator, index);
      const std::lock_guard lock(mutex);
      results[index] = std::move(result);
      results[index].done = true;
      ++done;
      // Messages in the order of the packages, whichever finishes first.
      std::string messages;
      // If package 2 finishes first, nothing is printed; once 0 is done, its messages go out; once
      // 1 is done, those of 1 and 2 go out together.
      for (; printed < total && results[printed].done; ++printed)
        messages += std::exchange(results[printed].messages, {});
      if (!messages.empty()) {
        progress.clear();
        err << messages << std::flush;
      }
      progress.show(done, escapeControlCharacters(packages_[index]));
    }
  };

  // `work` refers to locals of this method, so no thread may still be running it after this call.
  onThreads(total, work);
  progress.clear();
}

// Both name checks come before generating, so a refused package costs no work. Standard exceptions
// become messages here, and the worker goes on to its next package.
PackageBatch::Result PackageBatch::generateOne(PackageGenerator& generator, std::size_t index) {
  const std::u16string& package = packages_[index];
  Result result;
  // On one line, as every message shows a name.
  const std::string name = escapeControlCharacters(package);
  const std::optional<fs::path> file = fileNameFor(package, options_.operation);
  if (!file) {
    result.messages =
        "codewiz: error: " + name + ": the package's name cannot be a file name; nothing written\n";
    return result;
  }
  if (const std::optional<std::u16string>& earlier = sameFileAs_[index]) {
    result.messages = "codewiz: error: " + name + ": its file " + file->string() +
                      " differs only in letter case from the file of the package " +
                      escapeControlCharacters(*earlier) +
                      ", and many file systems ignore letter case; nothing written\n";
    return result;
  }
  try {
    PackageOutcome outcome = generator.generate(package);
    // Taken over before the outcome is tested, so that the messages of a failed package are
    // reported too.
    result.messages = std::move(outcome.messages);
    if (!outcome.succeeded)
      return result;
    std::string text;
    std::size_t length = 0;
    for (const std::string& piece : outcome.text)
      length += piece.size();
    text.reserve(length);
    for (std::string& piece : outcome.text) {
      text += piece;
      // Swapping releases the piece's memory, which clear() need not do.
      std::string().swap(piece);  // freed before the file is compared and written
    }
    const fs::path path = *options_.outputDirectory / *file;
    // Has to precede updateFile, which would replace whatever stands at that path.
    if (const std::optional<fs::path> input = inputThatIs(path, inputs_)) {
      result.messages += "codewiz: error: " + name + ": " + path.string() + " is the input " +
                         input->string() + " (one file, by device and inode); nothing written\n";
      return result;
    }
    const FileUpdate update = updateFile(path, text);
    result.kind =
        update == FileUpdate::kWritten ? Result::Kind::kWritten : Result::Kind::kUnchanged;
  } catch (const OutputFileError& error) {
    // Caught ahead of std::exception, its base; the text already names the file, so the package is
    // not added.
    result.messages += "codewiz: error: " + std::string(error.what()) + "\n";
  } catch (const std::exception& error) {
    result.messages += "codewiz: error: " + name + ": " + error.what() + "\n";
  }
  return result;
}

}  // namespace codewiz
