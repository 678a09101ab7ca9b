/*
 * Writes the parts of a wrapper that run over its whole argument list, walking positions from 1 to
 * Count() and leaving the lines of a single argument to ArgumentWriter. The methods share only the
 * list, but their output fits together: the out-value lines use helper variables that the binding
 * lines declare, so both need the same `identifiers` and the binding lines must come first in the
 * procedure.
 */
#include "visualbasic/ArgumentListWriter.h"

#include <vector>

#include "visualbasic/ArgumentWriter.h"

namespace codewiz {

using namespace std::string_view_literals;

// Positions count from 1 and `identifiers` from 0. The span must hold at least Count() names, as
// the index is not checked.
void ArgumentListWriter::appendDeclarations(std::u16string& text, const GenerationTarget& target,
                                            std::span<const std::u16string> identifiers) const {
  const std::int32_t count = arguments_.Count();
  for (std::int32_t position = 1; position <= count; ++position) {
    if (position != 1)
      text += u", ";
    ArgumentWriter(*arguments_.Item(position))
        .appendDeclaration(text, target, identifiers[static_cast<std::size_t>(position - 1)]);
  }
}

std::u16string ArgumentListWriter::toString(const GenerationTarget& target) const {
  std::vector<std::u16string> names;
  // The names are gathered in enumeration order but used by position, so both orders have to be
  // the same.
  for (const auto& entry : arguments_.NewEnum())
    names.push_back(entry.member->name());
  std::u16string list;
  appendDeclarations(list, target, names);
  return list;
}

void ArgumentListWriter::appendBindList(std::u16string& text) const {
  text += u"(";
  const std::int32_t count = arguments_.Count();
  for (std::int32_t position = 1; position <= count; ++position) {
    text += position == 1 ? u":"sv : u", :"sv;
    text += arguments_.Item(position)->name();
  }
  text += u")";
}

std::u16string ArgumentListWriter::toSQLParams() const {
  std::u16string list;
  appendBindList(list);
  return list;
}

// Position serves as the added number because the parameters are added in list order; 0 makes
// ArgumentWriter write no count.
void ArgumentListWriter::genParameterBindingCode(GenerationOutput& out,
                                                 std::span<const std::u16string> identifiers,
                                                 bool countsAdded) const {
  const std::int32_t count = arguments_.Count();
  for (std::int32_t position = 1; position <= count; ++position) {
    ArgumentWriter(*arguments_.Item(position))
        .genParameterBindingCode(out, identifiers[static_cast<std::size_t>(position - 1)],
                                 countsAdded ? position : 0);
  }
}

// Parameters are removed under the argument's own name, which is the one they were added under,
// not under its Visual Basic identifier.
void ArgumentListWriter::genParameterRemovingCode(GenerationOutput& out) const {
  const std::int32_t count = arguments_.Count();
  for (std::int32_t position = 1; position <= count; ++position) {
    OutputLine(out, u"  KivDatabase.Parameters.Remove ",
               StringLiteral{arguments_.Item(position)->name()});
    OutputStepCheck(out);
  }
}

// With three arguments and a failure while adding the third, KivAdded is 2: the tests for 1 and 2
// hold, the one for 3 does not, and only two are removed.
void ArgumentListWriter::genAddedParameterRemovingCode(GenerationOutput& out,
                                                       std::u16string_view indent) const {
  const std::int32_t count = arguments_.Count();
  for (std::int32_t position = 1; position <= count; ++position) {
    OutputLine(out, indent, u"If ", ArgumentWriter::kAddedCount, u" >= ", position,
               u" Then KivDatabase.Parameters.Remove ",
               StringLiteral{arguments_.Item(position)->name()});
  }
}

// Input arguments write nothing but still use up their position, which keeps the identifiers
// aligned.
void ArgumentListWriter::genOutParamAssignment(GenerationOutput& out,
                                               std::span<const std::u16string> identifiers) const {
  const std::int32_t count = arguments_.Count();
  for (std::int32_t position = 1; position <= count; ++position) {
    ArgumentWriter(*arguments_.Item(position))
        .genOutParamAssignment(out, identifiers[static_cast<std::size_t>(position - 1)]);
  }
}

}  // namespace codewiz
