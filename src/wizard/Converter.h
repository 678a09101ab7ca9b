#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Status.h"
#include "model/LoadIssue.h"
#include "wizard/GenerationRequest.h"

namespace codewiz {

class Database;

// What a generation operation hands back: success and the text, or the status
// that stopped it, no text, and a description of what failed for which package.
// Either way, what a front end may warn about; the wizard itself never shows it.
struct GenerationResult {
  Status status = Status::kSuccess;
  std::u16string text;
  // With GenerationRequest::textInPieces, the text in UTF-8 pieces instead, `text`
  // left empty: what was written on several threads, not joined. The text is
  // the pieces one after another, none empty, cut only where a line ends; a
  // lone surrogate, which UTF-8 cannot carry, is U+FFFD there.
  std::vector<std::string> utf8Pieces;
  std::u16string description;
  // The faults that loading passed over; after a success, then the
  // placeholders for missing types in the text.
  std::vector<LoadIssue> issues;
  // That the name given is no package's, for the front end to tell its user
  // before it hands the result on (nothing when it went to a listener).
  std::optional<NotAPackage> notAPackage;
  std::int32_t subprogramsListed = 0;   // entries in the package's list of subprograms
  std::int32_t subprogramsWritten = 0;  // wrappers in the text
  // The single-subprogram operations: how many subprograms have the name.
  std::int32_t subprogramsOfTheName = 0;

  bool succeeded() const { return status == Status::kSuccess; }
};

// The wizard's one public class. It holds no state of its own: the database
// that Init sets is the calling thread's (GenerationContext), so all
// converters of one thread behave as one, and everything else is the
// request's.
class Converter {
 public:
  // Sets the database of the calling thread, for every converter on it.
  void Init(std::shared_ptr<Database> db);

  // Runs the request on the thread's database. The single-subprogram
  // operations upper-case `request.subprogram` first (unless it is to be
  // matched exactly), whatever follows.
  GenerationResult Generate(GenerationRequest& request);

  // The operations as the server calls them, each a request with the
  // defaults. The operations that take `procedureName` upper-case the
  // caller's variable first, whatever follows.
  GenerationResult GenProcCodeForVBClass(const std::u16string& pkgName,
                                         std::u16string& procedureName);
  GenerationResult GenCodeForVBModule(const std::u16string& pkgName);
  GenerationResult GenProcCodeForVBModule(const std::u16string& pkgName,
                                          std::u16string& procedureName);
  GenerationResult GenCodeForVBScript(const std::u16string& pkgName);
  GenerationResult GenProcCodeForVBScript(const std::u16string& pkgName,
                                          std::u16string& procedureName);
  GenerationResult GenVBClass(const std::u16string& pkgName);
  GenerationResult GenVBClassHeader(const std::u16string& pkgName);
  // The package's describe file (DescribeFileWriter) as the text: what the
  // generation operations read of it, to generate from anywhere later. Fails
  // as they do when the package has no list of subprograms.
  GenerationResult DescribePackage(const std::u16string& pkgName);

 private:
  GenerationResult run(const std::u16string& pkgName, std::u16string* procedureName,
                       GenerationOperation operation);
  GenerationResult generateCode(GenerationRequest& request);
  GenerationResult describe(const GenerationRequest& request);
};

// The operation with the defaults of a request; `procedureName` is read, and
// upper-cased in place, only by the operations that take it.
GenerationResult runGeneration(Converter& converter, GenerationOperation operation,
                               const std::u16string& pkgName, std::u16string& procedureName);

}  // namespace codewiz
