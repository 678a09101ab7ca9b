#include "model/PelgraMethod.h"

#include "common/Status.h"
#include "common/Text.h"
#include "model/ArgumentColl.h"
#include "model/DataTypeCodes.h"
#include "wizard/GenerationContext.h"

namespace codewiz {

namespace {

const ArgumentColl& parametersOf(const std::shared_ptr<ArgumentColl>& argments,
                                 const std::u16string& name) {
  if (!argments) {
    throw Failure(Status::kNoObject,
                  "the subprogram \"" + utf16ToUtf8(name) + "\" has no argument list");
  }
  return *argments;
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

void PelgraMethod::output() const {
  // Built completely before anything of the wrapper is written.
  OutputLine(genHeader());
  genBody();
  OutputLine(genFooter());
}

std::u16string PelgraMethod::genHeader() const {
  const GenerationContext& context = Context();
  const bool isProcedure = returnType_ == TypeCode::kNone;
  const std::u16string parameters = parametersOf(argments_, name_).toString();
  const std::u16string_view keyword = isProcedure ? u"Public Sub " : u"Public Function ";

  if (context.isVBClass) {
    if (isProcedure)
      return Concat(keyword, name_, u"(", parameters, u")");
    if (!returnArg_) {
      throw Failure(Status::kNoObject,
                    "the function \"" + utf16ToUtf8(name_) + "\" has no description of its value");
    }
    return Concat(keyword, name_, u"(", parameters, u") As ", returnArg_->vbTypeString());
  }
  const std::u16string_view separator = parameters.empty() ? u"" : u", ";
  const std::u16string_view database =
      context.isVBModule ? u"ByRef KivDatabase as KivDatabase)" : u"ByRef KivDatabase)";
  return Concat(keyword, name_, u"(", parameters, separator, database);
}

std::u16string_view PelgraMethod::genFooter() const {
  return returnType_ == TypeCode::kNone ? u"End Sub" : u"End Function";
}

void PelgraMethod::genBody() const {
  const ArgumentColl& parameters = parametersOf(argments_, name_);
  const bool function = isFunction();

  parameters.genParameterBindingCode();
  if (function) {
    OutputLine(u"  KivDatabase.Parameters.Add \"result\", 0, KIVPARM_OUTPUT");
    OutputLine(u"  KivDatabase.Parameters(\"result\").serverType = ", returnType_);
  }
  OutputLine(u"");
  genCallLine();
  OutputLine(u"");
  parameters.genOutParamAssignment();
  OutputLine(u"");
  parameters.genParameterRemovingCode();
  if (function) {
    OutputLine(IsObjectReturnType() ? u"  Set " : u"  ", name_,
               u" = KivDatabase.Parameters(\"result\").Value");
    OutputLine(u"  KivDatabase.Parameters.Remove \"result\"");
  }
}

std::u16string_view PelgraMethod::resultKeyword() const {
  return TypeCodeName(returnType_);
}

// Follows genHeader and genCallLine: the declarations in the parameter list
// (typed targets only), a class's function type, the value's keyword.
std::vector<TypePlaceholder> PelgraMethod::typePlaceholders() const {
  std::vector<TypePlaceholder> found;
  const GenerationContext& context = Context();
  if (context.isVB && argments_) {
    const std::int32_t count = argments_->Count();
    for (std::int32_t position = 1; position <= count; ++position) {
      const Argument& argument = *argments_->Item(position);
      const std::int16_t code = argument.declaredTypeCode();
      if (vbTypeNameOf(code) == kUnsupportedVbType)
        found.push_back({argument.name(), code, kUnsupportedVbType});
    }
  }
  if (!isFunction())
    return found;
  if (context.isVBClass && returnArg_ && returnArg_->vbTypeString() == kUnsupportedVbType)
    found.push_back({u"", returnArg_->dataType(), kUnsupportedVbType});
  if (resultKeyword() == kUnknownTypeKeyword)
    found.push_back({u"", returnType_, kUnknownTypeKeyword});
  return found;
}

// One anonymous block that calls the subprogram; a function's value goes to
// the bind parameter ":result" (the declared block variable stays unused).
void PelgraMethod::genCallLine() const {
  const std::u16string bindList = parametersOf(argments_, name_).toSQLParams();
  const std::u16string& packageName = Context().packageName;
  if (isFunction()) {
    OutputLine(u"  KivDatabase.ExecuteSQL (\"declare result ", resultKeyword(),
               u"; Begin :result := ", packageName, u".", name_, bindList, u"; end;\")");
  } else {
    OutputLine(u"  KivDatabase.ExecuteSQL (\"Begin ", packageName, u".", name_, bindList,
               u"; end;\")");
  }
}

}  // namespace codewiz
