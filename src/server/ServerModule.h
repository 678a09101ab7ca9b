#pragma once

#include <windows.h>

#include <string>

namespace codewiz::server {

HINSTANCE serverInstance();

// The DLL's own path, for registration and for loading its type library.
std::wstring serverPath();

inline constexpr wchar_t kProgId[] = L"Tessimcodewiz.Converter";
inline constexpr wchar_t kVersionedProgId[] = L"Tessimcodewiz.Converter.1";
inline constexpr wchar_t kMessageBoxCaption[] = L"Tessim Code Wizard";

}  // namespace codewiz::server
