#include "wizard/Converter.h"

#include <new>

#include "common/Text.h"
#include "describe/DescribeFileWriter.h"
#include "model/PelgraPackage.h"
#include "wizard/ClassScaffolding.h"
#include "wizard/GenerationContext.h"

namespace codewiz {

struct Converter::Operation {
  enum class Body { kAllSubprograms, kOneSubprogram, kNone };

  bool isVB;
  bool isVBClass;
  bool isVBModule;
  bool writesScaffolding;
  Body body;
};

namespace {

// What a failed operation hands back: its status, no text, and `what` failed
// for which package, then why.
GenerationResult failed(Status status, std::u16string what, const std::string& why) {
  GenerationResult result;
  result.status = status;
  result.description = std::move(what) + u": " + utf8ToUtf16(why).value_or(u"");
  return result;
}

}  // namespace

Converter::Converter(LoadIssueSink loadIssueSink) : loadIssueSink_(std::move(loadIssueSink)) {}

void Converter::Init(std::shared_ptr<Database> db) {
  Context().currentDatabase = std::move(db);
}

GenerationResult Converter::GenProcCodeForVBClass(const std::u16string& pkgName,
                                                  std::u16string& procedureName) {
  return run({true, true, false, false, Operation::Body::kOneSubprogram}, pkgName, &procedureName);
}

GenerationResult Converter::GenCodeForVBModule(const std::u16string& pkgName) {
  return run({true, false, true, false, Operation::Body::kAllSubprograms}, pkgName, nullptr);
}

GenerationResult Converter::GenProcCodeForVBModule(const std::u16string& pkgName,
                                                   std::u16string& procedureName) {
  return run({true, false, true, false, Operation::Body::kOneSubprogram}, pkgName, &procedureName);
}

GenerationResult Converter::GenCodeForVBScript(const std::u16string& pkgName) {
  return run({false, false, false, false, Operation::Body::kAllSubprograms}, pkgName, nullptr);
}

GenerationResult Converter::GenProcCodeForVBScript(const std::u16string& pkgName,
                                                   std::u16string& procedureName) {
  return run({false, false, false, false, Operation::Body::kOneSubprogram}, pkgName,
             &procedureName);
}

GenerationResult Converter::GenVBClass(const std::u16string& pkgName) {
  return run({true, true, false, true, Operation::Body::kAllSubprograms}, pkgName, nullptr);
}

GenerationResult Converter::GenVBClassHeader(const std::u16string& pkgName) {
  return run({true, true, false, true, Operation::Body::kNone}, pkgName, nullptr);
}

GenerationResult Converter::run(const Operation& operation, const std::u16string& pkgName,
                                std::u16string* procedureName) {
  const std::u16string what =
      u"The code for the package \"" + pkgName + u"\" could not be generated";
  try {
    // The caller keeps the upper-cased name whatever fails later.
    if (procedureName)
      *procedureName = upperCase(*procedureName);

    GenerationContext& context = Context();
    context.isVB = operation.isVB;
    context.isVBClass = operation.isVBClass;
    context.isVBModule = operation.isVBModule;

    PelgraPackage package;
    package.setName(pkgName);
    reportLoadIssues(package);

    context.packageName = pkgName;
    ClearOutput();
    if (operation.writesScaffolding) {
      OutputClassHeader(pkgName);
      OutputLine(u"' local variable(s) to hold property value(s)");
      OutputDatabaseProperty();
    }
    switch (operation.body) {
      case Operation::Body::kAllSubprograms:
        package.output();
        break;
      case Operation::Body::kOneSubprogram:
        package.outputMethod(*procedureName);
        break;
      case Operation::Body::kNone:
        break;
    }
    // Handed over, not copied: the context keeps an empty text, and a large
    // package's text is never held twice.
    GenerationResult result;
    result.text.swap(context.outputText);
    return result;
  } catch (const Failure& failure) {
    return failed(failure.status(), what, failure.detail());
  } catch (const std::bad_alloc&) {
    return failed(Status::kOutOfMemory, what, "not enough memory for the generated text");
  }
}

GenerationResult Converter::DescribePackage(const std::u16string& pkgName) {
  const std::u16string what = u"The package \"" + pkgName + u"\" could not be described";
  try {
    PelgraPackage package;
    package.setName(pkgName);
    reportLoadIssues(package);
    GenerationResult result;
    // The writer's UTF-8 is well formed throughout.
    result.text = *utf8ToUtf16(DescribeFileWriter::write(package));
    return result;
  } catch (const Failure& failure) {
    return failed(failure.status(), what, failure.detail());
  } catch (const std::bad_alloc&) {
    return failed(Status::kOutOfMemory, what, "not enough memory for its describe file");
  }
}

void Converter::reportLoadIssues(const PelgraPackage& package) const {
  if (loadIssueSink_ && !package.loadIssues().empty())
    loadIssueSink_(package.loadIssues());
}

}  // namespace codewiz
