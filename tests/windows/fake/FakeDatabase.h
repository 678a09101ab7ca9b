#pragma once

#include <memory>
#include <string>

#include "ClientParameters.h"
#include "DispatchObject.h"
#include "describe/DescribeFile.h"

namespace codewiz::fake {

// TessimFake.Database: describes stored objects from a describe file, and
// takes parameters and ExecuteSQL calls as generated code makes them,
// recording each call (LastSQL, LastBinds, and LastTypeNames: the type name
// given to each parameter that has one) and answering its output parameters.
// It refuses a block that declares a variable of a type that no server has:
// "unknownType", "TABLE" or "VARRAY". For the tests it
// tells the process-wide counts of live metadata objects and attributes
// (LiveObjects), of all its live COM objects (LiveFakeObjects) and of the
// Invoke calls that metadata objects and attributes answered (InvokeCount,
// back to 0 with ResetCounts).

class FakeDatabase final : public DispatchObject {
 public:
  static constexpr DISPID kDescribe = 0x60010014;

  FakeDatabase();

 private:
  std::span<const Member> members() const override;
  void invoke(DISPID member, Call& call) override;
  void open(Call& call);
  void describe(Call& call);
  void parameters(Call& call);
  void executeSql(Call& call);

  std::shared_ptr<DescribeFileDatabase> descriptions_;
  ComPtr<ParameterCollection> parameters_;
  std::wstring lastSql_;
  std::wstring lastBinds_;
  std::wstring lastTypeNames_;
};

}  // namespace codewiz::fake
