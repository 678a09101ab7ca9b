#pragma once

// What makes the class of an in-process server known: the keys and values
// below a classes root (HKEY_CLASSES_ROOT, or Software\Classes of the machine
// or the user), written and removed as one.
#include <windows.h>

#include <string>
#include <vector>

#include "com/Owned.h"

namespace codewiz::com {

struct RegistryValue {
  std::wstring key;
  const wchar_t* name;  // nullptr for the key's default value
  std::wstring data;
};

// A class that a DLL serves in the apartment threading model, known by its
// class identifier, a ProgID of its version and one without.
struct InprocClass {
  std::wstring classId;  // "{...}"
  std::wstring description;
  std::wstring progId;
  std::wstring versionedProgId;

  std::wstring classKey() const { return L"CLSID\\" + classId; }

  // Its values, for the DLL `serverFile`.
  std::vector<RegistryValue> values(const std::wstring& serverFile) const {
    return {
        {classKey(), nullptr, description},
        {classKey() + L"\\InprocServer32", nullptr, serverFile},
        {classKey() + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
        {classKey() + L"\\ProgID", nullptr, versionedProgId},
        {classKey() + L"\\VersionIndependentProgID", nullptr, progId},
        {versionedProgId, nullptr, description},
        {versionedProgId + L"\\CLSID", nullptr, classId},
        {progId, nullptr, description},
        {progId + L"\\CLSID", nullptr, classId},
        {progId + L"\\CurVer", nullptr, versionedProgId},
    };
  }

  // The keys that belong to the class alone, each with all below it.
  std::vector<std::wstring> ownKeys() const { return {classKey(), versionedProgId, progId}; }
};

// Writes the values below `classes`, up to the first that fails.
inline HRESULT writeValues(HKEY classes, const std::vector<RegistryValue>& values) {
  for (const RegistryValue& value : values) {
    RegistryKey key;
    LSTATUS status = key.create(classes, value.key.c_str(), KEY_SET_VALUE);
    if (status == ERROR_SUCCESS)
      status = key.setString(value.name, value.data);
    if (status != ERROR_SUCCESS)
      return HRESULT_FROM_WIN32(status);
  }
  return S_OK;
}

// Removes the keys below `classes`, each with all below it; true when none of
// them is left, removed now or never there.
inline bool removeKeys(HKEY classes, const std::vector<std::wstring>& keys) {
  bool removed = true;
  for (const std::wstring& key : keys) {
    const LSTATUS status = RegDeleteTreeW(classes, key.c_str());
    removed = (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) && removed;
  }
  return removed;
}

}  // namespace codewiz::com
