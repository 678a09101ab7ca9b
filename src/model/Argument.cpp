#include "model/Argument.h"

#include "common/Status.h"
#include "common/Text.h"
#include "model/ArgumentColl.h"
#include "model/DataTypeCodes.h"
#include "wizard/GenerationContext.h"

namespace codewiz {

using namespace std::string_view_literals;

namespace {

const std::u16string kNoText;
const std::u16string kIn = u"in";
const std::u16string kOut = u"out";
const std::u16string kInOut = u"in/out";

// The helper variables of an array: its identifier with these behind.
constexpr std::u16string_view kTable = Argument::kArrayHelperSuffixes[0];
constexpr std::u16string_view kCounter = Argument::kArrayHelperSuffixes[1];
constexpr std::u16string_view kAddedCount = Argument::kAddedCount;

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
  if (out.target.isVB) {
    OutputLine(out, u"  Next ", identifier, kCounter);
  } else {
    OutputLine(out, u"  Next");
  }
}

// A helper variable of an array: typed in Visual Basic, a plain Dim in a
// script, which runs under Option Explicit too.
void outputHelperDim(GenerationOutput& out, std::u16string_view identifier,
                     std::u16string_view suffix, std::u16string_view vbType) {
  if (out.target.isVB)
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

}  // namespace

Argument::Details& Argument::details() {
  if (!details_)
    details_ = std::make_unique<Details>();
  return *details_;
}

const std::u16string& Argument::typeName() const {
  return details_ ? details_->typeName : kNoText;
}

void Argument::setTypeName(std::u16string typeName) {
  if (!typeName.empty() || details_)
    details().typeName = std::move(typeName);
}

const std::u16string& Argument::iomode() const {
  switch (iomode_) {
    case Iomode::kEmpty:
      break;
    case Iomode::kIn:
      return kIn;
    case Iomode::kOut:
      return kOut;
    case Iomode::kInOut:
      return kInOut;
    case Iomode::kOther:
      return details_->otherIomode;
  }
  return kNoText;
}

void Argument::setIomode(std::u16string iomode) {
  if (details_)
    details_->otherIomode.clear();
  if (iomode.empty()) {
    iomode_ = Iomode::kEmpty;
  } else if (iomode == kIn) {
    iomode_ = Iomode::kIn;
  } else if (iomode == kOut) {
    iomode_ = Iomode::kOut;
  } else if (iomode == kInOut) {
    iomode_ = Iomode::kInOut;
  } else {
    details().otherIomode = std::move(iomode);
    iomode_ = Iomode::kOther;
  }
}

bool Argument::IsObjectType() const {
  return isObjectTypeCode(dataType_);
}

bool Argument::IsArrayType() const {
  return dataType_ == TypeCode::kArray;
}

bool Argument::IsRecordType() const {
  return dataType_ == TypeCode::kRecord;
}

std::u16string_view Argument::vbTypeString() const {
  return vbTypeNameOf(dataType_);
}

std::int16_t Argument::declaredTypeCode() const {
  return IsArrayType() ? elementDescription().dataType() : dataType_;
}

// Exact comparison: "IN" or "in out" is neither input nor output, so both.
Argument::Direction Argument::direction() const {
  switch (iomode_) {
    case Iomode::kIn:
      return Direction::kInput;
    case Iomode::kOut:
      return Direction::kOutput;
    case Iomode::kEmpty:
    case Iomode::kInOut:
    case Iomode::kOther:
      break;
  }
  return Direction::kBoth;
}

std::u16string_view Argument::modeConstant(Direction direction) {
  switch (direction) {
    case Direction::kInput:
      return u"KIVPARM_INPUT";
    case Direction::kOutput:
      return u"KIVPARM_OUTPUT";
    case Direction::kBoth:
      break;
  }
  return u"KIVPARM_BOTH";
}

const Argument& Argument::elementDescription() const {
  if (!nextLevelArgumnets_) {
    throw Failure(Status::kNoObject,
                  "the array argument \"" + utf16ToUtf8(name_) + "\" has no element description");
  }
  if (nextLevelArgumnets_->Count() == 0) {
    throw Failure(Status::kPositionOutOfRange,
                  "the array argument \"" + utf16ToUtf8(name_) + "\" has no element description");
  }
  return *nextLevelArgumnets_->Item(1);
}

// Declaration

std::u16string Argument::toString() const {
  std::u16string declaration;
  appendDeclaration(declaration, ContextOutput().target, name_);
  return declaration;
}

void Argument::appendDeclaration(std::u16string& text, const GenerationTarget& target,
                                 std::u16string_view identifier) const {
  const bool isArray = IsArrayType();
  // Looked up in every target, so an array without an element description
  // fails in the script target too. A type that Visual Basic lacks is held in
  // a Variant; the wrapper's header says which (typePlaceholders).
  std::u16string_view type = vbTypeNameOf(declaredTypeCode());
  if (type == kUnsupportedVbType)
    type = u"Variant";
  const bool typed = target.isVB;
  appendPieces(text, direction() == Direction::kInput ? u""sv : u"ByRef "sv, identifier,
               isArray ? u"()"sv : u""sv, typed ? u" As "sv : u""sv, typed ? type : u""sv);
}

// Binding lines

void Argument::genParameterBindingCode() const {
  GenerationOutput out = ContextOutput();
  genParameterBindingCode(out, name_, 0);
}

void Argument::genParameterBindingCode(GenerationOutput& out, std::u16string_view identifier,
                                       std::int32_t addedNumber) const {
  const StringLiteral parameterName{name_};
  const Direction mode = direction();
  const std::u16string_view modeName = modeConstant(mode);
  if (!IsArrayType()) {
    const bool nullInitialValue = mode == Direction::kOutput && IsObjectType();
    const std::u16string_view initialValue = nullInitialValue ? u"Null" : identifier;
    const std::u16string& type = typeName();
    if (type.empty()) {
      OutputLine(out, u"  KivDatabase.Parameters.Add ", parameterName, u", ", initialValue, u", ",
                 modeName, u", ", dataType_);
    } else {
      OutputLine(out, u"  KivDatabase.Parameters.Add ", parameterName, u", ", initialValue, u", ",
                 modeName, u", ", dataType_, u", ", StringLiteral{type});
    }
    outputAdded(out, addedNumber);
    return;
  }

  outputHelperDim(out, identifier, kTable, u"KivParamArray");

  // The table parameter holds every element of the caller's array, lower and
  // upper bound included, and the loop below copies all of them.
  const Argument& element = elementDescription();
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
  if (mode == Direction::kOutput)
    return;

  outputHelperDim(out, identifier, kCounter, u"Long");
  outputElementLoop(out, identifier, identifier, kTable, u"(", identifier, kCounter, u") = ",
                    identifier, u"(", identifier, kCounter, u" + LBound(", identifier, u"))");
}

// Out-value lines

void Argument::genOutParamAssignment() const {
  GenerationOutput out = ContextOutput();
  genOutParamAssignment(out, name_);
}

void Argument::genOutParamAssignment(GenerationOutput& out, std::u16string_view identifier) const {
  const Direction mode = direction();
  if (mode == Direction::kInput)
    return;

  if (!IsArrayType()) {
    OutputLine(out, IsObjectType() ? u"  Set "sv : u"  "sv, identifier,
               u" = KivDatabase.Parameters(", StringLiteral{name_}, u").Value");
    OutputStepCheck(out);
    return;
  }

  // For both directions the binding block has declared the counter already,
  // and a procedure declares each counter once.
  if (mode == Direction::kOutput)
    outputHelperDim(out, identifier, kCounter, u"Long");
  outputElementLoop(out, identifier, identifier, u"(", identifier, kCounter, u" + LBound(",
                    identifier, u")) = ", identifier, kTable, u"(", identifier, kCounter, u")");
}

}  // namespace codewiz
