#include "Operations.h"

#include "model/PelgraPackage.h"
#include "wizard/ClassScaffolding.h"
#include "wizard/Converter.h"
#include "wizard/GenerationContext.h"

namespace codewiz::bench {

const char* operationName(Operation operation) {
  switch (operation) {
    case Operation::kGenVBClass:
      return "GenVBClass";
    case Operation::kGenVBClassHeader:
      return "GenVBClassHeader";
    case Operation::kGenCodeForVBModule:
      return "GenCodeForVBModule";
    case Operation::kGenCodeForVBScript:
      return "GenCodeForVBScript";
    case Operation::kGenProcCodeForVBClass:
      return "GenProcCodeForVBClass";
    case Operation::kGenProcCodeForVBModule:
      return "GenProcCodeForVBModule";
    case Operation::kGenProcCodeForVBScript:
      return "GenProcCodeForVBScript";
  }
  return "?";
}

bool takesSubprogram(Operation operation) {
  return operation == Operation::kGenProcCodeForVBClass ||
         operation == Operation::kGenProcCodeForVBModule ||
         operation == Operation::kGenProcCodeForVBScript;
}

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
  if (operation == Operation::kGenVBClass || operation == Operation::kGenVBClassHeader) {
    OutputClassHeader(package.name());
    OutputLine(u"' local variable(s) to hold property value(s)");
    OutputDatabaseProperty();
  }
  if (operation == Operation::kGenVBClassHeader)
    return;
  if (takesSubprogram(operation)) {
    package.outputMethod(subprogram);
  } else {
    package.output();
  }
}

GenerationResult runConverter(Converter& converter, Operation operation,
                              const std::u16string& package, std::u16string& subprogram) {
  switch (operation) {
    case Operation::kGenVBClass:
      return converter.GenVBClass(package);
    case Operation::kGenVBClassHeader:
      return converter.GenVBClassHeader(package);
    case Operation::kGenCodeForVBModule:
      return converter.GenCodeForVBModule(package);
    case Operation::kGenCodeForVBScript:
      return converter.GenCodeForVBScript(package);
    case Operation::kGenProcCodeForVBClass:
      return converter.GenProcCodeForVBClass(package, subprogram);
    case Operation::kGenProcCodeForVBModule:
      return converter.GenProcCodeForVBModule(package, subprogram);
    case Operation::kGenProcCodeForVBScript:
      return converter.GenProcCodeForVBScript(package, subprogram);
  }
  return {};
}

}  // namespace codewiz::bench
