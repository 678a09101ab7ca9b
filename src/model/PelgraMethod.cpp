#include "model/PelgraMethod.h"

#include <span>

#include "common/Status.h"
#include "common/Text.h"
#include "model/ArgumentColl.h"
#include "model/DataTypeCodes.h"
#include "model/Quoting.h"
#include "model/VisualBasicNames.h"
#include "wizard/GenerationContext.h"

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

bool PelgraMethod::isFunction() const {
  return returnType_ != TypeCode::kNone;
}

// Collections (247, 248) count as objects here as they do for arguments: the
// result parameter holds a collection object, which only "Set" can copy.
bool PelgraMethod::IsObjectReturnType() const {
  return isObjectTypeCode(returnType_);
}

// Only the names that the wrapper writes matter: the subprogram's and its
// arguments' with their type names, not those of inner items.
std::optional<std::string> PelgraMethod::whyNotWritable() const {
  constexpr std::string_view kNoLiteral = " holds a control character, which no string can carry";
  if (holdsControlCharacter(name_))
    return "its name" + std::string(kNoLiteral);
  if (!argments_)
    return std::nullopt;
  for (const auto& entry : argments_->NewEnum()) {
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

void PelgraMethod::output() const {
  GenerationOutput out = ContextOutput();
  output(out);
}

void PelgraMethod::output(GenerationOutput& out) const {
  const WrapperNames names = nameWrapper(out);
  const std::size_t start = out.text.size();
  try {
    OutputLine(out, genHeader(out.target, names));
    genBody(out, names);
    OutputLine(out, genFooter());
  } catch (...) {
    // A wrapper is written whole or not at all.
    out.text.resize(start);
    throw;
  }
}

// The wrapper's own name first, then its arguments', each with the helper
// variables of an array, all distinct from each other and from the database
// object; in a class also from its property `database`.
PelgraMethod::WrapperNames PelgraMethod::nameWrapper(GenerationOutput& out) const {
  const ArgumentColl& parameters = parametersOf(argments_, name_);
  VisualBasicNames scope = out.target.isVBClass ? VisualBasicNames{u"KivDatabase", u"database"}
                                                : VisualBasicNames{u"KivDatabase"};
  WrapperNames names;
  names.arguments.reserve(static_cast<std::size_t>(parameters.Count()));
  names.procedure = scope.take(name_);
  noteRenamed(out, "subprogram", name_, names.procedure);
  for (const auto& entry : parameters.NewEnum()) {
    const Argument& argument = *entry.member;
    const std::span<const std::u16string_view> helpers =
        argument.IsArrayType()
            ? std::span<const std::u16string_view>(Argument::kArrayHelperSuffixes)
            : std::span<const std::u16string_view>();
    names.arguments.push_back(scope.take(argument.name(), helpers));
    noteRenamed(out, "argument", argument.name(), names.arguments.back());
  }
  return names;
}

void PelgraMethod::noteRenamed(GenerationOutput& out, std::string_view what,
                               const std::u16string& name, const std::u16string& identifier) const {
  if (identifier == name)
    return;
  LoadIssue& finding = out.findings.emplace_back();
  finding.subprogram = name_;
  finding.what = "the " + std::string(what) + " name " + shown(name) + " is written " +
                 shown(identifier) + " in Visual Basic";
}

std::u16string PelgraMethod::genHeader(const GenerationTarget& target,
                                       const WrapperNames& names) const {
  const ArgumentColl& parameters = parametersOf(argments_, name_);
  const bool isProcedure = returnType_ == TypeCode::kNone;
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
  parameters.appendDeclarations(header, target, names.arguments);

  if (target.isVBClass) {
    if (isProcedure) {
      header += u")";
      return header;
    }
    if (!returnArg_) {
      throw Failure(Status::kNoObject,
                    "the function \"" + utf16ToUtf8(name_) + "\" has no description of its value");
    }
    appendPieces(header, u") As ", returnArg_->vbTypeString());
    return header;
  }
  const std::u16string_view separator = header.size() == parametersStart ? u"" : u", ";
  const std::u16string_view database =
      target.isVBModule ? u"ByRef KivDatabase as KivDatabase)" : u"ByRef KivDatabase)";
  appendPieces(header, separator, database);
  return header;
}

std::u16string_view PelgraMethod::genFooter() const {
  return returnType_ == TypeCode::kNone ? u"End Sub" : u"End Function";
}

void PelgraMethod::genBody(GenerationOutput& out, const WrapperNames& names) const {
  const ArgumentColl& parameters = parametersOf(argments_, name_);
  const bool function = isFunction();

  parameters.genParameterBindingCode(out, names.arguments);
  if (function) {
    OutputLine(out, u"  KivDatabase.Parameters.Add \"result\", 0, KIVPARM_OUTPUT");
    OutputLine(out, u"  KivDatabase.Parameters(\"result\").serverType = ", returnType_);
  }
  OutputLine(out, u"");
  genCallLine(out);
  OutputLine(out, u"");
  parameters.genOutParamAssignment(out, names.arguments);
  OutputLine(out, u"");
  parameters.genParameterRemovingCode(out);
  if (function) {
    OutputLine(out, IsObjectReturnType() ? u"  Set "sv : u"  "sv, names.procedure,
               u" = KivDatabase.Parameters(\"result\").Value");
    OutputLine(out, u"  KivDatabase.Parameters.Remove \"result\"");
  }
}

// Follows genHeader: the declarations in the parameter list (typed targets
// only) and a class's function type. The anonymous block declares no variable
// of a type that the server has not got (genCallLine).
std::vector<TypePlaceholder> PelgraMethod::typePlaceholders(const GenerationTarget& target) const {
  std::vector<TypePlaceholder> found;
  if (target.isVB && argments_) {
    const std::int32_t count = argments_->Count();
    for (std::int32_t position = 1; position <= count; ++position) {
      const Argument& argument = *argments_->Item(position);
      const std::int16_t code = argument.declaredTypeCode();
      if (vbTypeNameOf(code) == kUnsupportedVbType)
        found.push_back({argument.name(), code, kUnsupportedVbType});
    }
  }
  if (isFunction() && target.isVBClass && returnArg_ &&
      returnArg_->vbTypeString() == kUnsupportedVbType)
    found.push_back({u"", returnArg_->dataType(), kUnsupportedVbType});
  return found;
}

// One anonymous block that calls the subprogram; a function's value goes to
// the bind parameter ":result". The block declares a variable `result` (which
// it does not use) only where the return type names a type that the server
// can declare.
void PelgraMethod::genCallLine(GenerationOutput& out) const {
  std::u16string block;
  if (!isFunction()) {
    block = u"Begin ";
  } else if (const std::u16string_view type = blockVariableType(returnType_); type.empty()) {
    block = u"Begin :result := ";
  } else {
    block = Concat(u"declare result ", type, u"; Begin :result := ");
  }
  appendPieces(block, out.target.packageName, u".");
  appendPelgraIdentifier(block, name_);
  parametersOf(argments_, name_).appendBindList(block);
  block += u"; end;";
  OutputLine(out, u"  KivDatabase.ExecuteSQL (", StringLiteral{block}, u")");
}

}  // namespace codewiz
