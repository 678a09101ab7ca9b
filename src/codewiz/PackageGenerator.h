#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codewiz/CommandLine.h"
#include "wizard/Converter.h"

namespace codewiz {

class Database;
class PackageCatalog;

// What generating one package gives.
struct PackageOutcome {
  bool succeeded = false;
  // The generated text in UTF-8, when it succeeded: these pieces one after
  // another, as the core wrote them, cut where lines end.
  std::vector<std::string> text;
  std::string messages;  // warnings and errors for standard error, whole lines
  std::size_t warnings = 0;
  // The package is left out because a source could not be parsed.
  bool sourceUnreadable = false;
};

// Generates packages as the command line asks, one at a time, on the calling
// thread and in its generation context: a thread of its own per generator
// makes generators independent of each other.
class PackageGenerator {
 public:
  // With the catalog of the inputs, made beforehand (for --all, --verbose).
  PackageGenerator(const CommandOptions& options, std::shared_ptr<Database> database,
                   const PackageCatalog& catalog);
  // Makes the catalog only for a name that the inputs do not describe, from
  // the database it holds then and `storedObjects`, as PackageCatalog takes
  // them: it describes every stored object.
  PackageGenerator(const CommandOptions& options, std::shared_ptr<Database> database,
                   const std::vector<std::u16string_view>& storedObjects);

  PackageOutcome generate(const std::u16string& package);
  // As generate, for the generator's last package: it lets go of the
  // database as soon as the package is loaded, so that the descriptions are
  // freed before the text is generated when nothing else holds them, and it
  // leaves the package's model to the end of the process, which follows soon
  // (GenerationRequest::leaveModelToExit). The generator generates nothing after it.
  PackageOutcome generateLast(const std::u16string& package);
  // As generateLast, the text handed to `writeOut` as it is generated
  // (GenerationRequest::writeOut), not kept in the outcome: what it was
  // handed stands only if the outcome succeeded.
  PackageOutcome generateLast(const std::u16string& package,
                              const std::function<void(std::string_view)>& writeOut);

  // The messages go to `stream` while they are made, a few kilobytes at a
  // time, rather than all into the outcome, which keeps only what is left at
  // the end: for one package, whose messages nothing else waits to follow.
  void streamMessagesTo(std::ostream& stream) { messagesOut_ = &stream; }

  // Of each kind of warning, the most that one package shows unless
  // --verbose; the rest are counted in one line.
  static constexpr std::size_t kWarningsShownOfAKind = 100;

 private:
  PackageOutcome run(const std::u16string& package, bool last,
                     const std::function<void(std::string_view)>* writeOut = nullptr);
  void reportOverloads(const std::u16string& package, const std::u16string& subprogram,
                       const GenerationResult& result, bool leftOut, PackageOutcome& outcome) const;
  void reportFailure(const GenerationResult& result, PackageOutcome& outcome) const;

  const CommandOptions& options_;
  std::shared_ptr<Database> database_;
  const PackageCatalog* catalog_ = nullptr;
  const std::vector<std::u16string_view>* storedObjects_ = nullptr;  // without a catalog
  std::ostream* messagesOut_ = nullptr;
};

// "1 warning", "3 warnings": a count in a message.
std::string countOf(std::size_t n, std::string_view thing);

}  // namespace codewiz
