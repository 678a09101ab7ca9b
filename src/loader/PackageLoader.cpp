#include "loader/PackageLoader.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <optional>
#include <utility>

#include "common/Parallel.h"
#include "common/Status.h"
#include "loader/ArgumentTreeReader.h"
#include "metadata/DescriptionVocabulary.h"
#include "metadata/Metadata.h"
#include "model/ArgumentColl.h"
#include "model/DataTypeCodes.h"
#include "model/PelgraPackage.h"

namespace codewiz {

namespace {

const std::u16string kSubprograms = description::wide(description::attribute::kSubprograms);
const std::u16string kArguments = description::wide(description::attribute::kArguments);
// A round ends when its slowest thread does, and the next one waits for the
// passes to be recorded: a few rounds for tens of thousands of subprograms,
// each holding about a megabyte of passes.
constexpr std::size_t kPassesPerRound = 16384;

// What a step needs besides its own call; always present.
struct NoInput {
  explicit operator bool() const { return true; }
};

}  // namespace

LoadedPackage PackageLoader::load(std::shared_ptr<Database> database, const std::u16string& name,
                                  const LoadOptions& options) {
  LoadedPackage loaded;
  loaded.package.setName(name);
  PackageLoader(std::move(database), loaded, options).load();
  return loaded;
}

template <typename Input, typename Step>
bool PackageLoader::trap(IssueSink into, LoadStep step, std::string_view what, const Input& input,
                         Step&& run) {
  if (!input)
    return false;
  LoadIssue issue;
  try {
    run();
    return true;
  } catch (const ArgumentFailure& failure) {
    issue.status = failure.status();
    issue.why = failure.detail();
    issue.argument = failure.path();
    what = "could not be read";
  } catch (const Failure& failure) {
    issue.status = failure.status();
    issue.why = failure.detail();
  } catch (const std::bad_alloc&) {
    issue.status = Status::kOutOfMemory;
    issue.why = "not enough memory";
  }
  issue.step = step;
  issue.what = what;
  issue.entry = into.entry;
  issue.leavesOut = leavesSubprogramOut(step);
  into.issues.push_back(std::move(issue));
  return false;
}

PackageLoader::IssueSink PackageLoader::packageIssues() {
  return IssueSink{issues_, std::nullopt};
}

std::shared_ptr<MetadataObject> PackageLoader::describePackage(bool& readsMayRunConcurrently) {
  if (!database_)
    throw Failure(Status::kNoObject, "no database object was given with Init");
  // The facility takes the name by reference; the package's own stays as it is.
  std::u16string name = package_.name();
  auto description = database_->describe(name);
  if (!description)
    throw Failure(Status::kNoObject, "the describe operation gave no object");
  if (database_->reportsStoredNames()) {
    const bool holdsSchema = database_->storedNameHoldsSchema(name);
    package_.setStoredName(std::move(name), holdsSchema);
  }
  readsMayRunConcurrently = database_->readsMayRunConcurrently();
  holdEntries_ = !database_->identitiesOutliveObjects();
  return description;
}

void PackageLoader::tellNotAPackage() {
  NotAPackage notice{package_.name()};
  if (options_.issueListener)
    options_.issueListener->notAPackage(notice);
  else
    notAPackage_ = std::move(notice);
}

// The name of a subprogram that is left out, only to say which one it is; not
// being able to read it is no fault of its own.
std::u16string PackageLoader::nameForWarnings(MetadataAttribute& entry) {
  try {
    return entry.name();
  } catch (const Failure&) {
    return {};
  } catch (const std::bad_alloc&) {
    return {};
  }
}

void PackageLoader::load() {
  const NoInput always;

  std::shared_ptr<MetadataObject> current;
  bool readsMayRunConcurrently = false;
  trap(packageIssues(), LoadStep::kDescribePackage, "could not be described", always,
       [&] { current = describePackage(readsMayRunConcurrently); });

  bool isPackage = false;
  trap(packageIssues(), LoadStep::kReadPackageType, "could not read the type of its description",
       current, [&] { isPackage = current->type() == description::kPackageType; });
  if (!isPackage) {
    trap(packageIssues(), LoadStep::kTellNotAPackage,
         "could not show the message that it is not a package", always, [&] { tellNotAPackage(); });
    deliverPackageIssues();
    return;
  }

  // When "Subprograms" cannot be read, the package's own description stays
  // current and its attributes are walked as if they were the subprograms.
  trap(packageIssues(), LoadStep::kReadSubprogramList,
       "could not read its list of subprograms (\"Subprograms\")", always,
       [&] { current = toMetadataObject(readAttribute(*current, kSubprograms)); });
  std::optional<std::int32_t> count;
  trap(packageIssues(), LoadStep::kCountSubprograms, "could not count its subprograms", always,
       [&] { count = current->count(); });
  package_.setListedSubprograms(count.value_or(0));
  std::shared_ptr<PelgraMethodColl> methods;
  trap(packageIssues(), LoadStep::kCreateMethods, "could not create its method collection", always,
       [&] { methods = std::make_shared<PelgraMethodColl>(); });
  trap(packageIssues(), LoadStep::kStoreMethods, "could not store its method collection", methods,
       [&] { package_.setMethods(methods); });
  deliverPackageIssues();

  // The passes run in rounds, side by side within each, and are recorded in
  // the order of the list after each round: some thousands at a time wait
  // to be recorded. A round of one runs on this thread, every read in its order,
  // as a database that is called through the facility wants. What a pass of
  // one round still holds once recorded (its name, its list of issues) is
  // freed by the task of the next round that takes its place, and what the
  // last ones hold at the end, on the threads, not on this thread alone.
  const std::size_t round = readsMayRunConcurrently ? kPassesPerRound : 1;
  const auto subprograms = static_cast<std::size_t>(std::max(count.value_or(0), 0));
  MetadataObject& list = *current;
  const bool recording = methods != nullptr;
  std::vector<SubprogramPass> passes(std::min(round, subprograms));
  for (std::size_t first = 0; first < subprograms; first += round) {
    const std::size_t inRound = std::min(round, subprograms - first);
    SharedEntryBudget budget(roundBudget());
    SharedEntryBudget* shared = inRound > 1 ? &budget : nullptr;
    forEachIndex(
        inRound,
        [&passes, &list, first, recording, shared, hold = holdEntries_](std::size_t index) {
          passes[index] = readSubprogram(list, static_cast<std::int32_t>(first + index), recording,
                                         shared, hold);
        },
        readsMayRunConcurrently);
    for (std::size_t index = 0; index < inRound; ++index) {
      record(passes[index], list, methods.get());
    }
  }
  package_.setMethodEntries(std::move(methodEntries_));
  forEachIndex(
      passes.size(), [&passes](std::size_t index) { passes[index] = SubprogramPass(); },
      readsMayRunConcurrently);
}

PackageLoader::SubprogramPass PackageLoader::readSubprogram(MetadataObject& list,
                                                            std::int32_t position, bool recording,
                                                            SharedEntryBudget* budget,
                                                            bool holdEntries) {
  // Every pass starts from nothing, so that no value of one subprogram is ever
  // recorded under another.
  SubprogramPass pass;
  pass.position = position;
  const IssueSink into{pass.issues, position};
  std::shared_ptr<MetadataAttribute> entry;
  std::shared_ptr<MetadataObject> subprogram;
  std::shared_ptr<MetadataObject> argumentList;
  std::shared_ptr<ArgumentColl> arguments;

  trap(into, LoadStep::kTakeEntry, "could not take its entry from the list of subprograms",
       NoInput{}, [&] { entry = list.attribute(position); });
  trap(into, LoadStep::kReadDescription, "could not read its description", entry,
       [&] { subprogram = toMetadataObject(entry->defaultValue()); });
  trap(into, LoadStep::kReadArgumentList, "could not read its argument list (\"Arguments\")",
       subprogram,
       [&] { argumentList = toMetadataObject(readAttribute(*subprogram, kArguments)); });
  try {
    trap(into, LoadStep::kReadArguments, "could not read its arguments", argumentList, [&] {
      ArgumentTreeReader reader(budget, holdEntries);
      arguments = reader.read(*argumentList);
      pass.entries = reader.entriesMade();
      pass.describedEntries = reader.takeDescribedEntries();
      pass.heldEntries = reader.takeHeldEntries();
    });
  } catch (const EntriesSpent&) {
    SubprogramPass spent;
    spent.position = position;
    spent.spent = true;
    return spent;
  }

  // Without its own argument collection a subprogram is left out rather than
  // recorded with a wrong or missing one.
  if (!arguments) {
    if (entry && !pass.issues.empty())
      pass.name = nameForWarnings(*entry);
    return pass;
  }
  std::int16_t returnType = 0;
  std::shared_ptr<Argument> returnArg;
  bool isProcedure = true;
  trap(into, LoadStep::kReadSubprogramType,
       "could not read its type, so it is taken for a procedure", NoInput{},
       [&] { isProcedure = subprogram->type() == description::kProcedureType; });
  if (isProcedure) {
    returnType = TypeCode::kNone;
  } else {
    // An empty argument list leaves return type 0 and no return argument.
    const bool hasReturnValue =
        trap(into, LoadStep::kReadReturnType, "could not take its return value from its arguments",
             NoInput{}, [&] { returnType = arguments->Item(1)->dataType(); });
    if (hasReturnValue) {
      trap(into, LoadStep::kTakeReturnArgument, "could not take its return value", NoInput{},
           [&] { returnArg = arguments->Item(1); });
      trap(into, LoadStep::kRemoveReturnArgument,
           "could not remove its return value from its arguments", NoInput{},
           [&] { arguments->Remove(1); });
    }
  }
  trap(into, LoadStep::kReadName, "could not read its name", NoInput{},
       [&] { pass.name = entry->name(); });
  trap(into, LoadStep::kRecordMethod, "could not be recorded", recording, [&] {
    pass.method =
        PelgraMethodColl::Make(pass.name, returnType, std::move(returnArg), std::move(arguments));
  });
  return pass;
}

void PackageLoader::deliver(LoadIssue&& issue) {
  if (options_.issueListener) {
    options_.issueListener->issue(std::move(issue));
  } else {
    issues_.push_back(std::move(issue));
  }
}

void PackageLoader::deliverPackageIssues() {
  if (!options_.issueListener)
    return;
  std::vector<LoadIssue> issues = std::exchange(issues_, {});
  for (LoadIssue& issue : issues)
    options_.issueListener->issue(std::move(issue));
}

std::size_t PackageLoader::roundBudget() const {
  const std::size_t allowed =
      kMaxPackageEntries + kEntriesPerDescribedEntry * describedEntries_.size();
  const std::size_t left = allowed > entriesKept_ ? allowed - entriesKept_ : 0;
  return left + ArgumentTreeReader::kMaxEntries;
}

bool PackageLoader::fitsInPackage(const SubprogramPass& pass) {
  std::size_t described = describedEntries_.size();
  for (const void* identity : pass.describedEntries)
    described += describedEntries_.count(identity) == 0 ? 1U : 0U;
  if (entriesKept_ + pass.entries > kMaxPackageEntries + kEntriesPerDescribedEntry * described)
    return false;
  describedEntries_.insert(pass.describedEntries.begin(), pass.describedEntries.end());
  entriesKept_ += pass.entries;
  std::move(pass.heldEntries.begin(), pass.heldEntries.end(), std::back_inserter(heldEntries_));
  return true;
}

void PackageLoader::record(SubprogramPass& pass, MetadataObject& list, PelgraMethodColl* methods) {
  if (pass.spent)
    pass = readSubprogram(list, pass.position, methods != nullptr, nullptr, holdEntries_);
  if (pass.method && !fitsInPackage(pass)) {
    pass.method.reset();
    LoadIssue issue;
    issue.status = Status::kOutOfMemory;
    issue.why = "the package's description would hold more than " +
                std::to_string(kMaxPackageEntries) +
                " argument entries, most of them repeats of the same descriptions";
    issue.step = LoadStep::kReadArguments;
    issue.what = "could not read its arguments";
    issue.entry = pass.position;
    issue.leavesOut = leavesSubprogramOut(issue.step);
    pass.issues.push_back(std::move(issue));
  }
  pass.describedEntries = {};
  pass.heldEntries = {};
  if (pass.method) {
    const bool recorded =
        trap(IssueSink{pass.issues, pass.position}, LoadStep::kRecordMethod,
             "could not be recorded", methods, [&] { methods->Add(std::move(pass.method), u""); });
    if (recorded)
      methodEntries_.push_back(pass.position);
  }
  for (LoadIssue& issue : pass.issues) {
    issue.subprogram = pass.name;
    deliver(std::move(issue));
  }
  pass.issues.clear();
}

}  // namespace codewiz
