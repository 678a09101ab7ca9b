#pragma once

#include <array>
#include <string>

namespace codewiz {
class Converter;
class PelgraPackage;
struct GenerationResult;
}  // namespace codewiz

namespace codewiz::bench {

// The seven generation operations of the Converter.
enum class Operation {
  kGenVBClass,
  kGenVBClassHeader,
  kGenCodeForVBModule,
  kGenCodeForVBScript,
  kGenProcCodeForVBClass,
  kGenProcCodeForVBModule,
  kGenProcCodeForVBScript,
};

inline constexpr std::array<Operation, 7> kOperations = {Operation::kGenVBClass,
                                                         Operation::kGenVBClassHeader,
                                                         Operation::kGenCodeForVBModule,
                                                         Operation::kGenCodeForVBScript,
                                                         Operation::kGenProcCodeForVBClass,
                                                         Operation::kGenProcCodeForVBModule,
                                                         Operation::kGenProcCodeForVBScript};

const char* operationName(Operation operation);
bool takesSubprogram(Operation operation);

// Sets the thread's context for the operation's target and package, as the
// Converter does before it writes.
void setTarget(Operation operation, const std::u16string& package);

// What the operation writes, from a package loaded already: the text is left
// in the thread's output text. `subprogram` is the upper-case name for the
// single-subprogram operations.
void generateOnly(const PelgraPackage& package, Operation operation,
                  const std::u16string& subprogram);

// The operation itself through the Converter: load and generation.
GenerationResult runConverter(Converter& converter, Operation operation,
                              const std::u16string& package, std::u16string& subprogram);

}  // namespace codewiz::bench
