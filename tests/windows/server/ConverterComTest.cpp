// The converter created through COM and called through its function table:
// creation by ProgID, the texts of the seven operations, and how failures
// reach the caller.
#include <gtest/gtest.h>

#include "ServerTestSupport.h"
#include "TestSupport.h"

namespace codewiz::server::test {
namespace {

using codewiz::test::classScaffolding;
using codewiz::test::crlfLines;

// Apartment is declared ahead of the loop, so it is destroyed after the interface pointers in the
// loop body; a pointer released after COM has been shut down on the thread would be used too late.
TEST(ServerCreation, ByEitherProgIdAsADualInterfaceWithErrorInfo) {
  Apartment apartment;
  for (const wchar_t* progId : {L"Tessimcodewiz.Converter", L"Tessimcodewiz.Converter.1"}) {
    SCOPED_TRACE(utf8(progId));
    // Both the ProgID without a version and the one ending in ".1" have to lead to the same class.
    // Without a class identifier the rest has nothing to create, hence ASSERT.
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_Converter));
    ComPtr<_Converter> converter = createConverter(progId);
    ASSERT_TRUE(converter);

    ComPtr<IDispatch> dispatch;
    EXPECT_EQ(converter.As(&dispatch), S_OK);
    ComPtr<ISupportErrorInfo> errorInfo;
    // ASSERT, unlike the query before it, because errorInfo is dereferenced on the next line.
    ASSERT_EQ(converter.As(&errorInfo), S_OK);
    EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID__Converter), S_OK);
    EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID__Converter2), S_OK);
    ComPtr<_Converter2> extended;
    EXPECT_EQ(converter.As(&extended), S_OK);
    // A query for an interface outside the converter's set must be refused with exactly
    // E_NOINTERFACE.
    ComPtr<IPersist> notImplemented;
    EXPECT_EQ(converter.As(&notImplemented), E_NOINTERFACE);

    // The late-bound side describes itself with the embedded type library.
    UINT count = 0;
    // IDispatch allows only 0 or 1 here, and 1 is the promise that GetTypeInfo(0) succeeds.
    EXPECT_EQ(converter->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    ComPtr<ITypeInfo> typeInfo;
    ASSERT_EQ(converter->GetTypeInfo(0, LOCALE_USER_DEFAULT, &typeInfo), S_OK);
    Bstr name;
    ASSERT_EQ(typeInfo->GetDocumentation(MEMBERID_NIL, name.address(), nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(utf8(name.get()), "_Converter2");  // the default interface
    ComPtr<ITypeLib> library;
    UINT index = 0;
    ASSERT_EQ(typeInfo->GetContainingTypeLib(&library, &index), S_OK);
    // The attributes belong to the library and go back through ReleaseTLibAttr on the same
    // library. The checks in between are EXPECT because a failing ASSERT would return before the
    // release.
    TLIBATTR* attributes = nullptr;
    ASSERT_EQ(library->GetLibAttr(&attributes), S_OK);
    EXPECT_TRUE(IsEqualGUID(attributes->guid, LIBID_Tessimcodewiz));
    // The expected kind follows the pointer size of the test process: 8 bytes give SYS_WIN64, 4
    // bytes SYS_WIN32.
    EXPECT_EQ(attributes->syskind, sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32);
    library->ReleaseTLibAttr(attributes);
    // With a count of 1, index 0 is the only valid one, so 1 is the first that must be refused.
    ComPtr<ITypeInfo> none;
    EXPECT_EQ(converter->GetTypeInfo(1, LOCALE_USER_DEFAULT, &none), DISP_E_BADINDEX);
  }
}

TEST_F(ServerTest, EveryOperationWritesItsTextByteForByte) {
  for (const Operation& op : operations()) {
    SCOPED_TRACE(utf8(op.name));
    const Generated generated = generate(op, L"PKG", L"trim_text");
    EXPECT_EQ(generated.status, S_OK);
    // The whole text is compared, so a changed line end or a missing last line fails as well.
    EXPECT_EQ(generated.text, workedText(op));
    EXPECT_EQ(generated.pkgName, L"PKG");
    // Only the subprogram's name comes back upper-cased, into the caller's
    // variable.
    EXPECT_EQ(generated.procedureName, op.takesProcedureName ? L"TRIM_TEXT" : L"trim_text");
  }
  // Checked once after the loop: no operation may have shown a message box on its way to success.
  EXPECT_TRUE(messageBoxes_.shown().empty());
}

TEST_F(ServerTest, PackageNameIsUsedAsGiven) {
  const Generated generated = generate(operation(L"GenVBClass"), L"pkg");
  ASSERT_EQ(generated.status, S_OK);
  // The lower-case name still finds the package, since the text contains LOG_TEXT. It stays "pkg"
  // in the caller's variable, in the class's name and in the call written for the subprogram.
  EXPECT_EQ(generated.pkgName, L"pkg");
  EXPECT_NE(generated.text.find("Attribute VB_Name = \"pkg\"\r\n"), std::string::npos);
  EXPECT_NE(generated.text.find("(\"Begin pkg.LOG_TEXT(:MSG); end;\")"), std::string::npos);
}

TEST_F(ServerTest, EmptyResultsAreEmptyStrings) {
  // A subprogram that the package does not have, and a package without
  // subprograms: success and an empty string, not a missing one.
  const Generated unmatched = generate(operation(L"GenProcCodeForVBModule"), L"PKG", L"no_such");
  EXPECT_EQ(unmatched.status, S_OK);
  // An empty BSTR and a null one both read as no characters, so hasText is checked apart from the
  // text itself.
  EXPECT_TRUE(unmatched.hasText);
  EXPECT_EQ(unmatched.text, "");
  // The name is upper-cased even when no subprogram matches it.
  EXPECT_EQ(unmatched.procedureName, L"NO_SUCH");

  const Generated empty = generate(operation(L"GenCodeForVBScript"), L"EMPTY_PKG");
  EXPECT_EQ(empty.status, S_OK);
  EXPECT_TRUE(empty.hasText);
  EXPECT_EQ(empty.text, "");
  // A class is never quite empty: without subprograms its scaffolding remains, so here the
  // expected text is not "".
  EXPECT_EQ(generate(operation(L"GenVBClass"), L"EMPTY_PKG").text,
            crlfLines(classScaffolding("EMPTY_PKG")));
}

TEST_F(ServerTest, FailureReturnsItsStatusAndErrorInfo) {
  struct Case {
    const wchar_t* operation;
    const wchar_t* pkgName;
    HRESULT status;
    // The fragment includes the quotation marks around the name, so an empty package name is
    // expected as two marks with nothing between them.
    const char* named;  // in the description
  };
  const Case cases[] = {
      {L"GenCodeForVBModule", L"LOG_TEXT", kNoObject, "\"LOG_TEXT\""},  // not a package
      {L"GenVBClass", L"NO_SUCH_PKG", kNoObject, "\"NO_SUCH_PKG\""},    // not described
      {L"GenProcCodeForVBScript", L"LOG_TEXT", kNoObject, "\"LOG_TEXT\""},
      {L"GenProcCodeForVBClass", L"", kNoObject, "\"\""},                  // nothing loaded
      {L"GenCodeForVBScript", L"BROKEN", kSubscriptOutOfRange, "\"P1\""},  // emission fails
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.operation) + " " + utf8(c.pkgName));
    const Operation& op = operation(c.operation);
    // Every case passes "log_text", but only an operation that takes a procedure name is expected
    // to hand it back as LOG_TEXT.
    const Generated generated = generate(op, c.pkgName, L"log_text");
    EXPECT_EQ(generated.status, c.status);
    EXPECT_FALSE(generated.hasText);
    EXPECT_EQ(generated.pkgName, c.pkgName);
    if (op.takesProcedureName) {
      EXPECT_EQ(generated.procedureName, L"LOG_TEXT");  // whatever the outcome
    }
    // COM keeps one error object for the thread, so it is taken before another call can replace
    // it.
    const ErrorInfo info = takeErrorInfo();
    ASSERT_TRUE(info.present);
    EXPECT_TRUE(IsEqualGUID(info.guid, IID__Converter));
    EXPECT_EQ(info.source, L"Tessimcodewiz.Converter");
    EXPECT_NE(utf8(info.description).find(c.named), std::string::npos) << utf8(info.description);
  }
  // The scaffolding alone needs no package.
  const Generated header = generate(operation(L"GenVBClassHeader"), L"LOG_TEXT");
  // LOG_TEXT made GenCodeForVBModule fail in the first case above; GenVBClassHeader accepts the
  // same name.
  EXPECT_EQ(header.status, S_OK);
  EXPECT_EQ(header.text, crlfLines(classScaffolding("LOG_TEXT")));
}

TEST_F(ServerTest, MissingPointersAreRefused) {
  Bstr package(L"PKG");
  Bstr procedure(L"x");
  // Starts as null and is compared after all the refused calls, which shows that none of them left
  // a string behind.
  BSTR result = nullptr;
  // This is a missing pointer to the variable. A pointer to a variable that holds Nothing is a
  // valid argument and clears the database.
  EXPECT_EQ(converter_->Init(nullptr), E_POINTER);
  EXPECT_EQ(converter_->GenCodeForVBScript(package.address(), nullptr), E_POINTER);
  EXPECT_EQ(converter_->GenCodeForVBScript(nullptr, &result), E_POINTER);
  EXPECT_EQ(converter_->GenProcCodeForVBScript(package.address(), nullptr, &result), E_POINTER);
  EXPECT_EQ(result, nullptr);
  // None of these replaced the database.
  EXPECT_EQ(generate(operation(L"GenCodeForVBScript"), L"PKG").text,
            workedText(operation(L"GenCodeForVBScript")));
}

TEST_F(ServerTest, InitWithNothingLeavesTheThreadWithoutADatabase) {
  init(nullptr);
  EXPECT_EQ(generate(operation(L"GenCodeForVBScript"), L"PKG").status, kNoObject);
  // The full description is compared: the operation's own sentence first, then the reason, which
  // names Init as the cause.
  EXPECT_EQ(takeErrorInfo().description,
            L"The code for the package \"PKG\" could not be generated: Init was given Nothing: the "
            L"converter has no database object");
  EXPECT_EQ(generate(operation(L"GenVBClassHeader"), L"PKG").text,
            crlfLines(classScaffolding("PKG")));
  // Giving the database again is enough to recover; neither the cleared state nor the failed call
  // lasts beyond it.
  init(database_->get());
  EXPECT_EQ(generate(operation(L"GenCodeForVBScript"), L"PKG").status, S_OK);
}

TEST_F(ServerTest, InitOnOneConverterServesEveryConverterOfTheThread) {
  ComPtr<_Converter> second = createConverter(L"Tessimcodewiz.Converter.1");
  ASSERT_TRUE(second);
  // The test:: qualifier is needed because the fixture's own generate hides the free function of
  // that name. The second converter has never been given a database, so success here means that it
  // uses the one set through the fixture's converter.
  const Generated generated = test::generate(*second.Get(), operation(L"GenVBClass"), L"PKG");
  EXPECT_EQ(generated.status, S_OK);
  EXPECT_EQ(generated.text, workedText(operation(L"GenVBClass")));
  // And Init on the second converter takes the database from the first.
  IDispatch* none = nullptr;
  ASSERT_EQ(second->Init(&none), S_OK);
  // This generate goes through the fixture's converter again, which has lost its database although
  // Init was called on the other object.
  EXPECT_EQ(generate(operation(L"GenVBClass"), L"PKG").status, kNoObject);
}

}  // namespace
}  // namespace codewiz::server::test
