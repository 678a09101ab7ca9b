#pragma once

#include <string>

#include "visualbasic/TextOutput.h"

namespace codewiz {

// Lines 1 to 10 of a class module file: version, properties block and the
// attribute lines, naming the class `className`, as Visual Basic can take it
// (VisualBasicNames); a change gets a warning among the output's findings.
void OutputClassHeader(GenerationOutput& out, const std::u16string& className);

// The private member that holds the Tessim database object and the write-only
// property `database` that sets it.
void OutputDatabaseProperty(GenerationOutput& out);

}  // namespace codewiz
