#pragma once

// What the tests of Tessimcodewiz.dll share beside the COM toolkit: the
// operations, late-bound calls, the fake Tessim database, the describe files
// and a watch on the server's message box.
#include <windows.h>

#include <gtest/gtest.h>

#include <oaidl.h>
#include <oleauto.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Tessimcodewiz.h"
#include "com/Apartment.h"
#include "com/DispatchIds.h"
#include "com/Object.h"
#include "com/Owned.h"

namespace codewiz::server::test {

using com::Apartment;
using com::Bstr;
using com::ComPtr;
using com::Variant;
namespace dispid = com::dispid;

// The status of an operation whose package is not one, and of a
// subscript out of range (a package whose description is faulty).
inline constexpr HRESULT kNoObject = static_cast<HRESULT>(0x800A005B);
inline constexpr HRESULT kSubscriptOutOfRange = static_cast<HRESULT>(0x800A0009);

// The generation operations of _Converter, in slot order, called through
// the function table.
struct Operation {
  const wchar_t* name;
  DISPID id;
  bool takesProcedureName;
  HRESULT (*call)(_Converter& converter, BSTR* pkgName, BSTR* procedureName, BSTR* result);
};
const std::vector<Operation>& operations();
const Operation& operation(std::wstring_view name);

// The text of each operation for the package PKG of worked.json: for the
// operations of one subprogram, that of its function TRIM_TEXT.
std::string workedText(const Operation& operation);

// The string a VT_BSTR value holds, or what the value is instead.
std::wstring stringOf(const Variant& value);

// What Invoke hands back.
struct InvokeResult {
  HRESULT status = E_FAIL;
  Variant result;
  com::ExceptionInfo exception;
  UINT argumentError = UINT_MAX;
};

// A method call through IDispatch::Invoke with the arguments in the order a
// script writes them (Invoke takes them last first).
InvokeResult invoke(IDispatch& object, DISPID id, std::vector<Variant> arguments,
                    WORD flags = DISPATCH_METHOD, std::vector<DISPID> namedIds = {});

// The identifier of a member, found by name; DISPID_UNKNOWN when not found.
DISPID memberId(IDispatch& object, std::wstring_view name);

// A late-bound call by member name; fails the test when the call fails.
Variant callByName(IDispatch& object, std::wstring_view name, std::vector<Variant> arguments = {});

// A converter, created by ProgID as a script host creates it.
ComPtr<_Converter> createConverter(const wchar_t* progId = L"Tessimcodewiz.Converter");

// The describe files of these tests, as Windows paths.
std::wstring fixturePath(std::wstring_view fileName);

// TessimFake.Database, opened on a describe file: the Tessim database object
// as the server sees it, plus the counters that the fake keeps of the
// metadata objects it hands out (process-wide).
class FakeDatabase {
 public:
  explicit FakeDatabase(std::wstring_view fixtureFile);
  IDispatch* get() const { return database_.Get(); }
  // Metadata objects and attributes alive now.
  std::int32_t liveObjects() const;
  // Calls that metadata objects and attributes answered since ResetCounts.
  std::int32_t invokeCount() const;
  void resetCounts() const;

 private:
  ComPtr<IDispatch> database_;
};

// The reference count of an object, as its AddRef and Release report it.
ULONG referenceCount(IUnknown* object);

// Text as the expected texts of the core's tests write it (UTF-8).
std::string utf8(std::wstring_view text);
std::string utf8(BSTR text);

// The error info that the calling thread holds now.
struct ErrorInfo {
  bool present = false;
  GUID guid{};
  std::wstring source;
  std::wstring description;
};
ErrorInfo takeErrorInfo();

// Replaces the server's import of MessageBoxW while it lives, so that the
// loader's message is recorded instead of shown: the tests neither wait for
// a user nor depend on a display.
class MessageBoxWatch {
 public:
  struct Shown {
    std::wstring text;
    std::wstring caption;
    UINT type;
    DWORD threadId;
  };

  MessageBoxWatch();
  ~MessageBoxWatch();
  MessageBoxWatch(const MessageBoxWatch&) = delete;
  MessageBoxWatch& operator=(const MessageBoxWatch&) = delete;

  std::vector<Shown> shown() const;
  std::vector<std::wstring> texts() const;

 private:
  HMODULE server_ = nullptr;
  void** slot_ = nullptr;
  void* original_ = nullptr;
};

// The path of Tessimcodewiz.dll in the build tree.
std::wstring serverDllPath();

// What an operation called through the function table gave, and what it
// left in the caller's variables.
struct Generated {
  HRESULT status = E_FAIL;
  bool hasText = false;  // the result is a string, not null
  std::string text;      // UTF-8
  std::wstring pkgName;
  std::wstring procedureName;
};
Generated generate(_Converter& converter, const Operation& operation, std::wstring_view pkgName,
                   std::wstring_view procedureName = L"trim_text");

// A converter, created by ProgID in this thread's apartment and given a fake
// database on worked.json; the loader's message box is watched.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  Generated generate(const Operation& operation, std::wstring_view pkgName,
                     std::wstring_view procedureName = L"trim_text") {
    return test::generate(*converter_.Get(), operation, pkgName, procedureName);
  }
  void init(IDispatch* database) { ASSERT_EQ(converter_->Init(&database), S_OK); }

  Apartment apartment_;
  MessageBoxWatch messageBoxes_;
  ComPtr<_Converter> converter_;
  std::optional<FakeDatabase> database_;
};

}  // namespace codewiz::server::test
