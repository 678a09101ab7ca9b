// _Converter2: the interface that adds DescribePackage to _Converter, which
// stays as clients bound to it know it; and the describe file that
// DescribePackage gives through the function table and late-bound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ServerTestSupport.h"
#include "TestSupport.h"
#include "describefile/DescribeFile.h"
#include "wizard/Converter.h"

namespace codewiz::server::test {
namespace {

// The interface's function as the type library describes it.
struct Function {
  std::wstring name;
  // The identifier that late-bound callers pass to Invoke.
  MEMBERID id;
  SHORT slot;  // in the function table, IUnknown's first function at 0
};

// Checks here are EXPECT because gtest's ASSERT macros return without a value and so work only in
// void functions. The result keeps the order of the type library, and the comparisons below depend
// on it.
std::vector<Function> functionsOf(ITypeInfo& info) {
  TYPEATTR* attributes = nullptr;
  EXPECT_EQ(info.GetTypeAttr(&attributes), S_OK);
  std::vector<Function> functions;
  // If GetTypeAttr failed, attributes is still null and the list stays empty, where reading cFuncs
  // would crash.
  for (UINT index = 0; attributes != nullptr && index < attributes->cFuncs; ++index) {
    FUNCDESC* function = nullptr;
    EXPECT_EQ(info.GetFuncDesc(index, &function), S_OK);
    Bstr name;
    EXPECT_EQ(info.GetDocumentation(function->memid, name.address(), nullptr, nullptr, nullptr),
              S_OK);
    // oVft is an offset in bytes, so dividing by the pointer size gives the slot: 56 / 8 = 7 in a
    // 64-bit process and 28 / 4 = 7 in a 32-bit one. The same expected slots therefore serve both.
    functions.push_back({name.text(), function->memid,
                         static_cast<SHORT>(function->oVft / static_cast<SHORT>(sizeof(void*)))});
    // The descriptor belongs to the type information, so its values are copied out before it is
    // given back.
    info.ReleaseFuncDesc(function);
  }
  info.ReleaseTypeAttr(attributes);
  return functions;
}

// Lets EXPECT_EQ compare whole vectors of functions, element by element and in order.
bool operator==(const Function& a, const Function& b) {
  return a.name == b.name && a.id == b.id && a.slot == b.slot;
}

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Function. The
// stream returns to decimal before the slot: "Init 0x60030000 slot 7".
void PrintTo(const Function& function, std::ostream* out) {
  *out << utf8(function.name) << " 0x" << std::hex << function.id << std::dec << " slot "
       << function.slot;
}

// The function-table view of a dual interface.
ComPtr<ITypeInfo> tableView(ITypeLib& library, REFGUID guid) {
  // For a dual interface the library hands out the dispatch view, which also lists inherited
  // functions. The table view lists just the interface's own, which is what the slot comparison
  // needs.
  ComPtr<ITypeInfo> dispatchView;
  EXPECT_EQ(library.GetTypeInfoOfGuid(guid, &dispatchView), S_OK);
  HREFTYPE reference = 0;
  ComPtr<ITypeInfo> view;
  // Index -1 stands for the function-table view of a dual interface.
  if (dispatchView &&
      SUCCEEDED(dispatchView->GetRefTypeOfImplType(static_cast<UINT>(-1), &reference))) {
    EXPECT_EQ(dispatchView->GetRefTypeInfo(reference, &view), S_OK);
  }
  // Null when the interface has no such view, so callers assert the pointer before they use it.
  return view;
}

GUID guidOf(const wchar_t* text) {
  GUID guid{};
  EXPECT_EQ(CLSIDFromString(text, &guid), S_OK);
  return guid;
}

TEST(ServerInterfaces, ConverterStaysAsItWasAndConverter2ExtendsIt) {
  Apartment apartment;
  ComPtr<ITypeLib> library;
  // REGKIND_NONE loads the library without registering it, so the test leaves the machine's
  // registry as it was.
  ASSERT_EQ(LoadTypeLibEx(serverDllPath().c_str(), REGKIND_NONE, &library), S_OK);

  // The identifiers that clients and registrations hold.
  EXPECT_TRUE(IsEqualGUID(IID__Converter, guidOf(L"{F69AF16A-58C3-41F3-A5B4-9CE2CF0B49C1}")));
  // The expected identifiers are written out as text, so a change to the constants themselves is
  // noticed.
  EXPECT_TRUE(IsEqualGUID(IID__Converter2, guidOf(L"{C3BA733F-905E-4C11-AADA-18EFA95E5A29}")));
  EXPECT_TRUE(IsEqualGUID(CLSID_Converter, guidOf(L"{DB7557CD-D7F1-4B08-A31C-3F4CBBF012C4}")));

  // IUnknown's three functions and IDispatch's four come first.
  const std::vector<Function> converter = {
      {L"Init", 0x60030000, 7},
      {L"GenProcCodeForVBClass", 0x60030001, 8},
      {L"GenCodeForVBModule", 0x60030002, 9},
      {L"GenProcCodeForVBModule", 0x60030003, 10},
      {L"GenCodeForVBScript", 0x60030004, 11},
      {L"GenProcCodeForVBScript", 0x60030005, 12},
      {L"GenVBClass", 0x60030006, 13},
      {L"GenVBClassHeader", 0x60030007, 14},
  };
  // Identifiers and slots rise together, from 0x60030000 at slot 7 to 0x60030007 at slot 14.
  // Inserting or reordering a function would shift both and break clients already bound to them.
  const ComPtr<ITypeInfo> first = tableView(*library.Get(), IID__Converter);
  ASSERT_TRUE(first);
  EXPECT_EQ(functionsOf(*first.Get()), converter);

  // _Converter2 adds its one function after all of _Converter's.
  const ComPtr<ITypeInfo> second = tableView(*library.Get(), IID__Converter2);
  ASSERT_TRUE(second);
  // The slot continues the inherited table: 3 of IUnknown, 4 of IDispatch and 8 of _Converter fill
  // slots 0 to 14, so the new function has 15. Its identifier likewise follows 0x60030007.
  EXPECT_EQ(functionsOf(*second.Get()),
            (std::vector<Function>{{L"DescribePackage", 0x60030008, 15}}));
  HREFTYPE baseReference = 0;
  // In a table view, implemented type 0 is the interface it derives from.
  ASSERT_EQ(second->GetRefTypeOfImplType(0, &baseReference), S_OK);
  ComPtr<ITypeInfo> base;
  ASSERT_EQ(second->GetRefTypeInfo(baseReference, &base), S_OK);
  TYPEATTR* baseAttributes = nullptr;
  ASSERT_EQ(base->GetTypeAttr(&baseAttributes), S_OK);
  EXPECT_TRUE(IsEqualGUID(baseAttributes->guid, IID__Converter));
  base->ReleaseTypeAttr(baseAttributes);

  // The class: _Converter2 by default, and _Converter.
  ComPtr<ITypeInfo> coclass;
  ASSERT_EQ(library->GetTypeInfoOfGuid(CLSID_Converter, &coclass), S_OK);
  // Names are collected together with their flags and in the library's order, so the final
  // comparison checks which interface comes first as well as which is the default.
  std::vector<std::pair<std::wstring, INT>> implemented;
  for (UINT index = 0; index < 2; ++index) {
    HREFTYPE reference = 0;
    ComPtr<ITypeInfo> implementedInfo;
    INT flags = 0;
    ASSERT_EQ(coclass->GetRefTypeOfImplType(index, &reference), S_OK);
    ASSERT_EQ(coclass->GetRefTypeInfo(reference, &implementedInfo), S_OK);
    ASSERT_EQ(coclass->GetImplTypeFlags(index, &flags), S_OK);
    Bstr name;
    ASSERT_EQ(
        implementedInfo->GetDocumentation(MEMBERID_NIL, name.address(), nullptr, nullptr, nullptr),
        S_OK);
    implemented.emplace_back(name.text(), flags);
  }
  // A flag value of 0 means that _Converter is neither the default nor an event source, nor
  // restricted.
  EXPECT_EQ(implemented, (std::vector<std::pair<std::wstring, INT>>{
                             {L"_Converter2", IMPLTYPEFLAG_FDEFAULT}, {L"_Converter", 0}}));
}

class DescribePackageTest : public ServerTest {
 protected:
  void SetUp() override {
    // A fatal failure in the base SetUp only returns from that function. Without this macro the
    // lines below would go on and query a converter that may not exist.
    ASSERT_NO_FATAL_FAILURE(ServerTest::SetUp());
    ASSERT_EQ(converter_.As(&converter2_), S_OK);
    ASSERT_EQ(converter_.As(&dispatch_), S_OK);
  }

  // The describe file that the core writes from the same describe file.
  static std::string expected(const std::wstring& fixture, const std::u16string& package) {
    // The core is called directly, without COM, so a difference from the server's text must come
    // from the COM side and not from an outdated expected file.
    Converter core;
    core.Init(DescribeFileDatabase::load({fixturePath(fixture)}));
    const GenerationResult result = core.DescribePackage(package);
    core.Init(nullptr);
    // EXPECT, since this function returns a value; a failure is recorded and the test goes on with
    // whatever text there is.
    EXPECT_TRUE(result.succeeded());
    return codewiz::test::utf8(result.text);
  }

  ComPtr<_Converter2> converter2_;
  ComPtr<IDispatch> dispatch_;
};

TEST_F(DescribePackageTest, GivesTheDescribeFileThroughEitherWayOfCalling) {
  const std::string text = expected(L"worked.json", u"PKG");
  // Guards the comparison below: two texts that are equally empty would match without proving
  // anything.
  ASSERT_NE(text.find("\"LOG_TEXT\""), std::string::npos) << text;

  Bstr package(L"PKG");
  Bstr result;
  ASSERT_EQ(converter2_->DescribePackage(package.address(), result.address()), S_OK);
  EXPECT_EQ(utf8(result.get()), text);
  EXPECT_EQ(package.text(), L"PKG");

  // As a script calls it, its variable passed by reference.
  Variant variable = Variant::text(L"PKG");
  const DISPID id = memberId(*dispatch_.Get(), L"describepackage");
  // The same number that the type library gives for DescribePackage, so a client may take it from
  // either source.
  EXPECT_EQ(id, 0x60030008);
  // Both flags are set because a script engine that uses the result cannot tell a method from a
  // property.
  InvokeResult outcome = invoke(*dispatch_.Get(), id, {Variant::byRef(variable)},
                                DISPATCH_METHOD | DISPATCH_PROPERTYGET);
  ASSERT_EQ(outcome.status, S_OK);
  ASSERT_EQ(outcome.result.type(), VT_BSTR);
  EXPECT_EQ(utf8(stringOf(outcome.result)), text);
  EXPECT_TRUE(messageBoxes_.shown().empty());
}

TEST_F(DescribePackageTest, FailsAsTheGenerationOperationsDo) {
  Bstr package(L"LOG_TEXT");
  Bstr result;
  EXPECT_EQ(converter2_->DescribePackage(package.address(), result.address()), kNoObject);
  // The caller's string stays null on failure, so there is nothing for it to free.
  EXPECT_EQ(result.get(), nullptr);
  const ErrorInfo info = takeErrorInfo();
  ASSERT_TRUE(info.present);
  // The error names the interface that declares the function: _Converter2 here, where the seven
  // operations report _Converter.
  EXPECT_TRUE(IsEqualGUID(info.guid, IID__Converter2));
  EXPECT_EQ(info.source, L"Tessimcodewiz.Converter");
  EXPECT_EQ(utf8(info.description),
            "The package \"LOG_TEXT\" could not be described: the package \"LOG_TEXT\" has no "
            "list of subprograms");
  // The list is compared before the late-bound call below, so it should hold just the one box of
  // the first call.
  EXPECT_EQ(messageBoxes_.texts(), std::vector<std::wstring>{L"LOG_TEXT is not a package name"});

  // Late-bound, the same failure arrives wrapped: Invoke returns DISP_E_EXCEPTION and the real
  // status moves to scode.
  InvokeResult outcome = invoke(*dispatch_.Get(), 0x60030008, {Variant::text(L"LOG_TEXT")});
  EXPECT_EQ(outcome.status, DISP_E_EXCEPTION);
  EXPECT_EQ(outcome.exception->scode, kNoObject);

  // Both missing pointers, the name's and the result's, are refused with E_POINTER and not treated
  // as an empty name.
  EXPECT_EQ(converter2_->DescribePackage(nullptr, result.address()), E_POINTER);
  EXPECT_EQ(converter2_->DescribePackage(package.address(), nullptr), E_POINTER);
}

}  // namespace
}  // namespace codewiz::server::test
