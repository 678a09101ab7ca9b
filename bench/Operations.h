#pragma once

#include <array>
#include <string>

#include "wizard/GenerationOperation.h"

namespace codewiz {
class PelgraPackage;
}  // namespace codewiz

namespace codewiz::bench {

using Operation = GenerationOperation;
inline constexpr const auto& kOperations = kGenerationOperations;

// Sets the thread's target for the operation and its package, as the
// Converter does before it writes.
void setTarget(Operation operation, const std::u16string& package);

// What the operation writes, from a package loaded already: the text is left
// in the thread's text, which the next call clears. `subprogram` is the
// upper-case name for the single-subprogram operations.
void generateOnly(const PelgraPackage& package, Operation operation,
                  const std::u16string& subprogram);

// The text of the thread's last generateOnly.
std::u16string& generatedText();
// Frees it.
void clearText();

}  // namespace codewiz::bench
