/*
 * Answers the script calls made on the fake database: SQL text is recorded here rather than run,
 * and stored objects are described from a file. invoke() receives each call and picks the method
 * by DISPID. Open has to succeed before Describe can answer, while parameters, ExecuteSQL and the
 * fault settings work without it. ExecuteSQL keeps its text and bindings in fields that later
 * calls read back, until the next accepted block replaces them. The counters and fault settings
 * belong to the process, not to one database object.
 */
#include "FakeDatabase.h"

#include <filesystem>

#include "MetadataDispatch.h"
#include "MetadataFaults.h"
#include "common/Status.h"

namespace codewiz::fake {

namespace {

// invoke() tells members apart by these values alone, so each must differ from the others and from
// kDescribe in the header.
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

// Changes only a to z, so the text keeps its length and its positions whatever the locale.
std::wstring upperCaseAscii(std::wstring text) {
  for (wchar_t& c : text) {
    if (c >= L'a' && c <= L'z')
      c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  return text;
}

// The type of the first variable that a block declares ("declare result
// VARCHAR2; Begin ..." gives "VARCHAR2"), empty for a block without one.
std::wstring declaredType(const std::wstring& sql) {
  const std::wstring upper = upperCaseAscii(sql);
  if (upper.rfind(L"DECLARE ", 0) != 0)
    return {};
  // In "declare result VARCHAR2; Begin" the name starts at 8, the space after it is at 14, the
  // type starts at 15 and the semicolon is at 23, which gives 8 characters. If the text ends
  // early, npos passes through the nested searches and comes out as npos, so one check covers
  // both.
  const std::size_t name = upper.find_first_not_of(L' ', 8);
  const std::size_t type = upper.find_first_not_of(L' ', upper.find(L' ', name));
  if (name == std::wstring::npos || type == std::wstring::npos)
    return {};
  // With no space or semicolon after the type the count is far too large, and substr stops at the
  // end of the text.
  return upper.substr(type, upper.find_first_of(L" ;", type) - type);
}

// What the server has no type of: the wizard's name for a code without a
// keyword, and the kinds of collection.
void refuseUndeclarableTypes(const std::wstring& sql) {
  const std::wstring type = declaredType(sql);
  // The type is already in upper case and is compared as a whole word, so a longer name that
  // merely begins with TABLE passes.
  if (type == L"UNKNOWNTYPE" || type == L"TABLE" || type == L"VARRAY") {
    throw InvokeError::exception(E_FAIL, L"the block declares a variable of the type " + type +
                                             L", which does not exist: " + sql);
  }
}

}  // namespace

FakeDatabase::FakeDatabase() : parameters_(makeObject<ParameterCollection>()) {}

std::span<const Member> FakeDatabase::members() const {
  static constexpr Member table[] = {{kOpen, L"Open"},
                                     {kDescribe, L"Describe"},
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
                                     {kCallBackOnDescribe, L"CallBackOnDescribe"}};
  return table;
}

void FakeDatabase::invoke(DISPID member, Call& call) {
  // Goes ahead of requireGet() because a put with arguments, such as Parameters("name") = value,
  // is meant for the collection and must reach it.
  if (member == kParameters) {
    return parameters(call);
  }
  call.requireGet();
  switch (member) {
    case kOpen:
      return open(call);
    case kDescribe:
      return describe(call);
    case kExecuteSql:
      return executeSql(call);
    case kResetCounts:
      call.expectArguments(0, 0);
      // Fault numbers follow this counter, so after a reset the next metadata call is number 1
      // again and FailAt counts from there.
      metadataInvokeCount = 0;
      return;
    case kFailAt:
    case kFailEvery:
    case kFailWith:
    case kAnswerWith:
      return configureFault(member, call);
    case kCallBackOnDescribe:
      return setCallBack(call);
    default:
      break;
  }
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
      return call.returnInteger(static_cast<std::int32_t>(liveComObjects));

    default:
      // Only kInvokeCount is left here: the cases above handle every other member of the table. A
      // new member without a case of its own would answer with this count.
      return call.returnInteger(metadataInvokeCount);
  }
}

void FakeDatabase::open(Call& call) {
  call.expectArguments(1, 1);
  try {
    // If load() throws, the assignment does not happen and the file opened before stays in use.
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
  // Each member searches its own list, so FailWith refuses the name of an answer and AnswerWith
  // that of a failure. A refused name leaves the earlier fault in force.
  const Fault fault = member == kFailWith ? failureNamed(name) : answerNamed(name);
  if (fault == Fault::kNone)
    throw InvokeError::exception(static_cast<HRESULT>(Status::kInvalidArgument),
                                 L"no fault is named \"" + name + L"\"");
  injectFault(fault);
}

void FakeDatabase::setCallBack(Call& call) {
  call.expectArguments(1, 1);
  Variant target = call.argument(0);
  if (target.type() != VT_DISPATCH)
    throw InvokeError::plain(DISP_E_TYPEMISMATCH, 0);
  // Nothing arrives as VT_DISPATCH with a null pointer, so it passes the type check and clears the
  // call back. For a real object the ComPtr adds its own reference, since the Variant releases its
  // one on return.
  callBack_ = V_DISPATCH(target.get());
}

// Calls back before answering, though not from inside its own call back.
void FakeDatabase::callBack() {
  if (!callBack_ || callingBack_)
    return;
  // The code called may set another call back, which releases callBack_; this reference keeps the
  // target alive until its Invoke returns.
  const ComPtr<IDispatch> target = callBack_;
  callingBack_ = true;
  DISPPARAMS none{};
  Variant result;
  EXCEPINFO exception{};
  const HRESULT status = target->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT,
                                        DISPATCH_METHOD, &none, result.get(), &exception, nullptr);
  // Reset before the status is checked, or one failed call back would switch off all later ones.
  callingBack_ = false;
  // The caller of Invoke owns these strings. They start as null, which SysFreeString accepts, so
  // no test is needed.
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  throwIfFailed(status);
}

void FakeDatabase::describe(Call& call) {
  call.expectArguments(1, 1);
  // Its caller holds a reference to this object for the call, as COM asks,
  // whatever the call back lets go.
  callBack();
  // Checked after the call back, which may itself call Open: the description then comes from the
  // file opened last.
  if (!descriptions_) {
    throw InvokeError::exception(static_cast<HRESULT>(Status::kInvalidArgument),
                                 L"no describe file is open: call Open first");
  }
  std::u16string name = toU16(call.text(0));
  call.returnObject(makeObject<MetadataObjectDispatch>(descriptions_->describe(name)));
}

// Parameters("name") is the parameter itself, as the collection's default
// member gives it.
void FakeDatabase::parameters(Call& call) {
  // Both gets and puts are forwarded when there are arguments; without them only a get is valid,
  // because the collection itself cannot be replaced.
  if (call.count() > 0) {
    return call.forwardTo(*parameters_.Get(), DISPID_VALUE);
  }
  call.requireGet();
  call.returnObject(parameters_);
}

void FakeDatabase::executeSql(Call& call) {
  call.expectArguments(1, 1);
  const std::wstring sql = call.text(0);
  // Comes first so that a refused block leaves the three recorded texts as the last accepted block
  // set them.
  refuseUndeclarableTypes(sql);
  lastSql_ = sql;
  // Both texts are taken before takeAnswers(), so they show the parameters as the caller left
  // them, not as the answers change them.
  lastBinds_ = parameters_->bindsText();
  lastTypeNames_ = parameters_->typeNamesText();
  parameters_->takeAnswers();
}

}  // namespace codewiz::fake
