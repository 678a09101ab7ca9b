#pragma once

// What an in-process server needs of its own module: its path, and what
// keeps it loaded.
#include <windows.h>

#include <oaidl.h>

#include <atomic>
#include <string>

namespace codewiz::com {

// The file of a module (nullptr: the program's), however long its path;
// empty when it cannot be had.
inline std::wstring modulePath(HMODULE module) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0)
      return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// The kind of system the module is built for, as type libraries name it.
#ifdef _WIN64
inline constexpr SYSKIND kSysKind = SYS_WIN64;
#else
inline constexpr SYSKIND kSysKind = SYS_WIN32;
#endif

// The live COM objects of a module, the class factories among them, and the
// locks of its class factories: while there are any, the module stays.
class ModuleUse {
 public:
  void objectCreated() { ++objects_; }
  void objectDestroyed() { --objects_; }
  void lock(bool locked) { locked ? ++locks_ : --locks_; }

  long objects() const { return objects_; }
  bool inUse() const { return objects_ > 0 || locks_ > 0; }

 private:
  std::atomic<long> objects_{0};
  std::atomic<long> locks_{0};
};

// Each DLL and program has its own: an inline variable is not exported.
inline ModuleUse moduleUse;

// What DllCanUnloadNow answers.
inline HRESULT canUnloadNow() {
  return moduleUse.inUse() ? S_FALSE : S_OK;
}

}  // namespace codewiz::com
