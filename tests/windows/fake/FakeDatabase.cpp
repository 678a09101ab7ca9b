/*
 * Plays the database object that a script drives: it answers Describe from a loaded describe file
 * and records what ExecuteSQL was given instead of running it. One parameter collection serves the
 * object's whole life; an accepted execution stores the SQL, binds and type names for LastSQL,
 * LastBinds and LastTypeNames, then lets the parameters take their answers. Open has to succeed
 * before Describe can. Failures are arranged beforehand: FailExecuteSQLAt keeps its error and
 * countdown in this object, while the other Fail members and AnswerWith pass their settings to the
 * inject functions.
 */
#include "FakeDatabase.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "MetadataDispatch.h"
#include "MetadataFaults.h"
#include "com/DispatchIds.h"
#include "com/Module.h"
#include "common/Status.h"

namespace codewiz::fake {

namespace {

// Describe is not in this list because its identifier comes from com/DispatchIds.h. None of these
// may equal it, since all share one member table.
constexpr DISPID kOpen = 1;
constexpr DISPID kParameters = 2;
constexpr DISPID kExecuteSql = 3;
constexpr DISPID kLastSql = 4;
constexpr DISPID kLastBinds = 5;
constexpr DISPID kLiveObjects = 6;
constexpr DISPID kInvokeCount = 7;
constexpr DISPID kResetCounts = 8;
constexpr DISPID kLiveFakeObjects = 9;
constexpr DISPID kLastTypeNames = 10;
constexpr DISPID kFailAt = 11;
constexpr DISPID kFailEvery = 12;
constexpr DISPID kFailWith = 13;
constexpr DISPID kAnswerWith = 14;
constexpr DISPID kCallBackOnDescribe = 15;
constexpr DISPID kFailExecuteSqlAt = 16;
constexpr DISPID kCharacter = 17;

InvokeError invalidArgument(std::wstring description) {
  return InvokeError::exception(static_cast<HRESULT>(Status::kInvalidArgument),
                                std::move(description));
}

std::wstring upperCaseAscii(std::wstring text) {
  for (wchar_t& c : text) {
    if (c >= L'a' && c <= L'z')
      c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  return text;
}

// The type is in upper case, and empty when the SQL does not begin with a declaration. hasLength
// says whether an opening parenthesis follows the type.
struct Declaration {
  std::wstring type;
  bool hasLength = false;
};

// The type of the first variable that a block declares ("declare result
// VARCHAR2(40); Begin ..." gives VARCHAR2 with a length), no type for a block
// without one.
Declaration firstDeclaration(const std::wstring& sql) {
  // In "declare result VARCHAR2(40); Begin" the name starts at 8, the type at 15, and the
  // parenthesis at 23 ends it.
  const std::wstring upper = upperCaseAscii(sql);
  // Searching backwards from position 0 tests only the start of the text, so a DECLARE after
  // leading blanks or further on does not count.
  if (upper.rfind(L"DECLARE ", 0) != 0)
    return {};
  const std::size_t name = upper.find_first_not_of(L' ', 8);
  // A search that starts at npos yields npos, so a missing name or blank carries through and the
  // one test below covers each of them.
  const std::size_t type = upper.find_first_not_of(L' ', upper.find(L' ', name));
  if (name == std::wstring::npos || type == std::wstring::npos)
    return {};
  const std::size_t typeEnd = upper.find_first_of(L" ;(", type);
  // Blanks before the parenthesis are skipped, so "VARCHAR2 (40)" has a length as well. If the
  // text ends with the type, both positions are npos: substr() takes the rest and there is no
  // length.
  const std::size_t next = upper.find_first_not_of(L' ', typeEnd);
  return {upper.substr(type, typeEnd - type), next != std::wstring::npos && upper[next] == L'('};
}

bool isOneOf(const std::wstring& type, std::initializer_list<std::wstring_view> types) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

// The server has no type for the wizard's name of a code without a keyword,
// nor for a kind of collection. Arguments and results of string and raw
// types take their length from the value bound, but a variable needs one.
void refuseUndeclarableTypes(const std::wstring& sql) {
  // A block without a declaration has an empty type, which matches neither list and passes, as
  // does a type such as DATE. VARCHAR2(40) passes the second test, and VARCHAR2 alone is refused.
  const Declaration declared = firstDeclaration(sql);
  if (isOneOf(declared.type, {L"UNKNOWNTYPE", L"TABLE", L"VARRAY"})) {
    throw InvokeError::exception(E_FAIL, L"the block declares a variable of the type " +
                                             declared.type + L", which does not exist: " + sql);
  }
  if (isOneOf(declared.type, {L"VARCHAR2", L"VARCHAR", L"STRING", L"NVARCHAR2", L"RAW"}) &&
      !declared.hasLength) {
    throw InvokeError::exception(E_FAIL, L"the block declares a variable of the type " +
                                             declared.type + L" without a length: " + sql);
  }
}

}  // namespace

// The collection is never replaced, so a reference that a script keeps from Parameters stays the
// one that ExecuteSQL reads.
FakeDatabase::FakeDatabase() : parameters_(makeObject<ParameterCollection>()) {}

std::span<const Member> FakeDatabase::members() const {
  static constexpr Member table[] = {{kOpen, L"Open"},
                                     {com::dispid::kDescribe, L"Describe"},
                                     {kParameters, L"Parameters"},
                                     {kExecuteSql, L"ExecuteSQL"},
                                     {kLastSql, L"LastSQL"},
                                     {kLastBinds, L"LastBinds"},
                                     {kLiveObjects, L"LiveObjects"},
                                     {kInvokeCount, L"InvokeCount"},
                                     {kResetCounts, L"ResetCounts"},
                                     {kLiveFakeObjects, L"LiveFakeObjects"},
                                     {kLastTypeNames, L"LastTypeNames"},
                                     {kFailAt, L"FailAt"},
                                     {kFailEvery, L"FailEvery"},
                                     {kFailWith, L"FailWith"},
                                     {kAnswerWith, L"AnswerWith"},
                                     {kCallBackOnDescribe, L"CallBackOnDescribe"},
                                     {kFailExecuteSqlAt, L"FailExecuteSQLAt"},
                                     {kCharacter, L"Character"}};
  return table;
}

void FakeDatabase::invoke(DISPID member, Call& call) {
  // Parameters goes before requireGet() because a call with arguments is forwarded with its own
  // flags, and the collection decides whether it accepts them. No member below can be assigned.
  if (member == kParameters) {
    return parameters(call);
  }
  call.requireGet();
  switch (member) {
    case kOpen:
      return open(call);
    case com::dispid::kDescribe:
      return describe(call);
    case kExecuteSql:
      return executeSql(call);
    case kResetCounts:
      call.expectArguments(0, 0);
      // Only the number behind InvokeCount is reset; those behind LiveObjects and LiveFakeObjects
      // are left alone.
      metadataInvokeCount = 0;
      return;
    case kFailAt:
    case kFailEvery:
    case kFailWith:
    case kAnswerWith:
      return configureFault(member, call);
    case kCallBackOnDescribe:
      return setCallBack(call);
    case kFailExecuteSqlAt:
      return failExecuteSqlAt(call);
    case kCharacter:
      return character(call);
    default:
      break;
  }
  // The members left are plain reads, so one check serves them all; those handled above check
  // their own arguments.
  call.expectArguments(0, 0);
  switch (member) {
    case kLastSql:
      return call.returnText(lastSql_);
    case kLastBinds:
      return call.returnText(lastBinds_);
    case kLastTypeNames:
      return call.returnText(lastTypeNames_);
    case kLiveObjects:
      return call.returnInteger(liveMetadataWrappers);
    case kLiveFakeObjects:
      return call.returnInteger(static_cast<std::int32_t>(com::moduleUse.objects()));

    // Only kInvokeCount is left for this case.
    default:
      return call.returnInteger(metadataInvokeCount);
  }
}

void FakeDatabase::open(Call& call) {
  call.expectArguments(1, 1);
  // If load() throws, the assignment does not happen, so the descriptions of an earlier Open stay
  // in use.
  try {
    descriptions_ = DescribeFileDatabase::load({std::filesystem::path(call.text(0))});
  } catch (const DescribeFileError& error) {
    throw InvokeError::exception(E_FAIL, widenUtf8(error.what()));
  }
}

void FakeDatabase::configureFault(DISPID member, Call& call) {
  call.expectArguments(1, 1);
  if (member == kFailAt)
    return injectAt(call.integer(0));
  if (member == kFailEvery)
    return injectEvery(call.integer(0));
  const std::wstring name = call.text(0);
  const Fault fault = member == kFailWith ? failureNamed(name) : answerNamed(name);
  // Refusing kNone before injectFault() makes a misspelt name fail at once instead of arranging
  // nothing, and leaves an earlier setting untouched.
  if (fault == Fault::kNone)
    throw invalidArgument(L"no fault is named \"" + name + L"\"");
  injectFault(fault);
}

void FakeDatabase::setCallBack(Call& call) {
  call.expectArguments(1, 1);
  Variant target = call.argument(0);
  // A null object still has the type VT_DISPATCH and is accepted; it switches the call back off,
  // because callBack() then returns at once.
  if (target.type() != VT_DISPATCH)
    throw InvokeError::plain(DISP_E_TYPEMISMATCH, 0);
  callBack_ = V_DISPATCH(target.get());
}

// Calls back before answering, though not from inside its own call back.
void FakeDatabase::callBack() {
  // If the call back itself calls Describe, the flag makes that inner Describe answer directly
  // instead of calling back without end.
  if (!callBack_ || callingBack_)
    return;
  // The local reference keeps the target alive while it runs, even if it sets another call back on
  // this object.
  const ComPtr<IDispatch> target = callBack_;
  callingBack_ = true;
  DISPPARAMS none{};
  Variant result;
  com::ExceptionInfo exception;
  const HRESULT status =
      target->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none,
                     result.get(), exception.get(), nullptr);
  // The flag is cleared before the status is looked at: throwIfFailed() may throw, and a flag left
  // set would suppress later call backs.
  callingBack_ = false;
  throwIfFailed(status);
}

void FakeDatabase::describe(Call& call) {
  call.expectArguments(1, 1);
  // Its caller holds a reference to this object for the call, as COM asks,
  // whatever the call back lets go.
  callBack();
  // The test comes after the call back, so a call back may itself call Open and this Describe then
  // uses what it loaded.
  if (!descriptions_) {
    throw invalidArgument(L"no describe file is open: call Open first");
  }
  std::u16string name = toU16(call.text(0));
  call.returnObject(makeObject<MetadataObjectDispatch>(descriptions_->describe(name)));
}

// Parameters("name") is the parameter itself, as the collection's default
// member gives it.
void FakeDatabase::parameters(Call& call) {
  if (call.count() > 0) {
    return call.forwardTo(*parameters_.Get(), DISPID_VALUE);
  }
  // Parameters = x gets here too, since the value of a put is not counted, and is refused.
  call.requireGet();
  call.returnObject(parameters_);
}

// FailExecuteSQLAt n, number, source, description
void FakeDatabase::failExecuteSqlAt(Call& call) {
  call.expectArguments(4, 4);
  const std::int32_t callNumber = call.integer(0);
  const std::int32_t number = call.integer(1);
  // 0 is accepted and cancels a failure chosen earlier, because raiseChosenFailure() does nothing
  // at 0.
  if (callNumber < 0)
    throw invalidArgument(L"no call has the number " + std::to_wstring(callNumber));
  if (number == 0)
    throw invalidArgument(L"the error number 0 is no error");
  // The script gives the source before the description, but exception() takes the description
  // first, hence 3 before 2. The arguments have been read and checked by the time a field changes,
  // so a bad call keeps the earlier choice.
  chosenFailure_ = InvokeError::exception(number, call.text(3), call.text(2));
  callsBeforeFailure_ = callNumber;
}

void FakeDatabase::raiseChosenFailure() {
  // With a count of 2, the first call lowers it to 1 and passes, the second lowers it to 0 and
  // throws, and later calls find 0 and pass, so a choice fails one call. The test for 0 must come
  // first, or the count would go below it.
  if (callsBeforeFailure_ == 0 || --callsBeforeFailure_ > 0)
    return;
  throw chosenFailure_;
}

void FakeDatabase::executeSql(Call& call) {
  call.expectArguments(1, 1);
  const std::wstring sql = call.text(0);
  // The chosen failure comes first, so a block refused for its types still counts as a call. Both
  // checks precede the assignments, so a failed call leaves the Last texts and the parameters as
  // they were.
  raiseChosenFailure();
  refuseUndeclarableTypes(sql);
  lastSql_ = sql;
  lastBinds_ = parameters_->bindsText();
  lastTypeNames_ = parameters_->typeNamesText();
  parameters_->takeAnswers();
}

void FakeDatabase::character(Call& call) {
  call.expectArguments(1, 1);
  const std::int32_t code = call.integer(0);
  // Halves of a surrogate pair are within the range, so 0xD800 gives a text of one unpaired unit.
  // Code 0 gives a text of length 1, not an empty one.
  if (code < 0 || code > 0xFFFF) {
    throw invalidArgument(L"no UTF-16 character has the code " + std::to_wstring(code));
  }
  call.returnText(std::wstring(1, static_cast<wchar_t>(code)));
}

}  // namespace codewiz::fake
