// The entry points of the self-registering in-process server TessimFake.dll.
// windows.h first: olectl.h relies on its types.
#include <windows.h>

#include <olectl.h>

#include <array>
#include <atomic>
#include <new>
#include <string>
#include <string_view>

#include "FakeDatabase.h"

namespace codewiz::fake {

namespace {

// {37BB5144-8153-434A-809F-BE5DCB402279}
constexpr CLSID kDatabaseClassId = {
    0x37bb5144, 0x8153, 0x434a, {0x80, 0x9f, 0xbe, 0x5d, 0xcb, 0x40, 0x22, 0x79}};
// Must spell the same identifier as kDatabaseClassId: the registry gets this text, while
// DllGetClassObject compares the binary form.
constexpr wchar_t kClassIdText[] = L"{37BB5144-8153-434A-809F-BE5DCB402279}";
constexpr wchar_t kProgId[] = L"TessimFake.Database";
// The ProgID of this one version; CurVer under the version-independent ProgID points to it.
constexpr wchar_t kVersionedProgId[] = L"TessimFake.Database.1";

// Set when the process attaches. modulePath needs it because a null handle would name the host's
// executable instead of this DLL.
HMODULE thisModule = nullptr;
// Locks taken through LockServer. Together with liveComObjects it decides whether the DLL may be
// unloaded.
std::atomic<long> serverLocks{0};

// Hands out FakeDatabase objects. It starts with one reference that belongs to its creator, and
// QueryInterface adds a separate one for the caller.
class ClassFactory final : public IClassFactory {
 public:
  // The factory counts as a live object, so the DLL cannot report itself unloadable while a client
  // holds one.
  ClassFactory() { ++liveComObjects; }
  ~ClassFactory() { --liveComObjects; }
  ClassFactory(const ClassFactory&) = delete;
  ClassFactory& operator=(const ClassFactory&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void** object) override {
    if (object == nullptr) {
      return E_POINTER;
    }
    if (interfaceId == IID_IUnknown || interfaceId == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the member is gone after delete this.
    ULONG remaining = --references_;
    if (remaining == 0) {
      delete this;
    }
    return remaining;
  }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID interfaceId,
                                           void** object) override {
    if (object == nullptr) {
      return E_POINTER;
    }
    *object = nullptr;
    // An outer object asks for aggregation, which this class does not offer.
    if (outer != nullptr) {
      return CLASS_E_NOAGGREGATION;
    }
    // A C++ exception must not cross the COM boundary, so running out of memory becomes a status.
    try {
      return makeObject<FakeDatabase>()->QueryInterface(interfaceId, object);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    serverLocks += lock ? 1 : -1;
    return S_OK;
  }

 private:
  std::atomic<ULONG> references_{1};
};

// An open registry key, closed when it goes.
class RegistryKey {
 public:
  // Creates the key with missing parents, or opens it if it exists. A failure does not throw; it
  // stays in status_ until set reports it.
  RegistryKey(HKEY parent, const std::wstring& path) {
    status_ = RegCreateKeyExW(parent, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                              nullptr, &key_, nullptr);
  }
  ~RegistryKey() {
    if (key_ != nullptr) {
      RegCloseKey(key_);
    }
  }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  // Sets a string value; an empty name is the key's default value.
  bool set(const wchar_t* name, std::wstring_view value) {
    if (status_ != ERROR_SUCCESS) {
      return false;
    }
    // REG_SZ data is measured in bytes and includes the terminating NUL: "abc" takes (3 + 1) * 2 =
    // 8 bytes. The value must therefore be followed by a NUL in memory, as the strings and
    // literals passed here are.
    auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    status_ =
        RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.data()), bytes);
    return status_ == ERROR_SUCCESS;
  }

 private:
  HKEY key_ = nullptr;
  LSTATUS status_;
};

bool setValue(const std::wstring& path, const wchar_t* name, std::wstring_view value) {
  // The temporary key is closed at the end of this statement, so each value opens its key anew.
  return RegistryKey(HKEY_CLASSES_ROOT, path).set(name, value);
}

std::wstring modulePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // A path that does not fit is cut off and the returned length equals the buffer size. Only a
    // smaller length means the whole path arrived; otherwise the buffer doubles, from 260 to 520
    // and so on.
    DWORD length = GetModuleFileNameW(thisModule, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) {
      return {};
    }
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// The key itself, its values and all keys below it.
bool deleteTree(const std::wstring& path) {
  LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, path.c_str());
  // A key that is already missing counts as removed, so unregistering twice succeeds.
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

bool registerServer() {
  std::wstring dll = modulePath();
  std::wstring classKey = std::wstring(L"CLSID\\") + kClassIdText;
  // The chain stops at the first failure and leaves the earlier keys in place; DllRegisterServer
  // clears them. Testing the path first keeps an empty one out of the registry.
  return !dll.empty() && setValue(classKey, nullptr, L"TessimFake Database (tests only)") &&
         setValue(classKey + L"\\InprocServer32", nullptr, dll) &&
         setValue(classKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment") &&
         setValue(classKey + L"\\ProgID", nullptr, kVersionedProgId) &&
         setValue(classKey + L"\\VersionIndependentProgID", nullptr, kProgId) &&
         setValue(kProgId, nullptr, L"TessimFake Database (tests only)") &&
         setValue(std::wstring(kProgId) + L"\\CLSID", nullptr, kClassIdText) &&
         setValue(std::wstring(kProgId) + L"\\CurVer", nullptr, kVersionedProgId) &&
         setValue(kVersionedProgId, nullptr, L"TessimFake Database (tests only)") &&
         setValue(std::wstring(kVersionedProgId) + L"\\CLSID", nullptr, kClassIdText);
}

bool unregisterServer() {
  std::array<std::wstring, 3> keys = {std::wstring(L"CLSID\\") + kClassIdText, kProgId,
                                      kVersionedProgId};
  bool removed = true;
  for (const std::wstring& key : keys) {
    // deleteTree stands on the left so that it runs for every key, even after an earlier one could
    // not be removed.
    removed = deleteTree(key) && removed;
  }
  return removed;
}

}  // namespace

}  // namespace codewiz::fake

using namespace codewiz::fake;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    thisModule = instance;
    // Nothing here is done per thread, so the thread attach and detach calls can be dropped.
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID classId, REFIID interfaceId,
                                                    void** object) {
  if (object == nullptr) {
    return E_POINTER;
  }
  *object = nullptr;
  // This server offers a single class, and other class identifiers are refused before a factory is
  // made.
  if (classId != kDatabaseClassId) {
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  try {
    return makeObject<ClassFactory>()->QueryInterface(interfaceId, object);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  // Both counts must be zero: a client may hold a lock without an object, or an object without a
  // lock.
  return liveComObjects == 0 && serverLocks == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
  if (registerServer()) {
    return S_OK;
  }
  // Takes back whatever was written before the failure, so that no half-registered class remains.
  unregisterServer();
  return SELFREG_E_CLASS;
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
  return unregisterServer() ? S_OK : SELFREG_E_CLASS;
}
