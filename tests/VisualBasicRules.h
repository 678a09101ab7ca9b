#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace codewiz::test {

// Which compiler reads the text: Visual Basic for a class or a standard module,
// VBScript for a script.
enum class VbTarget { kClass, kModule, kScript };

// What Visual Basic or VBScript refuses in a text before running any of it.
enum class VbRule {
  kUnknownType,           // `As` names neither a Visual Basic nor a Tessim type
  kMemberNameTaken,       // two members of one module share a name in any letter case
  kNameDeclaredTwice,     // one name twice in a procedure: parameter, own name, Dim, label
  kNameTheWrappersUse,    // KIVPARM_*, KivDatabase, Err, ChrW; a class's events
  kNotAnIdentifier,       // not a letter then letters, digits, _; over 255; a keyword
  kLineTooLong,           // a physical line over 1,023 characters
  kTooManyContinuations,  // a statement continued with ` _` more than 24 times
  kNotAscii,              // a byte outside ASCII
  kNotVBScript,           // a type, a label, a jump to a label or `Next name` in VBScript
  kMismatchedEnd,         // End or Exit of another kind of procedure than the open one
  kUndefinedLabel,        // GoTo or Resume to a label that the procedure lacks
  kUnreadable,            // a line that the checker cannot read
};

std::string_view ruleName(VbRule rule);
std::string_view targetName(VbTarget target);

struct VbViolation {
  int line = 0;  // physical, from 1: where the statement begins
  VbRule rule = VbRule::kUnreadable;
  std::string detail;
};

// Reads the text as the compiler of `target` would (the class header, Sub and
// Function headers, Dim, labels, End and Exit, jumps), lines ending in CR LF,
// and gives each rule it breaks. A clean text gives none.
std::vector<VbViolation> checkVisualBasicRules(std::string_view text, VbTarget target);

}  // namespace codewiz::test
