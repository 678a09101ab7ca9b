#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/Status.h"
#include "describe/LoadIssue.h"

namespace codewiz {

class Database;

// What a generation operation hands back: success and the text, or the status
// that stopped it, no text, and a description of what failed for which package.
// Either way, what a front end may warn about; the wizard itself never shows it.
struct GenerationResult {
  Status status = Status::kSuccess;
  std::u16string text;
  // With Converter::SetTextInPieces, the text in UTF-8 pieces instead, `text`
  // left empty: what was written on several threads, not joined. The text is
  // the pieces one after another, none empty, cut only where a line ends; a
  // lone surrogate, which UTF-8 cannot carry, is U+FFFD there.
  std::vector<std::string> utf8Pieces;
  std::u16string description;
  // The faults that loading passed over; after a success, then the
  // placeholders for missing types in the text.
  std::vector<LoadIssue> issues;
  std::int32_t subprogramsListed = 0;   // entries in the package's list of subprograms
  std::int32_t subprogramsWritten = 0;  // wrappers in the text
  // The single-subprogram operations: how many subprograms have the name.
  std::int32_t subprogramsOfTheName = 0;

  bool succeeded() const { return status == Status::kSuccess; }
};

// The wizard's one public class. It holds no generation state: everything lives
// in the calling thread's generation context, so all converters of one thread
// behave as one.
class Converter {
 public:
  // Sets the database of the calling thread, for every converter on it.
  void Init(std::shared_ptr<Database> db);
  // Init for a front end that generates one package and has no more use for
  // the database: the thread lets go of it as soon as the next operation has
  // loaded its package. When nothing else holds the database, its
  // descriptions are freed there, before the text is generated, and are
  // never held alongside it.
  void InitForOneLoad(std::shared_ptr<Database> db);
  // For a front end whose process ends once the next operation is over: the
  // package that the operation loads is not freed piece by piece, which for a
  // large package takes about as long as loading it, but left to the end of
  // the process, which takes all its memory back at once, as compilers leave
  // their syntax trees. It stays reachable, so leak checkers find no leak;
  // the one left before is freed then. The server never asks for it.
  void LeaveModelToExit();
  // For a front end that writes the text out piece by piece, in UTF-8: the
  // results of the thread's converters carry it in `utf8Pieces`, so that a
  // text written on several threads is never joined into one string, nor held
  // whole in UTF-16.
  void SetTextInPieces(bool inPieces);
  // With the text in pieces: each piece goes to `writeOut` as soon as it and
  // all before it are written, in order, on whatever thread wrote it, one
  // call at a time, instead of into `utf8Pieces`; it must not throw. What went there before a
  // failure stays there: the caller lets it go. Null for none.
  void WriteTextOutTo(const std::function<void(std::string_view)>* writeOut);
  // For a front end that warns of what an operation passes over: the issues
  // of the thread's converters go to `listener` as they are found, in the
  // order of `issues`, instead of into the results. Null for none.
  void ReportIssuesTo(const IssueListener* listener);

  // For a front end that reaches every subprogram: the single-subprogram
  // operations of the thread's converters write the `overload`th (from 1) of
  // the subprograms of the name instead of the first, and with `exactName`
  // match the name as it is given, not upper-cased. The server never asks
  // for either.
  void ChooseSubprogram(std::int32_t overload, bool exactName);

  // The operations that take `procedureName` upper-case the caller's variable
  // first, whatever follows.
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
  struct Operation;
  GenerationResult run(const Operation& operation, const std::u16string& pkgName,
                       std::u16string* procedureName);
};

}  // namespace codewiz
