#include "Operations.h"

#include "model/PelgraPackage.h"
#include "visualbasic/ClassScaffolding.h"
#include "visualbasic/PackageWriter.h"
#include "wizard/Converter.h"
#include "wizard/GenerationContext.h"

namespace codewiz::bench {

namespace {

bool isClass(Operation operation) {
  return operation == Operation::kGenVBClass || operation == Operation::kGenVBClassHeader ||
         operation == Operation::kGenProcCodeForVBClass;
}

bool isModule(Operation operation) {
  return operation == Operation::kGenCodeForVBModule ||
         operation == Operation::kGenProcCodeForVBModule;
}

}  // namespace

void setTarget(Operation operation, const std::u16string& package) {
  GenerationContext& context = Context();
  context.isVBClass = isClass(operation);
  context.isVBModule = isModule(operation);
  context.isVB = context.isVBClass || context.isVBModule;
  context.packageName = package;
}

void generateOnly(const PelgraPackage& package, Operation operation,
                  const std::u16string& subprogram) {
  ClearOutput();
  GenerationOutput out = ContextOutput();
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
