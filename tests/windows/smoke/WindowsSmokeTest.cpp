// The core and a DLL built like the server, on Windows (under wine here).
#include <windows.h>
#include <gtest/gtest.h>
#include <oleauto.h>

#include <string>
#include <thread>
#include <vector>

#include "CodeWizSmoke.h"
#include "com/Module.h"
#include "com/Object.h"
#include "com/Owned.h"
#include "common/Text.h"
#include "wizard/Converter.h"

namespace {

// Runs the core linked into this program first, then a DLL that is loaded at run time. Both the
// direct call and the DLL export ask for the class header of PKG with no database handed over, and
// both must give this text and the message that PKG is not a package name. The DLL is loaded, used
// from two threads and unloaded twice in one process, and its embedded type library is then read
// through OLE Automation.
const char16_t* const kScaffolding =
    u"VERSION 1.0 CLASS\r\n"
    u"BEGIN\r\n"
    u"  MultiUse = -1\r\n"
    u"End\r\n"
    u"Attribute VB_Name = \"PKG\"\r\n"
    u"Attribute VB_GlobalNameSpace = False\r\n"
    u"Attribute VB_Creatable = True\r\n"
    u"Attribute VB_PredeclaredId = False\r\n"
    u"Attribute VB_Exposed = False\r\n"
    u"Attribute VB_Ext_KEY = \"Top_Level\" ,\"Yes\"\r\n"
    u"' local variable(s) to hold property value(s)\r\n"
    u"Private KivDatabase As KivDatabase 'local copy\r\n"
    u"Public Property Let database(ByVal vData As KivDatabase)\r\n"
    u"   set KivDatabase = vData\r\n"
    u"End Property\r\n";

using codewiz::com::Bstr;
using codewiz::com::ComPtr;

// The smoke DLL is built beside this program.
std::wstring smokeDllPath() {
  // The separator stays in the kept part. If the path has none, npos + 1 wraps to 0 and the bare
  // file name remains.
  const std::wstring path = codewiz::com::modulePath(nullptr);
  return path.substr(0, path.find_last_of(L"\\/") + 1) + L"codewiz_smoke.dll";
}

// ß has no single upper-case counterpart here and stays as it is, ǆ is one code point that becomes
// Ǆ, and 𐐨 takes two UTF-16 units, so mapping unit by unit would miss it.
TEST(CoreOnWindows, UpperCaseMapsEveryCodePointAlike) {
  EXPECT_EQ(codewiz::upperCase(u"log_text é ß ǆ ω 𐐨"), u"LOG_TEXT É ß Ǆ Ω 𐐀");
}

// An unknown package still counts as success: the scaffolding comes back and notAPackage carries
// the message. It is asserted before it is dereferenced.
TEST(CoreOnWindows, ClassHeaderWithoutADatabase) {
  codewiz::Converter converter;
  const codewiz::GenerationResult result = converter.GenVBClassHeader(u"PKG");
  EXPECT_TRUE(result.succeeded());
  EXPECT_EQ(result.text, kScaffolding);
  ASSERT_TRUE(result.notAPackage);
  EXPECT_EQ(result.notAPackage->message(), u"PKG is not a package name");
}

using ClassHeaderFunction = HRESULT(WINAPI*)(const wchar_t*, BSTR*, BSTR*);

// Loads the DLL, generates on this thread and on another one (whose
// thread-local context inside the DLL ends with it), and unloads the DLL.
void generateInTheDll() {
  // A DLL that is already loaded would keep its handle after FreeLibrary, and the last check here
  // would fail for the wrong reason.
  ASSERT_EQ(GetModuleHandleW(smokeDllPath().c_str()), nullptr) << "the DLL is loaded already";
  HMODULE dll = LoadLibraryW(smokeDllPath().c_str());
  ASSERT_NE(dll, nullptr) << "LoadLibrary failed: " << GetLastError();
  auto classHeader = reinterpret_cast<ClassHeaderFunction>(
      reinterpret_cast<void*>(GetProcAddress(dll, "CodeWizSmokeClassHeader")));
  ASSERT_NE(classHeader, nullptr);
  // On failure both strings stay empty, so the comparisons below report it.
  auto generate = [classHeader](std::u16string& text, std::u16string& message) {
    Bstr textBstr;
    Bstr messageBstr;
    if (classHeader(L"PKG", textBstr.address(), messageBstr.address()) != S_OK)
      return;
    text = textBstr.u16();
    message = messageBstr.u16();
  };
  std::u16string text, message, otherText, otherMessage;
  generate(text, message);
  // The join comes before FreeLibrary, so no thread still runs code of the DLL when it is
  // unmapped, and the strings are complete when compared.
  std::thread([&] { generate(otherText, otherMessage); }).join();
  EXPECT_EQ(text, kScaffolding);
  EXPECT_EQ(message, u"PKG is not a package name");
  EXPECT_EQ(otherText, kScaffolding);
  EXPECT_EQ(otherMessage, u"PKG is not a package name");
  // FreeLibrary succeeds while other references keep the DLL; gone, it has no handle.
  EXPECT_TRUE(FreeLibrary(dll));
  EXPECT_EQ(GetModuleHandleW(smokeDllPath().c_str()), nullptr) << "the DLL is still loaded";
}

TEST(SmokeDll, GeneratesOnAnyThreadAndUnloads) {
  generateInTheDll();
  // Loaded anew after the unload, as a server is after CoFreeUnusedLibraries.
  generateInTheDll();
}

TEST(SmokeDll, EmbedsTheTypeLibraryOfItsBitness) {
  ComPtr<ITypeLib> library;
  // REGKIND_NONE loads the library without writing to the registry.
  ASSERT_EQ(LoadTypeLibEx(smokeDllPath().c_str(), REGKIND_NONE, &library), S_OK);
  TLIBATTR* libraryAttributes = nullptr;
  ASSERT_EQ(library->GetLibAttr(&libraryAttributes), S_OK);
  // The checks up to the release are EXPECTs, so a mismatch does not skip ReleaseTLibAttr.
  EXPECT_TRUE(IsEqualGUID(libraryAttributes->guid, LIBID_CodeWizSmokeLib));
  EXPECT_EQ(libraryAttributes->syskind, sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32);
  EXPECT_EQ(libraryAttributes->wMajorVerNum, 1);
  library->ReleaseTLibAttr(libraryAttributes);

  ComPtr<ITypeInfo> interfaceInfo;
  ASSERT_EQ(library->GetTypeInfoOfGuid(IID_ICodeWizSmoke, &interfaceInfo), S_OK);
  Bstr name;
  ASSERT_EQ(
      interfaceInfo->GetDocumentation(MEMBERID_NIL, name.address(), nullptr, nullptr, nullptr),
      S_OK);
  EXPECT_EQ(name.u16(), u"ICodeWizSmoke");
  // GetIDsOfNames takes non-const strings, hence a writable array instead of a literal.
  OLECHAR memberName[] = L"ClassHeader";
  LPOLESTR names[] = {memberName};
  MEMBERID id = 0;
  EXPECT_EQ(interfaceInfo->GetIDsOfNames(names, 1, &id), S_OK);
  EXPECT_EQ(id, 1);

  ComPtr<ITypeInfo> classInfo;
  ASSERT_EQ(library->GetTypeInfoOfGuid(CLSID_CodeWizSmoke, &classInfo), S_OK);
  TYPEATTR* classAttributes = nullptr;
  ASSERT_EQ(classInfo->GetTypeAttr(&classAttributes), S_OK);
  EXPECT_EQ(classAttributes->typekind, TKIND_COCLASS);
  classInfo->ReleaseTypeAttr(classAttributes);
}

}  // namespace
