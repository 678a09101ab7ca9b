#include "visualbasic/ArgumentWriter.h"

#include "model/ArgumentColl.h"
#include "model/DataTypeCodes.h"

namespace codewiz {

using namespace std::string_view_literals;

namespace {

// The helper variables of an array: its identifier with these behind.
constexpr std::u16string_view kTable = ArgumentWriter::kArrayHelperSuffixes[0];
constexpr std::u16string_view kCounter = ArgumentWriter::kArrayHelperSuffixes[1];
constexpr std::u16string_view kAddedCount = ArgumentWriter::kAddedCount;

// The loop over the elements of the caller's array `identifier`, from its
// lower to its upper bound, with the table parameter counting from 0
// alongside; the pieces make the line that copies one element.
template <TextPiece... Pieces>
void outputElementLoop(GenerationOutput& out, std::u16string_view identifier,
                       const Pieces&... copyLine) {
  OutputLine(out, u"  For ", identifier, kCounter, u" = 0 To UBound( ", identifier, u") - LBound(",
             identifier, u")");
  OutputLine(out, u"    ", copyLine...);
  OutputStepCheck(out, true);
  if (out.target.isVB()) {
    OutputLine(out, u"  Next ", identifier, kCounter);
  } else {
    OutputLine(out, u"  Next");
  }
}

// A helper variable of an array: typed in Visual Basic, a plain Dim in a
// script, which runs under Option Explicit too.
void outputHelperDim(GenerationOutput& out, std::u16string_view identifier,
                     std::u16string_view suffix, std::u16string_view vbType) {
  if (out.target.isVB())
    OutputLine(out, u"  Dim ", identifier, suffix, u" As ", vbType);
  else
    OutputLine(out, u"  Dim ", identifier, suffix);
}

// Behind the line that adds the parameter: on the failure path, its number
// among those the wrapper added, so that a failure removes just these.
void outputAdded(GenerationOutput& out, std::int32_t addedNumber) {
  if (addedNumber == 0)
    return;
  OutputStepCheck(out);
  OutputLine(out, u"  ", kAddedCount, u" = ", addedNumber);
}

std::u16string_view modeConstant(Argument::Direction direction) {
  switch (direction) {
    case Argument::Direction::kInput:
      return u"KIVPARM_INPUT";
    case Argument::Direction::kOutput:
      return u"KIVPARM_OUTPUT";
    case Argument::Direction::kBoth:
      break;
  }
  return u"KIVPARM_BOTH";
}

}  // namespace

std::u16string ArgumentWriter::toString(const GenerationTarget& target) const {
  std::u16string declaration;
  appendDeclaration(declaration, target, argument_.name());
  return declaration;
}

void ArgumentWriter::appendDeclaration(std::u16string& text, const GenerationTarget& target,
                                       std::u16string_view identifier) const {
  const bool isArray = argument_.IsArrayType();
  // Looked up in every target, so an array without an element description
  // fails in the script target too. A type that Visual Basic lacks is held in
  // a Variant; the wrapper's header says which (typePlaceholders).
  std::u16string_view type = vbTypeNameOf(argument_.declaredTypeCode());
  if (type == kUnsupportedVbType)
    type = u"Variant";
  const bool typed = target.isVB();
  appendPieces(text, argument_.direction() == Argument::Direction::kInput ? u""sv : u"ByRef "sv,
               identifier, isArray ? u"()"sv : u""sv, typed ? u" As "sv : u""sv,
               typed ? type : u""sv);
}

void ArgumentWriter::genParameterBindingCode(GenerationOutput& out, std::u16string_view identifier,
                                             std::int32_t addedNumber) const {
  const StringLiteral parameterName{argument_.name()};
  const Argument::Direction mode = argument_.direction();
  const std::u16string_view modeName = modeConstant(mode);
  if (!argument_.IsArrayType()) {
    const bool nullInitialValue = mode == Argument::Direction::kOutput && argument_.IsObjectType();
    const std::u16string_view initialValue = nullInitialValue ? u"Null" : identifier;
    const std::u16string& type = argument_.typeName();
    if (type.empty()) {
      OutputLine(out, u"  KivDatabase.Parameters.Add ", parameterName, u", ", initialValue, u", ",
                 modeName, u", ", argument_.dataType());
    } else {
      OutputLine(out, u"  KivDatabase.Parameters.Add ", parameterName, u", ", initialValue, u", ",
                 modeName, u", ", argument_.dataType(), u", ", StringLiteral{type});
    }
    outputAdded(out, addedNumber);
    return;
  }

  outputHelperDim(out, identifier, kTable, u"KivParamArray");

  // The table parameter holds every element of the caller's array, lower and
  // upper bound included, and the loop below copies all of them.
  const Argument& element = argument_.elementDescription();
  if (element.dataSize() == 0) {
    OutputLine(out, u"  KivDatabase.Parameters.AddTable ", parameterName, u", ", modeName, u", ",
               element.dataType(), u", UBound(", identifier, u") - LBound(", identifier, u") + 1");
  } else {
    OutputLine(out, u"  KivDatabase.Parameters.AddTable ", parameterName, u", ", modeName, u", ",
               element.dataType(), u", UBound(", identifier, u") - LBound(", identifier, u") + 1, ",
               element.dataSize());
  }
  outputAdded(out, addedNumber);
  OutputLine(out, u"  Set ", identifier, kTable, u" = KivDatabase.Parameters(", parameterName,
             u")");
  OutputStepCheck(out);
  if (mode == Argument::Direction::kOutput)
    return;

  outputHelperDim(out, identifier, kCounter, u"Long");
  outputElementLoop(out, identifier, identifier, kTable, u"(", identifier, kCounter, u") = ",
                    identifier, u"(", identifier, kCounter, u" + LBound(", identifier, u"))");
}

void ArgumentWriter::genOutParamAssignment(GenerationOutput& out,
                                           std::u16string_view identifier) const {
  const Argument::Direction mode = argument_.direction();
  if (mode == Argument::Direction::kInput)
    return;

  if (!argument_.IsArrayType()) {
    OutputLine(out, argument_.IsObjectType() ? u"  Set "sv : u"  "sv, identifier,
               u" = KivDatabase.Parameters(", StringLiteral{argument_.name()}, u").Value");
    OutputStepCheck(out);
    return;
  }

  // For both directions the binding block has declared the counter already,
  // and a procedure declares each counter once.
  if (mode == Argument::Direction::kOutput)
    outputHelperDim(out, identifier, kCounter, u"Long");
  outputElementLoop(out, identifier, identifier, u"(", identifier, kCounter, u" + LBound(",
                    identifier, u")) = ", identifier, kTable, u"(", identifier, kCounter, u")");
}

}  // namespace codewiz
