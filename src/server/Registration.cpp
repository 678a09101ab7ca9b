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
#include "server/ServerModule.h"

using namespace codewiz::server;
using codewiz::com::ComPtr;
using codewiz::com::kSysKind;
using codewiz::com::RegistryKey;

namespace {

constexpr wchar_t kDescription[] = L"Tessim Code Wizard";

std::wstring guidText(REFGUID guid) {
  wchar_t text[40];
  return StringFromGUID2(guid, text, 40) > 0 ? std::wstring(text) : std::wstring();
}

struct RegistryValue {
  std::wstring key;
  const wchar_t* name;  // nullptr for the key's default value
  std::wstring data;
};

std::wstring classKey() {
  return L"CLSID\\" + guidText(CLSID_Converter);
}

std::vector<RegistryValue> classValues(const std::wstring& serverFile) {
  const std::wstring clsid = guidText(CLSID_Converter);
  const std::wstring versioned = kVersionedProgId;
  const std::wstring independent = kProgId;
  return {
      {classKey(), nullptr, kDescription},
      {classKey() + L"\\InprocServer32", nullptr, serverFile},
      {classKey() + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
      {classKey() + L"\\ProgID", nullptr, versioned},
      {classKey() + L"\\VersionIndependentProgID", nullptr, independent},
      {classKey() + L"\\TypeLib", nullptr, guidText(LIBID_Tessimcodewiz)},
      {classKey() + L"\\Version", nullptr, L"1.0"},
      {versioned, nullptr, kDescription},
      {versioned + L"\\CLSID", nullptr, clsid},
      {independent, nullptr, kDescription},
      {independent + L"\\CLSID", nullptr, clsid},
      {independent + L"\\CurVer", nullptr, versioned},
  };
}

// The keys that belong to the server alone, each removed with all below it.
std::vector<std::wstring> ownedKeys() {
  return {classKey(), kVersionedProgId, kProgId};
}

const wchar_t* classesRootPath() {
  return L"Software\\Classes";
}
HKEY classesHive(bool perUser) {
  return perUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

HRESULT writeValue(HKEY classes, const RegistryValue& value) {
  RegistryKey key;
  const LSTATUS status = key.create(classes, value.key.c_str(), KEY_SET_VALUE);
  if (status != ERROR_SUCCESS)
    return HRESULT_FROM_WIN32(status);
  return HRESULT_FROM_WIN32(key.setString(value.name, value.data));
}

// The per-user forms of the type library calls, which the import library
// does not declare.
using RegisterForUser = HRESULT(WINAPI*)(ITypeLib*, OLECHAR*, OLECHAR*);
using UnregisterForUser = HRESULT(WINAPI*)(REFGUID, WORD, WORD, LCID, SYSKIND);

template <typename Function>
Function automationFunction(const char* name) {
  HMODULE automation = GetModuleHandleW(L"oleaut32.dll");
  if (automation == nullptr)
    return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(automation, name)));
}

HRESULT unregisterTypeLibrary(bool perUser) {
  if (!perUser)
    return UnRegisterTypeLib(LIBID_Tessimcodewiz, 1, 0, LOCALE_NEUTRAL, kSysKind);
  const auto unregister = automationFunction<UnregisterForUser>("UnRegisterTypeLibForUser");
  if (unregister == nullptr)
    return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
  return unregister(LIBID_Tessimcodewiz, 1, 0, LOCALE_NEUTRAL, kSysKind);
}

HRESULT unregisterServer(bool perUser) {
  RegistryKey classes;
  if (classes.open(classesHive(perUser), classesRootPath(), KEY_ALL_ACCESS) == ERROR_SUCCESS) {
    for (const std::wstring& key : ownedKeys())
      RegDeleteTreeW(classes.get(), key.c_str());
  }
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
  HRESULT status = LoadTypeLibEx(serverFile.c_str(), REGKIND_NONE, &library);
  if (FAILED(status))
    return status;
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
  for (const RegistryValue& value : classValues(serverFile)) {
    if (SUCCEEDED(status))
      status = writeValue(classes.get(), value);
  }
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
  const bool perUser = commandLine != nullptr && lstrcmpiW(commandLine, L"user") == 0;
  if (commandLine != nullptr && *commandLine != L'\0' && !perUser)
    return E_INVALIDARG;
  return install ? registerServer(perUser) : unregisterServer(perUser);
}
