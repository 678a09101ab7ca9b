#include "wizard/Converter.h"

#include <new>

#include "common/Text.h"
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
  GenerationResult result;
  std::string failureDetail;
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
    if (loadIssueSink_ && !package.loadIssues().empty())
      loadIssueSink_(package.loadIssues());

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
    result.text.swap(context.outputText);
    return result;
  } catch (const Failure& failure) {
    result.status = failure.status();
    failureDetail = failure.detail();
  } catch (const std::bad_alloc&) {
    result.status = Status::kOutOfMemory;
    failureDetail = "not enough memory for the generated text";
  }
  result.text.clear();
  result.description = u"The code for the package \"" + pkgName + u"\" could not be generated: " +
                       utf8ToUtf16(failureDetail).value_or(u"");
  return result;
}

}  // namespace codewiz
