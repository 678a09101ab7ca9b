#include "codewiz/PackageGenerator.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <new>
#include <optional>
#include <ostream>
#include <tuple>
#include <utility>

#include "codewiz/PackageCatalog.h"
#include "common/Parallel.h"
#include "common/Status.h"
#include "common/Text.h"
#include "metadata/Metadata.h"
#include "model/LoadIssue.h"
#include "model/PelgraNames.h"
#include "wizard/Converter.h"

namespace codewiz {

namespace {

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

// The warnings of one package, written as the converter finds them. Of each
// kind, past the most that are shown, they are only counted, and one line at
// the end says how many more there were.
class WarningReport {
 public:
  WarningReport(const std::u16string& package, const std::u16string& subprogram, bool showAll,
                std::string& messages, std::ostream* stream)
      : package_(package),
        subprogram_(subprogram),
        showAll_(showAll),
        messages_(messages),
        stream_(stream) {}

  void take(const LoadIssue& issue) {
    ++warnings_;
    if (issue.leavesOut && issue.subprogram == subprogram_)
      subprogramLeftOut_ = true;
    Kind& kind = kindOf(issue);
    if (++kind.count > PackageGenerator::kWarningsShownOfAKind && !showAll_)
      return;
    messages_ += warningLine(describeLoadIssue(issue, package_, showAll_));
    passOn();
  }

  // What the server shows in a box: a line as it is, counted as no warning.
  void tell(const NotAPackage& notice) {
    // The message holds a name from the inputs: on one line, as it is.
    messages_ += escapeControlCharacters(notice.message()) + "\n";
    passOn();
  }

  // The lines of how many more there were, in the order of their kinds' first.
  void finish() {
    for (const Kind* kind : inOrder_) {
      if (kind->count <= PackageGenerator::kWarningsShownOfAKind || showAll_)
        continue;
      messages_ += warningLine(
          escapeControlCharacters(package_) + ": " +
          countOf(kind->count - PackageGenerator::kWarningsShownOfAKind, "more warning") +
          " like those above (" + std::string(withoutAttributeName(kind->label)) +
          "); --verbose shows them all");
    }
    passOn();
  }

  std::size_t warnings() const { return warnings_; }
  // Whether the subprogram asked for was itself left out.
  bool subprogramLeftOut() const { return subprogramLeftOut_; }

 private:
  struct Kind {
    std::size_t count = 0;
    std::string label;
  };

  Kind& kindOf(const LoadIssue& issue) {
    // What a finding did names the subprogram's own things: its kind alone
    // says what it is about.
    const std::string what = issue.finding == LoadIssue::Finding::kNone ? issue.what : "";
    auto [place, added] = kinds_.try_emplace(
        std::make_tuple(issue.step, issue.status, issue.leavesOut, issue.finding, what));
    if (added) {
      place->second.label = labelOf(issue);
      inOrder_.push_back(&place->second);
    }
    return place->second;
  }

  static std::string labelOf(const LoadIssue& issue) {
    switch (issue.finding) {
      case LoadIssue::Finding::kNameWrittenOtherwise:
        return "a name written otherwise";
      case LoadIssue::Finding::kLeftOut:
        return "a wrapper left out";
      case LoadIssue::Finding::kPlaceholder:
        return "a type held in a Variant";
      case LoadIssue::Finding::kNone:
        break;
    }
    return escapeControlCharactersInUtf8(issue.what);
  }

  // Standard error is unbuffered: the lines go out some kilobytes at a time.
  void passOn() {
    constexpr std::size_t kBytesAWrite = 64 * 1024;
    if (stream_ && messages_.size() >= kBytesAWrite) {
      *stream_ << messages_ << std::flush;
      messages_.clear();
    }
  }

  const std::u16string& package_;
  const std::u16string& subprogram_;
  const bool showAll_;
  std::string& messages_;
  std::ostream* stream_;
  std::size_t warnings_ = 0;
  bool subprogramLeftOut_ = false;
  std::map<std::tuple<LoadStep, Status, bool, LoadIssue::Finding, std::string>, Kind> kinds_;
  std::vector<const Kind*> inOrder_;
};

}  // namespace

std::string countOf(std::size_t n, std::string_view thing) {
  return std::to_string(n) + " " + std::string(thing) + (n == 1 ? "" : "s");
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
  if (const std::optional<std::string> why = database_->leftOutBecause(package)) {
    outcome.messages += warningLine(escapeControlCharacters(package) +
                                    ": left out: " + escapeControlCharactersInUtf8(*why));
    ++outcome.warnings;
    outcome.sourceUnreadable = true;
    return outcome;
  }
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

  if (options_.operation != Operation::kGenVBClassHeader && !refusedByTheWizard) {
    if (const std::optional<std::string> warning = database_->warningFor(package)) {
      outcome.messages += warningLine(escapeControlCharacters(package) + ": " +
                                      escapeControlCharactersInUtf8(*warning));
      ++outcome.warnings;
    }
  }

  GenerationRequest request;
  request.operation = options_.operation;
  request.package = package;
  request.subprogram = options_.subprogram;
  request.overload = options_.overload;
  request.exactSubprogramName = options_.exactSubprogram;
  // A text written on several threads is written out piece by piece, never
  // joined into one string beside them.
  request.textInPieces = true;
  request.writeOut = writeOut;
  // The single-subprogram operations upper-case the name as they begin.
  const std::u16string& subprogram = request.subprogram;
  WarningReport report(package, subprogram, options_.verbose, outcome.messages, messagesOut_);
  const IssueListener toReport{[&report](LoadIssue&& issue) { report.take(issue); },
                               [&report](const NotAPackage& notice) { report.tell(notice); }};
  request.issueListener = &toReport;
  GenerationResult result;
  {
    Converter converter;
    if (last && options_.operation == Operation::kGenVBClassHeader) {
      // Nothing is generated that would take the descriptions' place: they
      // are left to the end of the process, which follows, as the model is.
      converter.Init(database_);
      leaveToExit(std::move(database_));
    } else if (last) {
      converter.Init(std::move(database_));
      request.releaseDatabaseOnceLoaded = true;
    } else {
      converter.Init(database_);
    }
    request.leaveModelToExit = last;
    result = converter.Generate(request);
    converter.Init(nullptr);
  }
  report.finish();
  outcome.warnings += report.warnings();
  // A subprogram of that name that was left out has a warning of its own.
  if (takesProcedureName(options_.operation) && result.succeeded())
    reportOverloads(package, subprogram, result, report.subprogramLeftOut(), outcome);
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

void PackageGenerator::reportFailure(const GenerationResult& result,
                                     PackageOutcome& outcome) const {
  // The description names the package; the status is for those who ask.
  outcome.messages += "codewiz: error: " + escapeControlCharacters(result.description);
  if (options_.verbose)
    outcome.messages += statusNote(result.status);
  outcome.messages += "\n";
}

}  // namespace codewiz
