#include "wizard/Converter.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <atomic>
#include <iterator>
#include <new>
#include <utility>

#include "common/Text.h"
#include "describefilewriter/DescribeFileWriter.h"
#include "loader/PackageLoader.h"
#include "model/PelgraNames.h"
#include "model/PelgraPackage.h"
#include "visualbasic/ClassScaffolding.h"
#include "visualbasic/PackageWriter.h"
#include "wizard/GenerationContext.h"

namespace codewiz {

namespace {

// A failed operation hands back its status, no text, and `what` failed for
// which package, then why; what it found before it failed stays.
GenerationResult failed(GenerationResult result, Status status, const std::u16string& what,
                        const std::string& why) {
  result.status = status;
  result.text.clear();
  result.utf8Pieces.clear();
  result.description = what + u": " + utf8ToUtf16(why).value_or(u"");
  return result;
}

// Loads the package through the thread's database; what loading passed over,
// and that the name is no package's, goes to the listener or into the
// result, with how many subprograms the package lists.
PelgraPackage loadPackage(const std::u16string& pkgName, const IssueListener* listener,
                          GenerationResult& result) {
  // The empty name names no package: it is not described, and no message
  // box says so.
  if (pkgName.empty())
    return PelgraPackage();
  LoadOptions options;
  options.issueListener = listener;
  LoadedPackage loaded = PackageLoader::load(Context().currentDatabase, pkgName, options);
  result.issues = std::move(loaded.issues);
  result.notAPackage = std::move(loaded.notAPackage);
  result.subprogramsListed = loaded.package.listedSubprograms();
  return std::move(loaded.package);
}

// The allocator keeps freed memory for later requests, where the text, a few
// large blocks, would not use most of it: after a large database is freed, the
// memory goes back to the system.
void returnFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

// Once the package is loaded, for a request that releases the database then.
void releaseOneLoadDatabase(const GenerationRequest& request) {
  if (!request.releaseDatabaseOnceLoaded)
    return;
  GenerationContext& context = Context();
  // Whoever else holds the database keeps it, and nothing is freed.
  const bool freesIt = context.currentDatabase.use_count() == 1;
  context.currentDatabase.reset();
  if (freesIt)
    returnFreedMemory();
}

// For a request that leaves its model to the end of the process: the package
// left last, never destroyed with the process's static objects.
std::atomic<PelgraPackage*> packageLeftToExit{nullptr};

// Without the memory for the holder the package is freed as ever.
void leaveToExit(PelgraPackage& package) {
  if (auto* left = new (std::nothrow) PelgraPackage(std::move(package)))
    delete packageLeftToExit.exchange(left);
}

// The package name stands in the generated call, quoted where it must be, and
// in a string literal: a name that no quoted name can hold is refused before
// anything is described.
void checkPackageName(const std::u16string& pkgName) {
  if (holdsControlCharacter(pkgName)) {
    throw Failure(Status::kInvalidArgument,
                  "the package name holds a control character, which no generated text can carry");
  }
  if (!isWritablePackageName(pkgName)) {
    throw Failure(Status::kInvalidArgument,
                  "the package name holds a double quote, which no quoted name can hold");
  }
}

// Without a database nothing is loaded, and an operation that writes the
// subprograms would fail for a list that was never there to read: it says
// what is missing instead.
void requireLoadedOrDatabase(const PelgraPackage& package, bool hadDatabase) {
  if (hadDatabase || package.methods())
    return;
  throw Failure(Status::kNoObject,
                Context().initCalled
                    ? "Init was given Nothing: the converter has no database object"
                    : "Init was not called: the converter has no database object");
}

// A name in a message, on one line whatever it holds.
std::u16string shownName(const std::u16string& name) {
  return utf8ToUtf16(escapeControlCharacters(name)).value_or(u"");
}

template <typename Items>
void append(std::vector<LoadIssue>& issues, Items&& more, const IssueListener* listener) {
  if (listener) {
    for (LoadIssue& issue : more)
      listener->issue(std::move(issue));
    return;
  }
  issues.insert(issues.end(), std::make_move_iterator(more.begin()),
                std::make_move_iterator(more.end()));
}

// A piece of the text in UTF-8, written out or kept in the result.
void takePiece(const GenerationRequest& request, std::string&& utf8, GenerationResult& result) {
  if (utf8.empty())
    return;
  if (request.writeOut)
    (*request.writeOut)(utf8);
  else
    result.utf8Pieces.push_back(std::move(utf8));
}

// What is written out goes in order: `text`, the lines before the pieces,
// goes first.
void writeHeadOut(const GenerationRequest& request, std::u16string& text,
                  GenerationResult& result) {
  if (request.writeOut != nullptr) {
    takePiece(request, utf16ToUtf8(text), result);
    text.clear();
  }
}

// Hands the text over as the request asks: whole, or in UTF-8 pieces, `text`
// and then those written behind it (only ever written when asked for), kept
// or written out. Moved, not copied, so that a large package's text is never
// held twice; `text` is left empty.
void handOver(const GenerationRequest& request, std::u16string& text, Utf8Pieces& later,
              GenerationResult& result) {
  if (!request.textInPieces) {
    result.text.swap(text);
    return;
  }
  if (!text.empty()) {
    takePiece(request, utf16ToUtf8(text), result);
    std::u16string().swap(text);
  }
  for (std::string& piece : later.kept)
    result.utf8Pieces.push_back(std::move(piece));
}

// The same for a text made in UTF-8.
void handOver(const GenerationRequest& request, std::string&& utf8, GenerationResult& result) {
  if (request.textInPieces) {
    takePiece(request, std::move(utf8), result);
    return;
  }
  // The writer's UTF-8 is well formed throughout.
  result.text = *utf8ToUtf16(utf8);
}

}  // namespace

void Converter::Init(std::shared_ptr<Database> db) {
  GenerationContext& context = Context();
  context.currentDatabase = std::move(db);
  context.initCalled = true;
}

GenerationResult Converter::run(const std::u16string& pkgName, std::u16string* procedureName,
                                GenerationOperation operation) {
  GenerationRequest request;
  request.operation = operation;
  request.package = pkgName;
  if (procedureName)
    request.subprogram = std::move(*procedureName);
  GenerationResult result = Generate(request);
  if (procedureName)
    *procedureName = std::move(request.subprogram);
  return result;
}

GenerationResult Converter::GenProcCodeForVBClass(const std::u16string& pkgName,
                                                  std::u16string& procedureName) {
  return run(pkgName, &procedureName, GenerationOperation::kGenProcCodeForVBClass);
}

GenerationResult Converter::GenCodeForVBModule(const std::u16string& pkgName) {
  return run(pkgName, nullptr, GenerationOperation::kGenCodeForVBModule);
}

GenerationResult Converter::GenProcCodeForVBModule(const std::u16string& pkgName,
                                                   std::u16string& procedureName) {
  return run(pkgName, &procedureName, GenerationOperation::kGenProcCodeForVBModule);
}

GenerationResult Converter::GenCodeForVBScript(const std::u16string& pkgName) {
  return run(pkgName, nullptr, GenerationOperation::kGenCodeForVBScript);
}

GenerationResult Converter::GenProcCodeForVBScript(const std::u16string& pkgName,
                                                   std::u16string& procedureName) {
  return run(pkgName, &procedureName, GenerationOperation::kGenProcCodeForVBScript);
}

GenerationResult Converter::GenVBClass(const std::u16string& pkgName) {
  return run(pkgName, nullptr, GenerationOperation::kGenVBClass);
}

GenerationResult Converter::GenVBClassHeader(const std::u16string& pkgName) {
  return run(pkgName, nullptr, GenerationOperation::kGenVBClassHeader);
}

GenerationResult Converter::DescribePackage(const std::u16string& pkgName) {
  return run(pkgName, nullptr, GenerationOperation::kDescribePackage);
}

GenerationResult Converter::Generate(GenerationRequest& request) {
  if (!traitsOf(request.operation).target)
    return describe(request);
  return generateCode(request);
}

GenerationResult runGeneration(Converter& converter, GenerationOperation operation,
                               const std::u16string& pkgName, std::u16string& procedureName) {
  GenerationRequest request;
  request.operation = operation;
  request.package = pkgName;
  const bool takesName = takesProcedureName(operation);
  if (takesName)
    request.subprogram = procedureName;
  GenerationResult result = converter.Generate(request);
  if (takesName)
    procedureName = std::move(request.subprogram);
  return result;
}

GenerationResult Converter::generateCode(GenerationRequest& request) {
  const OperationTraits& operation = traitsOf(request.operation);
  const std::u16string& pkgName = request.package;
  const std::u16string what =
      u"The code for the package \"" + shownName(pkgName) + u"\" could not be generated";
  GenerationResult result;
  try {
    // The caller keeps the upper-cased name whatever fails later.
    if (operation.takesSubprogram && !request.exactSubprogramName)
      request.subprogram = upperCase(request.subprogram);
    checkPackageName(pkgName);

    const IssueListener* listener = request.issueListener;
    const bool hadDatabase = Context().currentDatabase != nullptr;
    PelgraPackage package = loadPackage(pkgName, listener, result);
    releaseOneLoadDatabase(request);
    if (operation.body != OperationBody::kNone)
      requireLoadedOrDatabase(package, hadDatabase);

    const std::u16string blockName = package.blockName();
    std::u16string text;
    std::vector<LoadIssue> findings;
    GenerationOutput out{{*operation.target, blockName}, text, findings};
    if (operation.writesScaffolding) {
      OutputClassHeader(out, pkgName);
      appendLine(out.text, u"' local variable(s) to hold property value(s)");
      OutputDatabaseProperty(out);
    }
    Utf8Pieces later{{}, request.writeOut};
    std::vector<LoadIssue> placeholders;
    if (request.textInPieces) {
      writeHeadOut(request, text, result);
      out.laterUtf8Pieces = &later;
    }
    out.placeholders = &placeholders;
    switch (operation.body) {
      case OperationBody::kAllSubprograms:
        result.subprogramsWritten = PackageWriter(package).output(out);
        break;
      case OperationBody::kOneSubprogram: {
        const PackageWriter::Overloads found =
            PackageWriter(package).outputMethod(out, request.subprogram, request.overload);
        result.subprogramsOfTheName = found.count;
        result.subprogramsWritten = found.written ? 1 : 0;
        break;
      }
      case OperationBody::kNone:
        break;
    }
    // What the writing left out or named otherwise, in the order of the text;
    // then the placeholders for missing types, in that order too.
    append(result.issues, findings, listener);
    append(result.issues, placeholders, listener);
    handOver(request, text, later, result);
    if (request.leaveModelToExit)
      leaveToExit(package);
    return result;
  } catch (const Failure& failure) {
    return failed(std::move(result), failure.status(), what, failure.detail());
  } catch (const std::bad_alloc&) {
    return failed(std::move(result), Status::kOutOfMemory, what,
                  "not enough memory for the generated text");
  }
}

GenerationResult Converter::describe(const GenerationRequest& request) {
  const std::u16string what =
      u"The package \"" + shownName(request.package) + u"\" could not be described";
  GenerationResult result;
  try {
    const bool hadDatabase = Context().currentDatabase != nullptr;
    PelgraPackage package = loadPackage(request.package, request.issueListener, result);
    releaseOneLoadDatabase(request);
    requireLoadedOrDatabase(package, hadDatabase);
    handOver(request, DescribeFileWriter::write(package), result);
    if (package.methods())
      result.subprogramsWritten = package.methods()->Count();
    if (request.leaveModelToExit)
      leaveToExit(package);
    return result;
  } catch (const Failure& failure) {
    return failed(std::move(result), failure.status(), what, failure.detail());
  } catch (const std::bad_alloc&) {
    return failed(std::move(result), Status::kOutOfMemory, what,
                  "not enough memory for its describe file");
  }
}

}  // namespace codewiz
