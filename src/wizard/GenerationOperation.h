#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "visualbasic/TextOutput.h"

namespace codewiz {

// The seven generation operations, in the interface's slot order; then
// DescribePackage, which writes the package's describe file instead of code.
enum class GenerationOperation {
  kGenProcCodeForVBClass,
  kGenCodeForVBModule,
  kGenProcCodeForVBModule,
  kGenCodeForVBScript,
  kGenProcCodeForVBScript,
  kGenVBClass,
  kGenVBClassHeader,
  kDescribePackage,
};

// What an operation writes: the wrappers of every subprogram, of the one
// named, or none (the class scaffolding alone).
enum class OperationBody { kAllSubprograms, kOneSubprogram, kNone };

// One operation as every front end reads it: the Converter runs it, the
// server dispatches to it, the command line names it.
struct OperationTraits {
  GenerationOperation operation;
  std::string_view name;                    // "GenVBClass", as the interface names it
  std::int32_t dispatchId;                  // its dispatch identifier in the interface
  bool takesSubprogram;                     // writes the one subprogram named
  std::optional<VisualBasicTarget> target;  // none for the describe file
  OperationBody body;
  bool writesScaffolding;  // begins with the class module's scaffolding
};

inline constexpr std::array<OperationTraits, 8> kOperationTraits = {{
    {GenerationOperation::kGenProcCodeForVBClass, "GenProcCodeForVBClass", 0x60030001, true,
     VisualBasicTarget::kClassModule, OperationBody::kOneSubprogram, false},
    {GenerationOperation::kGenCodeForVBModule, "GenCodeForVBModule", 0x60030002, false,
     VisualBasicTarget::kStandardModule, OperationBody::kAllSubprograms, false},
    {GenerationOperation::kGenProcCodeForVBModule, "GenProcCodeForVBModule", 0x60030003, true,
     VisualBasicTarget::kStandardModule, OperationBody::kOneSubprogram, false},
    {GenerationOperation::kGenCodeForVBScript, "GenCodeForVBScript", 0x60030004, false,
     VisualBasicTarget::kScript, OperationBody::kAllSubprograms, false},
    {GenerationOperation::kGenProcCodeForVBScript, "GenProcCodeForVBScript", 0x60030005, true,
     VisualBasicTarget::kScript, OperationBody::kOneSubprogram, false},
    {GenerationOperation::kGenVBClass, "GenVBClass", 0x60030006, false,
     VisualBasicTarget::kClassModule, OperationBody::kAllSubprograms, true},
    {GenerationOperation::kGenVBClassHeader, "GenVBClassHeader", 0x60030007, false,
     VisualBasicTarget::kClassModule, OperationBody::kNone, true},
    {GenerationOperation::kDescribePackage, "DescribePackage", 0x60030008, false, std::nullopt,
     OperationBody::kNone, false},
}};

// The seven generation operations, without DescribePackage.
inline constexpr std::array<GenerationOperation, 7> kGenerationOperations = {
    GenerationOperation::kGenProcCodeForVBClass,  GenerationOperation::kGenCodeForVBModule,
    GenerationOperation::kGenProcCodeForVBModule, GenerationOperation::kGenCodeForVBScript,
    GenerationOperation::kGenProcCodeForVBScript, GenerationOperation::kGenVBClass,
    GenerationOperation::kGenVBClassHeader};

constexpr const OperationTraits& traitsOf(GenerationOperation operation) {
  return kOperationTraits[static_cast<std::size_t>(operation)];
}

// "GenVBClass" and so on, "DescribePackage".
constexpr std::string_view operationName(GenerationOperation operation) {
  return traitsOf(operation).name;
}

// Whether the operation writes one subprogram, named by the request.
constexpr bool takesProcedureName(GenerationOperation operation) {
  return traitsOf(operation).takesSubprogram;
}

}  // namespace codewiz
