// Self-registration of Tessimcodewiz.dll through regsvr32 of the program's
// own bitness, per machine and per user: what it writes into the classes
// hive, and that unregistering takes exactly that away again. It changes
// the registry of the wine prefix it runs in: run it in one of its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "com/Owned.h"

namespace {

using codewiz::com::RegistryKey;

constexpr wchar_t kClassKey[] = L"CLSID\\{DB7557CD-D7F1-4B08-A31C-3F4CBBF012C4}";
constexpr wchar_t kClassId[] = L"{DB7557CD-D7F1-4B08-A31C-3F4CBBF012C4}";
constexpr wchar_t kLibraryKey[] = L"TypeLib\\{5165EF5A-D916-425E-8974-2A7E9A39AC8C}";
constexpr wchar_t kLibraryId[] = L"{5165EF5A-D916-425E-8974-2A7E9A39AC8C}";
constexpr wchar_t kInterfaceKey[] = L"Interface\\{F69AF16A-58C3-41F3-A5B4-9CE2CF0B49C1}";
constexpr wchar_t kInterface2Key[] = L"Interface\\{C3BA733F-905E-4C11-AADA-18EFA95E5A29}";
constexpr wchar_t kProgId[] = L"Tessimcodewiz.Converter";
constexpr wchar_t kVersionedProgId[] = L"Tessimcodewiz.Converter.1";
constexpr wchar_t kClasses[] = L"Software\\Classes";
#ifdef _WIN64
constexpr wchar_t kPlatform[] = L"win64";
constexpr REGSAM kOtherView = KEY_WOW64_32KEY;
constexpr bool kWow64View = false;
#else
constexpr wchar_t kPlatform[] = L"win32";
constexpr REGSAM kOtherView = KEY_WOW64_64KEY;
constexpr bool kWow64View = true;
#endif

// Every key the server may write, each with all below it.
const std::vector<std::wstring> kOwnedKeys = {kClassKey,   kProgId,       kVersionedProgId,
                                              kLibraryKey, kInterfaceKey, kInterface2Key};

std::string utf8(const std::wstring& text) {
  std::string bytes;
  for (wchar_t c : text)
    bytes += c < 0x80 ? static_cast<char>(c) : '?';
  return bytes;
}

std::wstring lower(std::wstring text) {
  CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

std::wstring serverDll() {
  std::wstring path = L"Z:";
  for (const char* c = CODEWIZ_SERVER_DLL; *c != '\0'; ++c)
    path += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
  return path;
}

bool underWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// regsvr32 of this program's bitness: a 32-bit program that starts the one
// in the system directory gets the 32-bit one.
DWORD regsvr32(const std::wstring& options) {
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  std::wstring commandLine = L"\"" + std::wstring(system) + L"\\regsvr32.exe\" /s " + options +
                             L" \"" + serverDll() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    ADD_FAILURE() << "regsvr32 does not start: " << GetLastError();
    return ~0u;
  }
  WaitForSingleObject(process.hProcess, 60000);
  DWORD exitCode = ~0u;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return exitCode;
}

// The key opened for reading; none when it is missing.
RegistryKey readKey(HKEY root, const std::wstring& path, REGSAM view = 0) {
  RegistryKey key;
  key.open(root, path.c_str(), KEY_READ | view);
  return key;
}

// A string value; nullopt when the key or the value is missing.
std::optional<std::wstring> stringValue(HKEY root, const std::wstring& path,
                                        const wchar_t* name = nullptr) {
  const RegistryKey key = readKey(root, path);
  if (!key)
    return std::nullopt;
  wchar_t data[1024];
  DWORD size = sizeof data;
  DWORD type = 0;
  if (RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ)
    return std::nullopt;
  return std::wstring(data, size / sizeof(wchar_t)).c_str();
}

bool keyExists(HKEY root, const std::wstring& path, REGSAM view = 0) {
  return static_cast<bool>(readKey(root, path, view));
}

// A whole subtree: each key as "path\", each value as "path\:name" with
// its type and data.
using Snapshot = std::map<std::wstring, std::wstring>;

void addTree(HKEY key, const std::wstring& path, Snapshot& snapshot) {
  snapshot[lower(path) + L"\\"] = L"";
  for (DWORD index = 0;; ++index) {
    wchar_t name[16384];
    DWORD nameLength = 16384;
    BYTE data[8192];
    DWORD size = sizeof data;
    DWORD type = 0;
    const LSTATUS status =
        RegEnumValueW(key, index, name, &nameLength, nullptr, &type, data, &size);
    if (status == ERROR_NO_MORE_ITEMS)
      break;
    if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA)
      continue;
    std::wstring value = std::to_wstring(type) + L":";
    for (DWORD i = 0; status == ERROR_SUCCESS && i < size; ++i) {
      value += static_cast<wchar_t>(L'a' + data[i] / 16);
      value += static_cast<wchar_t>(L'a' + data[i] % 16);
    }
    snapshot[lower(path) + L"\\:" + lower(std::wstring(name, nameLength))] = value;
  }
  std::vector<std::wstring> children;
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    DWORD nameLength = 256;
    if (RegEnumKeyExW(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    children.emplace_back(name, nameLength);
  }
  for (const std::wstring& child : children) {
    if (const RegistryKey opened = readKey(key, child))
      addTree(opened.get(), path + L"\\" + child, snapshot);
  }
}

Snapshot snapshot(HKEY root) {
  Snapshot taken;
  const RegistryKey classes = readKey(root, kClasses);
  if (classes)
    addTree(classes.get(), L"", taken);
  return taken;
}

bool under(const std::wstring& entry, const std::wstring& key) {
  const std::wstring prefix = L"\\" + lower(key) + L"\\";
  return entry.compare(0, prefix.size(), prefix) == 0;
}

bool owned(const std::wstring& entry) {
  return std::any_of(kOwnedKeys.begin(), kOwnedKeys.end(), [&](const std::wstring& key) {
    // Wow6432Node holds the 32-bit view, which wine lists to 32-bit
    // programs too; type libraries and interfaces are shared by both views
    // and shown in both.
    const bool shared = key == kLibraryKey || key == kInterfaceKey || key == kInterface2Key;
    return under(entry, key) || ((shared || kWow64View) && under(entry, L"Wow6432Node\\" + key));
  });
}

// What `after` has that `before` has not, or has otherwise; what it lacks.
std::vector<std::string> changes(const Snapshot& before, const Snapshot& after,
                                 bool ownedToo = true) {
  std::vector<std::string> found;
  for (const auto& [entry, value] : after) {
    const auto old = before.find(entry);
    if ((old == before.end() || old->second != value) && (ownedToo || !owned(entry)))
      found.push_back((old == before.end() ? "added " : "changed ") + utf8(entry));
  }
  for (const auto& [entry, value] : before) {
    if (after.count(entry) == 0)
      found.push_back("removed " + utf8(entry));
  }
  return found;
}

void expectClassRegistered(HKEY root) {
  const std::wstring clsid = kClassKey;
  const std::optional<std::wstring> server = stringValue(root, clsid + L"\\InprocServer32");
  ASSERT_TRUE(server.has_value()) << "no InprocServer32";
  EXPECT_EQ(lower(*server), lower(serverDll()));
  EXPECT_EQ(stringValue(root, clsid + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
  EXPECT_EQ(stringValue(root, clsid + L"\\ProgID"), kVersionedProgId);
  EXPECT_EQ(stringValue(root, clsid + L"\\VersionIndependentProgID"), kProgId);
  EXPECT_EQ(stringValue(root, clsid + L"\\TypeLib"), kLibraryId);
  EXPECT_EQ(stringValue(root, std::wstring(kProgId) + L"\\CLSID"), kClassId);
  EXPECT_EQ(stringValue(root, std::wstring(kProgId) + L"\\CurVer"), kVersionedProgId);
  EXPECT_EQ(stringValue(root, std::wstring(kVersionedProgId) + L"\\CLSID"), kClassId);
}

void expectTypeLibraryRegistered(HKEY root) {
  const std::optional<std::wstring> file =
      stringValue(root, std::wstring(kLibraryKey) + L"\\1.0\\0\\" + kPlatform);
  ASSERT_TRUE(file.has_value()) << "the type library is not registered for " << utf8(kPlatform);
  EXPECT_EQ(lower(*file), lower(serverDll()));
  const std::pair<std::wstring, const wchar_t*> interfaces[] = {{kInterfaceKey, L"_Converter"},
                                                                {kInterface2Key, L"_Converter2"}};
  for (const auto& [interfaceKey, name] : interfaces) {
    EXPECT_EQ(stringValue(root, interfaceKey), name);
    EXPECT_EQ(stringValue(root, interfaceKey + L"\\TypeLib"), kLibraryId);
    // Dual: calls between apartments go through the automation marshaler.
    EXPECT_EQ(stringValue(root, interfaceKey + L"\\ProxyStubClsid32"),
              L"{00020424-0000-0000-C000-000000000046}");
  }
}

// The key HKCU\Software\Classes\CLSID, which a Windows user profile always
// has and a new wine prefix has not: without it, the per-user registration
// would leave it behind as an empty key.
void givePerUserClasses() {
  RegistryKey key;
  ASSERT_EQ(key.create(HKEY_CURRENT_USER, L"Software\\Classes\\CLSID", KEY_READ), ERROR_SUCCESS);
}

std::wstring classesPath(const std::wstring& key) {
  return std::wstring(kClasses) + L"\\" + key;
}

TEST(ServerRegistration, PerMachineWritesTheClassAndTypeLibraryAndRemovesThemAgain) {
  const Snapshot before = snapshot(HKEY_LOCAL_MACHINE);
  ASSERT_FALSE(before.empty());
  ASSERT_FALSE(keyExists(HKEY_LOCAL_MACHINE, classesPath(kClassKey))) << "registered already";
  const Snapshot userBefore = snapshot(HKEY_CURRENT_USER);

  ASSERT_EQ(regsvr32(L""), 0u);
  const HKEY machine = HKEY_LOCAL_MACHINE;
  {
    SCOPED_TRACE("HKLM");
    const RegistryKey classes = readKey(machine, kClasses);
    expectClassRegistered(classes.get());
    expectTypeLibraryRegistered(classes.get());
  }
  // Only where the server's bitness looks: a client of the other bitness
  // finds no class that it could load.
  EXPECT_FALSE(keyExists(machine, classesPath(kClassKey), kOtherView));
  // Nothing else was written or changed, per machine or per user.
  EXPECT_EQ(changes(before, snapshot(machine), false), std::vector<std::string>{});
  EXPECT_EQ(changes(userBefore, snapshot(HKEY_CURRENT_USER)), std::vector<std::string>{});

  // Registering twice is registering once.
  ASSERT_EQ(regsvr32(L""), 0u);
  ASSERT_EQ(regsvr32(L"/u"), 0u);
  EXPECT_EQ(changes(before, snapshot(machine)), std::vector<std::string>{});
  // Unregistering what is not registered succeeds and changes nothing.
  EXPECT_EQ(regsvr32(L"/u"), 0u);
  EXPECT_EQ(changes(before, snapshot(machine)), std::vector<std::string>{});
  EXPECT_EQ(changes(userBefore, snapshot(HKEY_CURRENT_USER)), std::vector<std::string>{});
}

TEST(ServerRegistration, PerUserWritesUnderTheUsersClasses) {
  givePerUserClasses();
  const Snapshot machineBefore = snapshot(HKEY_LOCAL_MACHINE);
  const Snapshot userBefore = snapshot(HKEY_CURRENT_USER);

  ASSERT_EQ(regsvr32(L"/n /i:user"), 0u);
  {
    SCOPED_TRACE("HKCU");
    const RegistryKey classes = readKey(HKEY_CURRENT_USER, kClasses);
    ASSERT_TRUE(classes);
    expectClassRegistered(classes.get());
  }
  EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, classesPath(kClassKey)));
  EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, classesPath(kProgId)));
  // RegisterTypeLibForUser of wine registers for the whole machine (wine
  // says "registering the typelib system-wide"); on Windows the type
  // library is the user's too.
  {
    SCOPED_TRACE(underWine() ? "type library, HKLM under wine" : "type library, HKCU");
    const RegistryKey classes =
        readKey(underWine() ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, kClasses);
    expectTypeLibraryRegistered(classes.get());
  }
  if (!underWine()) {
    EXPECT_EQ(changes(machineBefore, snapshot(HKEY_LOCAL_MACHINE)), std::vector<std::string>{});
  }
  EXPECT_EQ(changes(userBefore, snapshot(HKEY_CURRENT_USER), false), std::vector<std::string>{});

  ASSERT_EQ(regsvr32(L"/u /n /i:user"), 0u);
  EXPECT_EQ(changes(userBefore, snapshot(HKEY_CURRENT_USER)), std::vector<std::string>{});
  EXPECT_EQ(changes(machineBefore, snapshot(HKEY_LOCAL_MACHINE)), std::vector<std::string>{});
}

TEST(ServerRegistration, AnInstallOptionOtherThanUserIsRefused) {
  givePerUserClasses();
  const Snapshot machineBefore = snapshot(HKEY_LOCAL_MACHINE);
  const Snapshot userBefore = snapshot(HKEY_CURRENT_USER);
  EXPECT_NE(regsvr32(L"/n /i:everyone"), 0u);
  EXPECT_EQ(changes(machineBefore, snapshot(HKEY_LOCAL_MACHINE)), std::vector<std::string>{});
  EXPECT_EQ(changes(userBefore, snapshot(HKEY_CURRENT_USER)), std::vector<std::string>{});
}

}  // namespace
