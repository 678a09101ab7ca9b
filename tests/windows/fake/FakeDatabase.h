#pragma once

#include <memory>
#include <string>

#include "ClientParameters.h"
#include "DispatchObject.h"
#include "describefile/DescribeFile.h"

namespace codewiz::fake {

// TessimFake.Database: describes stored objects from a describe file, and
// takes parameters and ExecuteSQL calls as generated code makes them,
// recording each call (LastSQL, LastBinds, and LastTypeNames: the type name
// given to each parameter that has one) and answering its output parameters.
// It refuses a block that declares a variable of a type that no server has
// ("unknownType", "TABLE" or "VARRAY"), or of a string or raw type without a
// length. For the tests it tells the process-wide counts of live metadata
// objects and attributes (LiveObjects), of all its live COM objects
// (LiveFakeObjects) and of the Invoke calls that metadata objects and
// attributes answered (InvokeCount, back to 0 with ResetCounts).
//
// Faults for the tests of callers (MetadataFaults.h): FailAt n or FailEvery n
// picks the metadata calls by number, 0 none; FailWith name or AnswerWith
// name picks what they get. CallBackOnDescribe object makes each Describe
// first call the object's default member (Nothing: no more), as a facility
// that runs a caller's code, or waits for messages, in the middle of a call.
// FailExecuteSQLAt n, number, source, description makes the n-th ExecuteSQL
// from then on raise that error, and records nothing of it (n = 0: none).
//
// Character code gives the one UTF-16 character of a code, 0 to 65535: the
// tests' stand-in for the ChrW that wine's script engine lacks.

class FakeDatabase final : public DispatchObject {
 public:
  FakeDatabase();

 private:
  std::span<const Member> members() const override;
  void invoke(DISPID member, Call& call) override;
  void open(Call& call);
  void describe(Call& call);
  void parameters(Call& call);
  void executeSql(Call& call);
  void configureFault(DISPID member, Call& call);
  void setCallBack(Call& call);
  void callBack();
  void failExecuteSqlAt(Call& call);
  void raiseChosenFailure();
  void character(Call& call);

  std::shared_ptr<DescribeFileDatabase> descriptions_;
  ComPtr<ParameterCollection> parameters_;
  std::wstring lastSql_;
  std::wstring lastBinds_;
  std::wstring lastTypeNames_;
  ComPtr<IDispatch> callBack_;
  bool callingBack_ = false;
  // The calls of ExecuteSQL still to come before the failing one; 0 for none.
  std::int32_t callsBeforeFailure_ = 0;
  InvokeError chosenFailure_ = InvokeError::plain(S_OK);
};

}  // namespace codewiz::fake
