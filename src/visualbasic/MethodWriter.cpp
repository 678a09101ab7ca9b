#include "visualbasic/MethodWriter.h"

#include <algorithm>
#include <span>
#include <unordered_set>

#include "common/Status.h"
#include "common/Text.h"
#include "model/ArgumentColl.h"
#include "model/DataTypeCodes.h"
#include "model/PelgraNames.h"
#include "visualbasic/ArgumentListWriter.h"
#include "visualbasic/ArgumentWriter.h"

namespace codewiz {

using namespace std::string_view_literals;

namespace {

const ArgumentColl& parametersOf(const std::shared_ptr<ArgumentColl>& argments,
                                 const std::u16string& name) {
  if (!argments) {
    throw Failure(Status::kNoObject,
                  "the subprogram \"" + utf16ToUtf8(name) + "\" has no argument list");
  }
  return *argments;
}

std::string shown(std::u16string_view name) {
  std::string text = "\"";
  text += escapeControlCharacters(name);
  text += '"';
  return text;
}

}  // namespace

// Only the names that the wrapper writes matter: the subprogram's and its
// arguments' with their type names, not those of inner items.
std::optional<std::string> MethodWriter::whyNotWritable() const {
  constexpr std::string_view kNoLiteral = " holds a control character, which no string can carry";
  if (holdsControlCharacter(method_.name()))
    return "its name" + std::string(kNoLiteral);
  if (!method_.argments())
    return std::nullopt;
  for (const auto& entry : method_.argments()->NewEnum()) {
    const Argument& argument = *entry.member;
    if (holdsControlCharacter(argument.name()))
      return "the argument name " + shown(argument.name()) + std::string(kNoLiteral);
    if (holdsControlCharacter(argument.typeName())) {
      return "the type name " + shown(argument.typeName()) + " of the argument " +
             shown(argument.name()) + std::string(kNoLiteral);
    }
    if (!isPelgraBindName(argument.name())) {
      return "the argument name " + shown(argument.name()) +
             " cannot be a bind name (letters, digits, \"_\", \"$\" and \"#\", beginning with a "
             "letter)";
    }
  }
  return std::nullopt;
}

void MethodWriter::output(GenerationOutput& out) const {
  output(out, procedureNameAlone(out.target));
}

std::u16string MethodWriter::procedureNameAlone(const GenerationTarget& target) const {
  VisualBasicNames scope = moduleNames(target);
  return scope.take(method_.name());
}

void MethodWriter::output(GenerationOutput& out, std::u16string_view procedure) const {
  const std::size_t start = out.text.size();
  const std::size_t firstFinding = out.findings.size();
  try {
    const WrapperNames names = nameWrapper(out, procedure);
    OutputLine(out, genHeader(out.target, names));
    appendLineComment(out.text, headerComments(out.target, names));
    genBody(out, names);
    OutputLine(out, genFooter());
  } catch (...) {
    // A wrapper is written whole or not at all.
    out.text.resize(start);
    out.findings.erase(out.findings.begin() + static_cast<std::ptrdiff_t>(firstFinding),
                       out.findings.end());
    out.checksEachStep = false;
    throw;
  }
}

namespace {

// What every wrapper declares or jumps to besides the arguments: the
// database object (in a class also the property that sets it) and the
// failure path's count, saved error and labels.
constexpr std::u16string_view kAddedCount = ArgumentWriter::kAddedCount;
constexpr std::u16string_view kSavedError = u"KivError";
constexpr std::u16string_view kFailedLabel = u"KivFailed";
constexpr std::u16string_view kRemoveLabel = u"KivRemoveAdded";

// Procedures that a class runs by itself when an object is made or let go of.
constexpr std::u16string_view kClassEvents[] = {u"CLASS_INITIALIZE", u"CLASS_TERMINATE"};

}  // namespace

VisualBasicNames MethodWriter::moduleNames(const GenerationTarget& target) {
  if (target.isVBClass()) {
    return VisualBasicNames(
        {u"KivDatabase", u"database", kAddedCount, kSavedError, kFailedLabel, kRemoveLabel},
        kClassEvents);
  }
  return VisualBasicNames({u"KivDatabase", kAddedCount, kSavedError, kFailedLabel, kRemoveLabel});
}

// The wrapper's own name first, then its arguments', each with the helper
// variables of an array, all distinct from each other and from the names
// that every wrapper uses.
MethodWriter::WrapperNames MethodWriter::nameWrapper(GenerationOutput& out,
                                                     std::u16string_view procedure) const {
  const ArgumentColl& parameters = parametersOf(method_.argments(), method_.name());
  VisualBasicNames scope = moduleNames(out.target);
  WrapperNames names;
  names.arguments.reserve(static_cast<std::size_t>(parameters.Count()));
  names.procedure = scope.take(procedure);
  noteRenamed(out, "subprogram", method_.name(), names.procedure);
  for (const auto& entry : parameters.NewEnum()) {
    const Argument& argument = *entry.member;
    const std::span<const std::u16string_view> helpers =
        argument.IsArrayType()
            ? std::span<const std::u16string_view>(ArgumentWriter::kArrayHelperSuffixes)
            : std::span<const std::u16string_view>();
    names.arguments.push_back(scope.take(argument.name(), helpers));
    noteRenamed(out, "argument", argument.name(), names.arguments.back());
  }
  names.result = resultBindName(parameters);
  return names;
}

// Bind names ignore letter case: the function's value takes one that no
// argument of the subprogram has. Nearly always "result", found so without
// a set of the names.
std::u16string MethodWriter::resultBindName(const ArgumentColl& parameters) const {
  constexpr std::u16string_view kResult = u"RESULT";
  std::u16string name = u"result";
  if (!method_.isFunction())
    return name;
  const auto& members = parameters.NewEnum();
  const bool clashes = std::any_of(members.begin(), members.end(), [&](const auto& entry) {
    return entry.member->name().size() == kResult.size() &&
           upperCase(entry.member->name()) == kResult;
  });
  if (!clashes)
    return name;
  std::unordered_set<std::u16string> taken;
  for (const auto& entry : members)
    taken.insert(upperCase(entry.member->name()));
  for (unsigned number = 2; taken.contains(upperCase(name)); ++number)
    name = u"result_" + utf8ToUtf16(std::to_string(number)).value_or(u"");
  return name;
}

void MethodWriter::noteRenamed(GenerationOutput& out, std::string_view what,
                               const std::u16string& name, const std::u16string& identifier) const {
  if (identifier == name)
    return;
  LoadIssue& finding = out.findings.emplace_back();
  finding.subprogram = method_.name();
  finding.finding = LoadIssue::Finding::kNameWrittenOtherwise;
  finding.what = "the " + std::string(what) + " name " + shown(name) + " is written " +
                 shown(identifier) + " in Visual Basic";
}

std::u16string MethodWriter::genHeader(const GenerationTarget& target,
                                       const WrapperNames& names) const {
  const ArgumentColl& parameters = parametersOf(method_.argments(), method_.name());
  const bool isProcedure = method_.returnType() == TypeCode::kNone;
  std::u16string header;
  // More than the line takes, so that it is allocated once: a declaration and
  // its separator add at most 32 characters to the identifier.
  std::size_t length = 96 + names.procedure.size();
  for (const std::u16string& identifier : names.arguments)
    length += identifier.size() + 32;
  header.reserve(length);
  appendPieces(header, isProcedure ? u"Public Sub "sv : u"Public Function "sv, names.procedure,
               u"(");
  const std::size_t parametersStart = header.size();
  ArgumentListWriter(parameters).appendDeclarations(header, target, names.arguments);

  if (target.isVBClass()) {
    if (isProcedure) {
      header += u")";
      return header;
    }
    if (!method_.returnArg()) {
      throw Failure(Status::kNoObject, "the function \"" + utf16ToUtf8(method_.name()) +
                                           "\" has no description of its value");
    }
    const std::u16string_view type = method_.returnArg()->vbTypeString();
    appendPieces(header, u") As ", type == kUnsupportedVbType ? u"Variant" : type);
    return header;
  }
  const std::u16string_view separator = header.size() == parametersStart ? u"" : u", ";
  const std::u16string_view database =
      target.isVBModule() ? u"ByRef KivDatabase as KivDatabase)" : u"ByRef KivDatabase)";
  appendPieces(header, separator, database);
  return header;
}

std::u16string_view MethodWriter::genFooter() const {
  return method_.returnType() == TypeCode::kNone ? u"End Sub" : u"End Function";
}

// Where a declaration of the header holds a type that Visual Basic lacks, as
// a Variant: what it stands for, for the comment at the end of the line.
std::vector<std::u16string> MethodWriter::headerComments(const GenerationTarget& target,
                                                         const WrapperNames& names) const {
  std::vector<std::u16string> comments;
  if (!target.isVB())
    return comments;
  const auto note = [&comments](std::u16string_view identifier, std::int16_t code) {
    comments.push_back(Concat(identifier, u": ", kUnsupportedVbType, u" (data type ", code, u")"));
  };
  const std::int32_t count = method_.argments()->Count();
  for (std::int32_t position = 1; position <= count; ++position) {
    const std::int16_t code = method_.argments()->Item(position)->declaredTypeCode();
    if (vbTypeNameOf(code) == kUnsupportedVbType)
      note(names.arguments[static_cast<std::size_t>(position - 1)], code);
  }
  if (method_.isFunction() && target.isVBClass() &&
      method_.returnArg()->vbTypeString() == kUnsupportedVbType)
    note(names.procedure, method_.returnArg()->dataType());
  return comments;
}

void MethodWriter::genBody(GenerationOutput& out, const WrapperNames& names) const {
  const ArgumentColl& parameters = parametersOf(method_.argments(), method_.name());
  const bool function = method_.isFunction();
  // A wrapper that adds no parameter leaves nothing behind when it fails.
  const bool failurePath = function || parameters.Count() > 0;

  if (failurePath)
    openFailurePath(out);
  ArgumentListWriter(parameters).genParameterBindingCode(out, names.arguments, failurePath);
  if (function) {
    const StringLiteral result{names.result};
    OutputLine(out, u"  KivDatabase.Parameters.Add ", result, u", 0, KIVPARM_OUTPUT");
    OutputStepCheck(out);
    OutputLine(out, u"  ", kAddedCount, u" = ", parameters.Count() + 1);
    OutputLine(out, u"  KivDatabase.Parameters(", result, u").serverType = ", method_.returnType());
    OutputStepCheck(out);
  }
  OutputLine(out, u"");
  genCallLine(out, names);
  OutputStepCheck(out);
  OutputLine(out, u"");
  ArgumentListWriter(parameters).genOutParamAssignment(out, names.arguments);
  OutputLine(out, u"");
  ArgumentListWriter(parameters).genParameterRemovingCode(out);
  if (function) {
    const StringLiteral result{names.result};
    OutputLine(out, method_.IsObjectReturnType() ? u"  Set "sv : u"  "sv, names.procedure,
               u" = KivDatabase.Parameters(", result, u").Value");
    OutputStepCheck(out);
    OutputLine(out, u"  KivDatabase.Parameters.Remove ", result);
    OutputStepCheck(out);
  }
  if (failurePath)
    closeFailurePath(out, names);
}

// Visual Basic jumps to the failure path on an error; a script, which has no
// jumps, goes on after each statement and leaves its Do block on an error.
void MethodWriter::openFailurePath(GenerationOutput& out) const {
  if (out.target.isVB()) {
    OutputLine(out, u"  Dim ", kAddedCount, u" As Long, ", kSavedError, u" As Variant");
    OutputLine(out, u"  On Error GoTo ", kFailedLabel);
    return;
  }
  OutputLine(out, u"  Dim ", kAddedCount, u", ", kSavedError);
  OutputLine(out, u"  On Error Resume Next");
  OutputLine(out, u"  Do");
  out.checksEachStep = true;
}

// On a failure: the error saved, the parameters that the wrapper added
// removed, whatever more fails meanwhile, and the error raised again as it
// came, with its number, source and description.
void MethodWriter::closeFailurePath(GenerationOutput& out, const WrapperNames& names) const {
  const ArgumentColl& parameters = *method_.argments();
  // Visual Basic's own Array counts from Option Base, which the module may set
  // to 1; VBA.Array counts from 0 whatever it says. A script has Array alone.
  constexpr std::u16string_view kSaveError =
      u"KivError = Array(Err.Number, Err.Source, Err.Description)";
  constexpr std::u16string_view kSaveErrorFromZero =
      u"KivError = VBA.Array(Err.Number, Err.Source, Err.Description)";
  constexpr std::u16string_view kRaiseAgain = u"Err.Raise KivError(0), KivError(1), KivError(2)";
  const auto removeResult = [&](std::u16string_view indent) {
    if (method_.isFunction()) {
      OutputLine(out, indent, u"If ", kAddedCount, u" >= ", parameters.Count() + 1,
                 u" Then KivDatabase.Parameters.Remove ", StringLiteral{names.result});
    }
  };
  if (out.target.isVB()) {
    OutputLine(out, method_.isFunction() ? u"  Exit Function"sv : u"  Exit Sub"sv);
    OutputLine(out, kFailedLabel, u":");
    OutputLine(out, u"  ", kSaveErrorFromZero);
    OutputLine(out, u"  Resume ", kRemoveLabel);
    OutputLine(out, kRemoveLabel, u":");
    OutputLine(out, u"  On Error Resume Next");
    ArgumentListWriter(parameters).genAddedParameterRemovingCode(out, u"  ");
    removeResult(u"  ");
    OutputLine(out, u"  On Error GoTo 0");
    OutputLine(out, u"  ", kRaiseAgain);
    return;
  }
  out.checksEachStep = false;
  OutputLine(out, u"  Loop While False");
  OutputLine(out, u"  If Err.Number <> 0 Then");
  OutputLine(out, u"    ", kSaveError);
  ArgumentListWriter(parameters).genAddedParameterRemovingCode(out, u"    ");
  removeResult(u"    ");
  OutputLine(out, u"    On Error GoTo 0");
  OutputLine(out, u"    ", kRaiseAgain);
  OutputLine(out, u"  End If");
}

// Every declaration of a type that Visual Basic lacks, in any target: a
// script holds such a value in a Variant as the typed targets declare it.
std::vector<TypePlaceholder> MethodWriter::typePlaceholders() const {
  std::vector<TypePlaceholder> found;
  if (method_.argments()) {
    const std::int32_t count = method_.argments()->Count();
    for (std::int32_t position = 1; position <= count; ++position) {
      const Argument& argument = *method_.argments()->Item(position);
      const std::int16_t code = argument.declaredTypeCode();
      if (vbTypeNameOf(code) == kUnsupportedVbType)
        found.push_back({argument.name(), code});
    }
  }
  const std::int16_t valueCode =
      method_.returnArg() ? method_.returnArg()->dataType() : method_.returnType();
  if (method_.isFunction() && vbTypeNameOf(valueCode) == kUnsupportedVbType)
    found.push_back({u"", valueCode});
  return found;
}

// One anonymous block that calls the subprogram; a function's value goes to
// its bind parameter, and the block declares nothing.
void MethodWriter::genCallLine(GenerationOutput& out, const WrapperNames& names) const {
  std::u16string block = u"Begin ";
  if (method_.isFunction())
    appendPieces(block, u":", names.result, u" := ");
  appendPieces(block, out.target.packageName, u".");
  appendPelgraIdentifier(block, method_.name());
  ArgumentListWriter(parametersOf(method_.argments(), method_.name())).appendBindList(block);
  block += u"; end;";
  OutputLine(out, u"  KivDatabase.ExecuteSQL (", StringLiteral{block}, u")");
}

}  // namespace codewiz
