/*
 * Turns a generation operation chosen at run time into its printable name, into whether it needs a
 * subprogram's name, and into the matching call on a Converter, so that a front end can carry one
 * value around instead of choosing among eight methods.
 */
#include "wizard/GenerationOperation.h"

namespace codewiz {

std::string_view operationName(GenerationOperation operation) {
  switch (operation) {
    case GenerationOperation::kGenProcCodeForVBClass:
      return "GenProcCodeForVBClass";
    case GenerationOperation::kGenCodeForVBModule:
      return "GenCodeForVBModule";
    case GenerationOperation::kGenProcCodeForVBModule:
      return "GenProcCodeForVBModule";
    case GenerationOperation::kGenCodeForVBScript:
      return "GenCodeForVBScript";
    case GenerationOperation::kGenProcCodeForVBScript:
      return "GenProcCodeForVBScript";
    case GenerationOperation::kGenVBClass:
      return "GenVBClass";
    case GenerationOperation::kGenVBClassHeader:
      return "GenVBClassHeader";
    case GenerationOperation::kDescribePackage:
      return "DescribePackage";
  }
  // Reached only by a value that is no enumerator. The switch has no default label, so compilers
  // can warn of an enumerator without a case.
  return "?";
}

// These must stay the same three operations to which runGeneration hands `procedureName`, whose
// variable the converter upper-cases.
bool takesProcedureName(GenerationOperation operation) {
  return operation == GenerationOperation::kGenProcCodeForVBClass ||
         operation == GenerationOperation::kGenProcCodeForVBModule ||
         operation == GenerationOperation::kGenProcCodeForVBScript;
}

GenerationResult runGeneration(Converter& converter, GenerationOperation operation,
                               const std::u16string& pkgName, std::u16string& procedureName) {
  switch (operation) {
    case GenerationOperation::kGenProcCodeForVBClass:
      return converter.GenProcCodeForVBClass(pkgName, procedureName);
    case GenerationOperation::kGenCodeForVBModule:
      return converter.GenCodeForVBModule(pkgName);
    case GenerationOperation::kGenProcCodeForVBModule:
      return converter.GenProcCodeForVBModule(pkgName, procedureName);
    case GenerationOperation::kGenCodeForVBScript:
      return converter.GenCodeForVBScript(pkgName);
    case GenerationOperation::kGenProcCodeForVBScript:
      return converter.GenProcCodeForVBScript(pkgName, procedureName);
    case GenerationOperation::kGenVBClass:
      return converter.GenVBClass(pkgName);
    case GenerationOperation::kDescribePackage:
      return converter.DescribePackage(pkgName);
    // Leaves the switch for the last return, so that the function returns a value on every path; a
    // value outside the enumeration would end there too.
    case GenerationOperation::kGenVBClassHeader:
      break;
  }
  return converter.GenVBClassHeader(pkgName);
}

}  // namespace codewiz
