#include "codewiz/PackageGenerator.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <new>
#include <optional>
#include <utility>

#include "codewiz/PackageCatalog.h"
#include "common/Parallel.h"
#include "common/Status.h"
#include "common/Text.h"
#include "describe/LoadIssue.h"
#include "model/Quoting.h"
#include "wizard/Converter.h"

namespace codewiz {

namespace {

// The messages of the package that this thread is generating.
thread_local std::string* threadMessages = nullptr;

class MessagesOfThisThread {
 public:
  explicit MessagesOfThisThread(std::string& messages) { threadMessages = &messages; }
  ~MessagesOfThisThread() { threadMessages = nullptr; }
  MessagesOfThisThread(const MessagesOfThisThread&) = delete;
  MessagesOfThisThread& operator=(const MessagesOfThisThread&) = delete;
};

// A database left to the end of the process, never freed with its static
// objects: freeing takes time that the process ending does not.
std::atomic<std::shared_ptr<Database>*> databaseLeftToExit{nullptr};

void leaveToExit(std::shared_ptr<Database> database) {
  if (auto* left = new (std::nothrow) std::shared_ptr<Database>(std::move(database)))
    delete databaseLeftToExit.exchange(left);
}

std::string warningLine(std::string_view text) {
  return "codewiz: warning: " + std::string(text) + "\n";
}

}  // namespace

std::string countOf(std::size_t n, std::string_view thing) {
  return std::to_string(n) + " " + std::string(thing) + (n == 1 ? "" : "s");
}

MessageBoxesToOutcomes::MessageBoxesToOutcomes()
    : previous_(setMessageBoxHandler([](std::u16string_view text) {
        // The message holds a name from the inputs: on one line, as it is.
        const std::string line = escapeControlCharacters(text) + "\n";
        if (threadMessages) {
          threadMessages->append(line);
        } else {
          std::fwrite(line.data(), 1, line.size(), stderr);
        }
      })) {}

MessageBoxesToOutcomes::~MessageBoxesToOutcomes() {
  setMessageBoxHandler(std::move(previous_));
}

PackageGenerator::PackageGenerator(const CommandOptions& options,
                                   std::shared_ptr<Database> database,
                                   const PackageCatalog& catalog)
    : options_(options), database_(std::move(database)), catalog_(&catalog) {}

PackageGenerator::PackageGenerator(const CommandOptions& options,
                                   std::shared_ptr<Database> database,
                                   const std::vector<std::u16string_view>& storedObjects)
    : options_(options), database_(std::move(database)), storedObjects_(&storedObjects) {}

PackageOutcome PackageGenerator::generate(const std::u16string& package) {
  return run(package, false);
}

PackageOutcome PackageGenerator::generateLast(const std::u16string& package) {
  return run(package, true);
}

PackageOutcome PackageGenerator::generateLast(
    const std::u16string& package, const std::function<void(std::string_view)>& writeOut) {
  return run(package, true, &writeOut);
}

// Of a name that several subprograms share, which one the text holds; of a
// name that none has, or an overload that there is not, that the text is
// empty.
void PackageGenerator::reportOverloads(const std::u16string& package,
                                       const std::u16string& subprogram,
                                       const GenerationResult& result, bool leftOut,
                                       PackageOutcome& outcome) const {
  const std::string named =
      escapeControlCharacters(package) + "." + escapeControlCharacters(subprogram);
  const std::int32_t count = result.subprogramsOfTheName;
  if (count == 0) {
    outcome.messages += warningLine(escapeControlCharacters(package) + ": no subprogram is named " +
                                    escapeControlCharacters(subprogram) + "; the text is empty");
    ++outcome.warnings;
  } else if (options_.overload > count) {
    outcome.messages +=
        warningLine(named + " has " + countOf(static_cast<std::size_t>(count), "overload") +
                    ", not " + std::to_string(options_.overload) + "; the text is empty");
    ++outcome.warnings;
  } else if (count > 1 && !leftOut) {
    outcome.messages += "codewiz: note: " + named + " has " +
                        countOf(static_cast<std::size_t>(count), "overload") +
                        "; this is overload " + std::to_string(options_.overload) +
                        " (--overload N writes another)\n";
  }
}

PackageOutcome PackageGenerator::run(const std::u16string& package, bool last,
                                     const std::function<void(std::string_view)>* writeOut) {
  PackageOutcome outcome;
  // The class scaffolding needs no description: only writing subprograms does.
  // A name that the generated code cannot carry gets the wizard's own error,
  // as it does through the server.
  const bool refusedByTheWizard =
      options_.operation != Operation::kDescribePackage && !isWritablePackageName(package);
  if (options_.operation != Operation::kGenVBClassHeader && !refusedByTheWizard) {
    if (const std::optional<std::string> why =
            PackageCatalog::describeFailure(*database_, package)) {
      if (options_.verbose)
        outcome.messages += "codewiz: " + escapeControlCharacters(package) + ": " + *why + "\n";
      outcome.messages +=
          catalog_ != nullptr
              ? catalog_->notDescribedError(package)
              : PackageCatalog(*database_, *storedObjects_).notDescribedError(package);
      return outcome;
    }
  }

  GenerationResult result;
  std::u16string subprogram = options_.subprogram;
  {
    const MessagesOfThisThread capture(outcome.messages);
    Converter converter;
    if (last && options_.operation == Operation::kGenVBClassHeader) {
      // Nothing is generated that would take the descriptions' place: they
      // are left to the end of the process, which follows, as the model is.
      converter.Init(database_);
      converter.LeaveModelToExit();
      leaveToExit(std::move(database_));
    } else if (last) {
      converter.InitForOneLoad(std::move(database_));
      converter.LeaveModelToExit();
    } else {
      converter.Init(database_);
    }
    // A text written on several threads is written out piece by piece, never
    // joined into one string beside them.
    converter.SetTextInPieces(true);
    converter.WriteTextOutTo(writeOut);
    converter.ChooseSubprogram(options_.overload, options_.exactSubprogram);
    result = runGeneration(converter, options_.operation, package, subprogram);
    converter.ChooseSubprogram(1, false);
    converter.WriteTextOutTo(nullptr);
    converter.SetTextInPieces(false);
    converter.Init(nullptr);
  }
  reportIssues(package, result, outcome);
  // A subprogram of that name that was left out has a warning of its own.
  const bool leftOut = std::any_of(result.issues.begin(), result.issues.end(),
                                   [&subprogram](const LoadIssue& issue) {
                                     return issue.leavesOut && issue.subprogram == subprogram;
                                   });
  if (takesProcedureName(options_.operation) && result.succeeded())
    reportOverloads(package, subprogram, result, leftOut, outcome);
  if (options_.verbose) {
    outcome.messages += "codewiz: " + escapeControlCharacters(package) + ": " +
                        countOf(static_cast<std::size_t>(result.subprogramsListed), "subprogram") +
                        " described, " + std::to_string(result.subprogramsWritten) + " written, " +
                        countOf(outcome.warnings, "warning") + "\n";
  }
  if (!result.succeeded()) {
    reportFailure(result, outcome);
    return outcome;
  }
  if (options_.strict && outcome.warnings > 0) {
    outcome.messages += "codewiz: error: " + escapeControlCharacters(package) + ": " +
                        countOf(outcome.warnings, "warning") + " with --strict; nothing written\n";
    return outcome;
  }
  outcome.succeeded = true;
  outcome.text = std::move(result.utf8Pieces);
  return outcome;
}

void PackageGenerator::reportIssues(const std::u16string& package, const GenerationResult& result,
                                    PackageOutcome& outcome) const {
  // One piece per package: standard error is unbuffered, and a package can
  // have a warning for each of a great many subprograms (tens of thousands
  // took 20 ms on one thread), written a chunk at a time on the threads.
  constexpr std::size_t kIssuesAChunk = 1024;
  const std::vector<LoadIssue>& issues = result.issues;
  std::vector<std::string> chunks((issues.size() + kIssuesAChunk - 1) / kIssuesAChunk);
  const auto endOf = [&](std::size_t chunk) {
    return std::min(issues.size(), (chunk + 1) * kIssuesAChunk);
  };
  // Their room is made here, where the text written out next takes it again
  // once they are joined; made by the threads, it would stay with theirs.
  constexpr std::size_t kBytesALine = 256;
  for (std::size_t chunk = 0; chunk < chunks.size(); ++chunk)
    chunks[chunk].reserve((endOf(chunk) - chunk * kIssuesAChunk) * kBytesALine);
  forEachIndex(chunks.size(), [&](std::size_t chunk) {
    for (std::size_t index = chunk * kIssuesAChunk; index < endOf(chunk); ++index)
      chunks[chunk] += warningLine(describeLoadIssue(issues[index], package));
  });
  std::size_t bytes = outcome.messages.size();
  for (const std::string& chunk : chunks)
    bytes += chunk.size();
  outcome.messages.reserve(bytes);
  for (const std::string& chunk : chunks)
    outcome.messages += chunk;
  outcome.warnings += issues.size();
}

void PackageGenerator::reportFailure(const GenerationResult& result,
                                     PackageOutcome& outcome) const {
  // The description names the package; the status is for those who ask.
  outcome.messages += "codewiz: error: " + escapeControlCharacters(result.description);
  if (options_.verbose)
    outcome.messages += statusNote(result.status);
  outcome.messages += "\n";
}

}  // namespace codewiz
