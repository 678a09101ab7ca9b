// Self-registration, per machine (DllRegisterServer) or per user (DllInstall
// with "user", as regsvr32 /n /i:user calls it). Exactly what is written here
// is removed again: the class, its two ProgIDs and the type library with the
// interface it describes.
// windows.h first: oleauto.h relies on its types.
#include <windows.h>

#include <oleauto.h>

#include <string>
#include <vector>

#include "Tessimcodewiz.h"
#include "com/Module.h"
#include "com/Owned.h"
#include "com/Registration.h"
#include "server/ServerModule.h"

using namespace codewiz::server;
using codewiz::com::ComPtr;
using codewiz::com::kSysKind;
using codewiz::com::RegistryKey;
using codewiz::com::RegistryValue;

namespace {

constexpr wchar_t kDescription[] = L"Tessim Code Wizard";

std::wstring guidText(REFGUID guid) {
  wchar_t text[40];
  // A GUID in braces takes 38 characters and a terminator, so 40 is enough; a return of 0 would
  // mean the buffer was too small.
  return StringFromGUID2(guid, text, 40) > 0 ? std::wstring(text) : std::wstring();
}

codewiz::com::InprocClass converterClass() {
  return {guidText(CLSID_Converter), kDescription, kProgId, kVersionedProgId};
}

// The class's values, and the type library that describes it.
std::vector<RegistryValue> classValues(const std::wstring& serverFile) {
  const codewiz::com::InprocClass converter = converterClass();
  std::vector<RegistryValue> values = converter.values(serverFile);
  values.push_back({converter.classKey() + L"\\TypeLib", nullptr, guidText(LIBID_Tessimcodewiz)});
  values.push_back({converter.classKey() + L"\\Version", nullptr, L"1.0"});
  return values;
}

const wchar_t* classesRootPath() {
  return L"Software\\Classes";
}
HKEY classesHive(bool perUser) {
  return perUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

// The per-user forms of the type library calls, which the import library
// does not declare.
using RegisterForUser = HRESULT(WINAPI*)(ITypeLib*, OLECHAR*, OLECHAR*);
using UnregisterForUser = HRESULT(WINAPI*)(REFGUID, WORD, WORD, LCID, SYSKIND);

template <typename Function>
Function automationFunction(const char* name) {
  // A lookup only, which takes no reference on the module. A null result from here or from
  // GetProcAddress reaches the callers as ERROR_PROC_NOT_FOUND.
  HMODULE automation = GetModuleHandleW(L"oleaut32.dll");
  if (automation == nullptr)
    return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(automation, name)));
}

HRESULT unregisterTypeLibrary(bool perUser) {
  // Library id, version 1.0, locale and system kind together select the entry to remove, so they
  // have to agree with the type library that was registered.
  if (!perUser)
    return UnRegisterTypeLib(LIBID_Tessimcodewiz, 1, 0, LOCALE_NEUTRAL, kSysKind);
  const auto unregister = automationFunction<UnregisterForUser>("UnRegisterTypeLibForUser");
  if (unregister == nullptr)
    return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
  return unregister(LIBID_Tessimcodewiz, 1, 0, LOCALE_NEUTRAL, kSysKind);
}

HRESULT unregisterServer(bool perUser) {
  RegistryKey classes;
  if (classes.open(classesHive(perUser), classesRootPath(), KEY_ALL_ACCESS) == ERROR_SUCCESS)
    codewiz::com::removeKeys(classes.get(), converterClass().ownKeys());
  const HRESULT status = unregisterTypeLibrary(perUser);
  // Unregistering what is not registered is no failure; wine's
  // UnRegisterTypeLib reports it as E_INVALIDARG.
  if (FAILED(status) && status != TYPE_E_REGISTRYACCESS && status != TYPE_E_CANTLOADLIBRARY &&
      status != TYPE_E_LIBNOTREGISTERED && status != E_INVALIDARG) {
    return status;
  }
  return S_OK;
}

HRESULT registerTypeLibrary(const std::wstring& serverFile, bool perUser) {
  ComPtr<ITypeLib> library;
  // REGKIND_NONE only loads. Other kinds can register the library as well, before perUser has been
  // looked at.
  HRESULT status = LoadTypeLibEx(serverFile.c_str(), REGKIND_NONE, &library);
  if (FAILED(status))
    return status;
  // The per-user call takes the path through a non-const pointer, hence the copy.
  std::wstring path = serverFile;
  if (!perUser)
    return RegisterTypeLib(library.Get(), path.data(), nullptr);
  const auto registerForUser = automationFunction<RegisterForUser>("RegisterTypeLibForUser");
  if (registerForUser == nullptr)
    return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
  return registerForUser(library.Get(), path.data(), nullptr);
}

HRESULT registerServer(bool perUser) {
  const std::wstring serverFile = serverPath();
  if (serverFile.empty())
    return HRESULT_FROM_WIN32(GetLastError());
  RegistryKey classes;
  const LSTATUS opened =
      classes.create(classesHive(perUser), classesRootPath(), KEY_CREATE_SUB_KEY | KEY_SET_VALUE);
  HRESULT status = HRESULT_FROM_WIN32(opened);
  if (SUCCEEDED(status))
    status = codewiz::com::writeValues(classes.get(), classValues(serverFile));
  if (SUCCEEDED(status))
    status = registerTypeLibrary(serverFile, perUser);
  // Half a registration is worse than none.
  if (FAILED(status))
    unregisterServer(perUser);
  return status;
}

}  // namespace

STDAPI DllRegisterServer() {
  return registerServer(false);
}

STDAPI DllUnregisterServer() {
  return unregisterServer(false);
}

// regsvr32 /n /i:user calls DllInstall(TRUE, L"user"); /u /n /i:user with FALSE.
STDAPI DllInstall(BOOL install, LPCWSTR commandLine) {
  // The comparison ignores case. A missing or empty command line means per machine; other text is
  // refused before the registry is touched.
  const bool perUser = commandLine != nullptr && lstrcmpiW(commandLine, L"user") == 0;
  if (commandLine != nullptr && *commandLine != L'\0' && !perUser)
    return E_INVALIDARG;
  return install ? registerServer(perUser) : unregisterServer(perUser);
}
