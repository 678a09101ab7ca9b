#include "FakeDatabase.h"

#include <filesystem>

#include "MetadataDispatch.h"
#include "common/Status.h"

namespace codewiz::fake {

namespace {

constexpr DISPID kOpen = 1;
constexpr DISPID kParameters = 2;
constexpr DISPID kExecuteSql = 3;
constexpr DISPID kLastSql = 4;
constexpr DISPID kLastBinds = 5;
constexpr DISPID kLiveObjects = 6;
constexpr DISPID kInvokeCount = 7;
constexpr DISPID kResetCounts = 8;
constexpr DISPID kLiveFakeObjects = 9;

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
                                     {kLiveFakeObjects, L"LiveFakeObjects"}};
  return table;
}

void FakeDatabase::invoke(DISPID member, Call& call) {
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
      metadataInvokeCount = 0;
      return;
    default:
      break;
  }
  call.expectArguments(0, 0);
  switch (member) {
    case kLastSql:
      return call.returnText(lastSql_);
    case kLastBinds:
      return call.returnText(lastBinds_);
    case kLiveObjects:
      return call.returnInteger(liveMetadataWrappers);
    case kLiveFakeObjects:
      return call.returnInteger(static_cast<std::int32_t>(liveComObjects));

    default:
      return call.returnInteger(metadataInvokeCount);
  }
}

void FakeDatabase::open(Call& call) {
  call.expectArguments(1, 1);
  try {
    descriptions_ = DescribeFileDatabase::load({std::filesystem::path(call.text(0))});
  } catch (const DescribeFileError& error) {
    throw InvokeError::exception(E_FAIL, widenUtf8(error.what()));
  }
}

void FakeDatabase::describe(Call& call) {
  call.expectArguments(1, 1);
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
  if (call.count() > 0) {
    return call.forwardTo(*parameters_.Get(), DISPID_VALUE);
  }
  call.requireGet();
  call.returnObject(parameters_);
}

void FakeDatabase::executeSql(Call& call) {
  call.expectArguments(1, 1);
  lastSql_ = call.text(0);
  lastBinds_ = parameters_->bindsText();
  parameters_->takeAnswers();
}

}  // namespace codewiz::fake
