#include "ServerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "TestSupport.h"

namespace codewiz::server::test {

const std::vector<Operation>& operations() {
  static const std::vector<Operation> table = {
      {L"GenProcCodeForVBClass", dispid::kGenProcCodeForVBClass, true,
       [](_Converter& c, BSTR* p, BSTR* n, BSTR* r) { return c.GenProcCodeForVBClass(p, n, r); }},
      {L"GenCodeForVBModule", dispid::kGenCodeForVBModule, false,
       [](_Converter& c, BSTR* p, BSTR*, BSTR* r) { return c.GenCodeForVBModule(p, r); }},
      {L"GenProcCodeForVBModule", dispid::kGenProcCodeForVBModule, true,
       [](_Converter& c, BSTR* p, BSTR* n, BSTR* r) { return c.GenProcCodeForVBModule(p, n, r); }},
      {L"GenCodeForVBScript", dispid::kGenCodeForVBScript, false,
       [](_Converter& c, BSTR* p, BSTR*, BSTR* r) { return c.GenCodeForVBScript(p, r); }},
      {L"GenProcCodeForVBScript", dispid::kGenProcCodeForVBScript, true,
       [](_Converter& c, BSTR* p, BSTR* n, BSTR* r) { return c.GenProcCodeForVBScript(p, n, r); }},
      {L"GenVBClass", dispid::kGenVBClass, false,
       [](_Converter& c, BSTR* p, BSTR*, BSTR* r) { return c.GenVBClass(p, r); }},
      {L"GenVBClassHeader", dispid::kGenVBClassHeader, false,
       [](_Converter& c, BSTR* p, BSTR*, BSTR* r) { return c.GenVBClassHeader(p, r); }},
  };
  return table;
}

// An unknown name fails the test but does not stop it, and the first entry is returned because a
// reference must refer to something.
const Operation& operation(std::wstring_view name) {
  for (const Operation& candidate : operations()) {
    if (candidate.name == name)
      return candidate;
  }
  ADD_FAILURE() << "no operation " << utf8(name);
  return operations().front();
}

namespace {

using codewiz::test::classScaffolding;
using codewiz::test::crlfLines;

// Each wrapper follows one empty line.
std::vector<std::string> wrapper(std::vector<std::string> lines) {
  lines.insert(lines.begin(), "");
  return lines;
}

std::vector<std::string> logText(const std::string& header) {
  return wrapper(codewiz::test::logTextWrapper(header));
}

std::vector<std::string> trimText(const std::string& header) {
  return wrapper(codewiz::test::trimTextWrapper(header));
}

// Concatenates in the order given, which is the order in which the generated text must hold the
// subprograms.
std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> lines;
  for (const auto& part : parts)
    lines.insert(lines.end(), part.begin(), part.end());
  return lines;
}

}  // namespace

// Builds the expected text by picking header lines and assembling the wrappers under them.
// Whole-package operations expect LOG_TEXT and then TRIM_TEXT, while the GenProc operations expect
// TRIM_TEXT alone. Class headers take no database parameter, module headers add a typed one, and
// script headers drop the types.
std::string workedText(const Operation& operation) {
  const std::string classLog = "Public Sub LOG_TEXT(MSG As String)";
  const std::string classTrim = "Public Function TRIM_TEXT(MSG As String) As String";
  const std::string moduleLog =
      "Public Sub LOG_TEXT(MSG As String, ByRef KivDatabase as KivDatabase)";
  const std::string moduleTrim =
      "Public Function TRIM_TEXT(MSG As String, ByRef KivDatabase as KivDatabase)";
  const std::string scriptLog = "Public Sub LOG_TEXT(MSG, ByRef KivDatabase)";
  const std::string scriptTrim = "Public Function TRIM_TEXT(MSG, ByRef KivDatabase)";
  const std::wstring_view name = operation.name;
  if (name == L"GenProcCodeForVBClass")
    return crlfLines(trimText(classTrim));
  if (name == L"GenCodeForVBModule")
    return crlfLines(joined({logText(moduleLog), trimText(moduleTrim)}));
  if (name == L"GenProcCodeForVBModule")
    return crlfLines(trimText(moduleTrim));
  if (name == L"GenCodeForVBScript")
    return crlfLines(joined({logText(scriptLog), trimText(scriptTrim)}));
  if (name == L"GenProcCodeForVBScript")
    return crlfLines(trimText(scriptTrim));
  if (name == L"GenVBClass")
    return crlfLines(joined({classScaffolding("PKG"), logText(classLog), trimText(classTrim)}));
  // Reached for GenVBClassHeader, whose text is the class scaffolding without any wrapper. A new
  // operation needs its own branch above, or it would be compared with this text.
  return crlfLines(classScaffolding("PKG"));
}

std::wstring stringOf(const Variant& value) {
  if (value.type() != VT_BSTR)
    return L"<not a string: VARTYPE " + std::to_wstring(value.type()) + L">";
  return std::wstring(com::view(V_BSTR(value.get())));
}

InvokeResult invoke(IDispatch& object, DISPID id, std::vector<Variant> arguments, WORD flags,
                    std::vector<DISPID> namedIds) {
  // Shallow copies, last first: the values stay owned by `arguments`.
  std::vector<VARIANT> lastFirst;
  for (auto argument = arguments.rbegin(); argument != arguments.rend(); ++argument)
    lastFirst.push_back(*argument->get());
  DISPPARAMS parameters{lastFirst.data(), namedIds.empty() ? nullptr : namedIds.data(),
                        static_cast<UINT>(lastFirst.size()), static_cast<UINT>(namedIds.size())};
  InvokeResult outcome;
  outcome.status =
      object.Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters, outcome.result.get(),
                    outcome.exception.get(), &outcome.argumentError);
  return outcome;
}

DISPID memberId(IDispatch& object, std::wstring_view name) {
  // GetIDsOfNames takes pointers to non-const characters and needs a terminating null, neither of
  // which a string_view offers.
  std::wstring copy(name);
  LPOLESTR names[] = {copy.data()};
  DISPID id = DISPID_UNKNOWN;
  if (FAILED(object.GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id)))
    return DISPID_UNKNOWN;
  return id;
}

Variant callByName(IDispatch& object, std::wstring_view name, std::vector<Variant> arguments) {
  const DISPID id = memberId(object, name);
  EXPECT_NE(id, DISPID_UNKNOWN) << "no member " << utf8(name);
  InvokeResult outcome =
      invoke(object, id, std::move(arguments), DISPATCH_METHOD | DISPATCH_PROPERTYGET);
  EXPECT_EQ(outcome.status, S_OK) << utf8(name)
                                  << " failed: " << utf8(outcome.exception->bstrDescription);
  return std::move(outcome.result);
}

// The calling thread must already be in an apartment. Any failure is recorded as non-fatal and
// gives a null pointer, so callers check the result before using it, as ServerTest::SetUp does.
ComPtr<_Converter> createConverter(const wchar_t* progId) {
  CLSID clsid{};
  const HRESULT found = CLSIDFromProgID(progId, &clsid);
  EXPECT_EQ(found, S_OK) << "ProgID " << utf8(progId) << " is not registered";
  ComPtr<_Converter> converter;
  if (SUCCEEDED(found)) {
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&converter)),
              S_OK);
  }
  return converter;
}

namespace {

// Puts the path on drive Z:, where Wine shows the Unix root by default, and flips the slashes:
// /a/b.json becomes Z:\a\b.json.
std::wstring windowsPath(std::string_view unixPath) {
  std::wstring path = L"Z:";
  for (char c : unixPath)
    path += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
  return path;
}

}  // namespace

std::wstring fixturePath(std::wstring_view fileName) {
  return windowsPath(CODEWIZ_SERVER_FIXTURES_DIR) + L"\\" + std::wstring(fileName);
}

std::wstring serverDllPath() {
  return windowsPath(CODEWIZ_SERVER_DLL);
}

namespace {

std::int32_t asInteger(const Variant& value) {
  Variant number;
  if (FAILED(VariantChangeType(number.get(), const_cast<VARIANT*>(value.get()), 0, VT_I4))) {
    ADD_FAILURE() << "not a number: VARTYPE " << value.type();
    return -1;
  }
  return V_I4(number.get());
}

}  // namespace

FakeDatabase::FakeDatabase(std::wstring_view fixtureFile) {
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(L"TessimFake.Database", &clsid), S_OK)
      << "TessimFake.Database is not registered";
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&database_)), S_OK);
  if (database_)
    callByName(*database_.Get(), L"Open", {Variant::text(fixturePath(fixtureFile))});
}

std::int32_t FakeDatabase::liveObjects() const {
  return asInteger(callByName(*database_.Get(), L"LiveObjects"));
}

std::int32_t FakeDatabase::invokeCount() const {
  return asInteger(callByName(*database_.Get(), L"InvokeCount"));
}

void FakeDatabase::resetCounts() const {
  callByName(*database_.Get(), L"ResetCounts");
}

// Release returns the count left after undoing the AddRef, which is the count before the call: 2
// goes to 3 and back, and 2 is returned. Other threads must not be using the object meanwhile.
ULONG referenceCount(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

std::string utf8(std::wstring_view text) {
  // WideCharToMultiByte treats a zero length as an error, so empty text is answered here.
  if (text.empty())
    return {};
  // The first call only measures. As the length is given explicitly, the size includes no
  // terminating null, and the second call fills the string exactly.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                      nullptr, nullptr);
  return bytes;
}

std::string utf8(BSTR text) {
  return utf8(com::view(text));
}

ErrorInfo takeErrorInfo() {
  ErrorInfo taken;
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, &info) != S_OK || !info)
    return taken;
  taken.present = true;
  info->GetGUID(&taken.guid);
  Bstr source;
  Bstr description;
  if (SUCCEEDED(info->GetSource(source.address())))
    taken.source = source.text();
  if (SUCCEEDED(info->GetDescription(description.address())))
    taken.description = description.text();
  return taken;
}

// The message box watch: one at a time, process-wide, since the import it
// replaces is.

namespace {

// The replacement is a plain function without a context pointer, so it cannot reach a watch object
// and records here instead. The lock lets a call arrive on a thread other than the test's.
std::mutex watchMutex;
std::vector<MessageBoxWatch::Shown> watched;

// Must keep the exact signature and calling convention of MessageBoxW, since callers reach it
// through that function's import slot. IDOK lets the caller go on as if the user had pressed OK.
int WINAPI recordMessageBox(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
  const std::lock_guard lock(watchMutex);
  watched.push_back({text != nullptr ? text : L"", caption != nullptr ? caption : L"", type,
                     GetCurrentThreadId()});
  return IDOK;
}

// The import address table slot through which `module` calls `function` of
// `dll`; nullptr when it imports no such function by name.
void** importSlot(HMODULE module, const char* dll, const char* function) {
  // A loaded module's handle is its base address, and the offsets in its headers are relative to
  // that address.
  auto* base = reinterpret_cast<BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (directory.VirtualAddress == 0)
    return nullptr;
  // The descriptor array carries no count; an entry whose Name is zero ends it.
  for (auto* descriptor =
           reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
       descriptor->Name != 0; ++descriptor) {
    // DLL names are compared without regard to case, as their spelling varies in import tables;
    // function names below are case-sensitive.
    if (lstrcmpiA(reinterpret_cast<const char*>(base + descriptor->Name), dll) != 0)
      continue;
    // Two parallel arrays describe the imports: the loader overwrites `addresses` with real
    // function pointers, while `names` keeps the lookup data. Advancing both together pairs each
    // name with its slot.
    const auto* names =
        reinterpret_cast<const IMAGE_THUNK_DATA*>(base + descriptor->OriginalFirstThunk);
    auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
      // An import by ordinal holds a number where the others hold the offset of a name, so
      // following it would read an unrelated address.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
        continue;
      const auto* byName =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
        return reinterpret_cast<void**>(&addresses->u1.Function);
    }
  }
  return nullptr;
}

// The import table may lie in a read-only page, where a plain write would fault. The page's former
// protection is saved, opened for the write and put back; the last argument is required even when
// its value is no longer of interest.
void writeSlot(void** slot, void* value) {
  DWORD protection = 0;
  VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &protection);
  *slot = value;
  VirtualProtect(slot, sizeof(void*), protection, &protection);
}

}  // namespace

// Each early return leaves slot_ null, so the destructor undoes just the steps that took place.
// The slot found belongs to the server module alone; calls to MessageBoxW from other modules are
// untouched.
MessageBoxWatch::MessageBoxWatch() {
  // Loaded once more for the watch's lifetime, so that the replaced import
  // stays in place whatever COM does with the DLL meanwhile.
  server_ = LoadLibraryW(serverDllPath().c_str());
  if (server_ == nullptr) {
    ADD_FAILURE() << "Tessimcodewiz.dll does not load: " << GetLastError();
    return;
  }
  slot_ = importSlot(server_, "user32.dll", "MessageBoxW");
  if (slot_ == nullptr) {
    ADD_FAILURE() << "Tessimcodewiz.dll imports no MessageBoxW";
    return;
  }
  {
    // Records of an earlier watch are dropped before the replacement goes in, so none of the new
    // watch's own can be lost.
    const std::lock_guard lock(watchMutex);
    watched.clear();
  }
  // Saved before the overwrite, because the slot is where the real address is taken from.
  original_ = *slot_;
  writeSlot(slot_, reinterpret_cast<void*>(&recordMessageBox));
}

// The import is restored before the module reference is given up, since FreeLibrary may unmap the
// memory that holds the slot.
MessageBoxWatch::~MessageBoxWatch() {
  if (slot_ != nullptr)
    writeSlot(slot_, original_);
  if (server_ != nullptr)
    FreeLibrary(server_);
}

std::vector<MessageBoxWatch::Shown> MessageBoxWatch::shown() const {
  const std::lock_guard lock(watchMutex);
  return watched;
}

// Goes through shown(), which takes the lock and returns a copy. Locking here as well would
// deadlock, as std::mutex is not recursive.
std::vector<std::wstring> MessageBoxWatch::texts() const {
  std::vector<std::wstring> texts;
  for (const Shown& box : shown())
    texts.push_back(box.text);
  return texts;
}

Generated generate(_Converter& converter, const Operation& operation, std::wstring_view pkgName,
                   std::wstring_view procedureName) {
  Bstr package(pkgName);
  Bstr procedure(procedureName);
  Bstr result;
  Generated generated;
  generated.status =
      operation.call(converter, package.address(), procedure.address(), result.address());
  generated.hasText = result.get() != nullptr;
  generated.text = utf8(result.get());
  generated.pkgName = package.text();
  generated.procedureName = procedure.text();
  return generated;
}

// The order matters: the apartment must be up before any object is created, and the converter and
// database must exist before Init joins them. A fatal assertion ends the setup at that step,
// leaving the later members empty.
void ServerTest::SetUp() {
  ASSERT_EQ(apartment_.status(), S_OK);
  converter_ = createConverter();
  ASSERT_TRUE(converter_);
  database_.emplace(L"worked.json");
  ASSERT_TRUE(database_->get());
  init(database_->get());
}

// Runs even when SetUp stopped early, hence the check for a converter.
void ServerTest::TearDown() {
  // The thread's context lets the database go before the apartment ends.
  if (converter_)
    init(nullptr);
}

}  // namespace codewiz::server::test
