#pragma once

#include <array>
#include <string>
#include <string_view>

#include "wizard/Converter.h"

namespace codewiz {

// The seven generation operations as values, for front ends that choose one
// at run time, in the interface's slot order; then DescribePackage, which
// writes the package's describe file instead of code.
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

inline constexpr std::array<GenerationOperation, 7> kGenerationOperations = {
    GenerationOperation::kGenProcCodeForVBClass,  GenerationOperation::kGenCodeForVBModule,
    GenerationOperation::kGenProcCodeForVBModule, GenerationOperation::kGenCodeForVBScript,
    GenerationOperation::kGenProcCodeForVBScript, GenerationOperation::kGenVBClass,
    GenerationOperation::kGenVBClassHeader};

// "GenVBClass" and so on, "DescribePackage".
std::string_view operationName(GenerationOperation operation);

// Whether the operation writes one subprogram, named by `procedureName`.
bool takesProcedureName(GenerationOperation operation);

// Runs the operation; `procedureName` is read, and upper-cased in place, only
// by the operations that take it.
GenerationResult runGeneration(Converter& converter, GenerationOperation operation,
                               const std::u16string& pkgName, std::u16string& procedureName);

}  // namespace codewiz
