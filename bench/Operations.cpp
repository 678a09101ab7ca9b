/*
 * Runs the writing step of an operation on a loaded package, through state kept per thread.
 * setTarget stores the target that generateOnly reads, so it comes first on the same thread; the
 * text then stays until clearText or the next run.
 */
#include "Operations.h"

#include <vector>

#include "model/PelgraPackage.h"
#include "visualbasic/ClassScaffolding.h"
#include "visualbasic/PackageWriter.h"
#include "wizard/GenerationOperation.h"

namespace codewiz::bench {

namespace {

thread_local GenerationTarget threadTarget;
thread_local std::u16string threadPackage;
thread_local std::u16string threadText;

}  // namespace

void setTarget(Operation operation, const std::u16string& package) {
  threadPackage = package;
  threadTarget = {*traitsOf(operation).target, threadPackage};
}

std::u16string& generatedText() {
  return threadText;
}

void clearText() {
  // Swapping with an empty temporary gives up the buffer, which clear() would normally keep.
  std::u16string().swap(threadText);
}

void generateOnly(const PelgraPackage& package, Operation operation,
                  const std::u16string& subprogram) {
  // Each run therefore starts without capacity, and growing the text is part of its cost.
  clearText();
  std::vector<LoadIssue> findings;
  GenerationOutput out{threadTarget, threadText, findings};
  if (operation == Operation::kGenVBClass || operation == Operation::kGenVBClassHeader) {
    OutputClassHeader(out, package.name());
    appendLine(out.text, u"' local variable(s) to hold property value(s)");
    OutputDatabaseProperty(out);
  }
  if (operation == Operation::kGenVBClassHeader)
    return;
  if (takesProcedureName(operation)) {
    PackageWriter(package).outputMethod(out, subprogram);
  } else {
    PackageWriter(package).output(out);
  }
}

}  // namespace codewiz::bench
