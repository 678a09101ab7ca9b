#pragma once

// Small RAII pieces for COM and automation types, so that no logic counts
// references or frees strings by hand.
// windows.h first: oleauto.h relies on its types.
#include <windows.h>

#include <oleauto.h>
#include <wrl/client.h>

#include <string>
#include <string_view>
#include <utility>

namespace codewiz::server {

using Microsoft::WRL::ComPtr;

// Takes over the one reference of a new object (nullptr stays empty). Not
// ComPtr::Attach: mingw-w64's adds a reference of its own, and the object
// would never go.
template <typename Interface>
ComPtr<Interface> adopt(Interface* object) {
  ComPtr<Interface> owner;
  *owner.GetAddressOf() = object;
  return owner;
}

// wchar_t is UTF-16 on Windows, the wizard's own text.
// A null BSTR is the empty string.
inline std::u16string fromBstr(BSTR text) {
  if (text == nullptr)
    return {};
  return std::u16string(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
}

// A new BSTR holding the text; nullptr only when out of memory.
inline BSTR allocateBstr(std::u16string_view text) {
  return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                           static_cast<UINT>(text.size()));
}

// An owned BSTR.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(std::u16string_view text) : value_(allocateBstr(text)) {}
  ~Bstr() { SysFreeString(value_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  Bstr(Bstr&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}
  Bstr& operator=(Bstr&& other) noexcept {
    std::swap(value_, other.value_);
    return *this;
  }

  BSTR get() const { return value_; }
  BSTR* address() { return &value_; }
  // Hands the string over to a caller that will free it.
  BSTR release() { return std::exchange(value_, nullptr); }

 private:
  BSTR value_ = nullptr;
};

// An owned VARIANT, cleared when it goes.
class ScopedVariant {
 public:
  ScopedVariant() { VariantInit(&value_); }
  ~ScopedVariant() { VariantClear(&value_); }
  ScopedVariant(const ScopedVariant&) = delete;
  ScopedVariant& operator=(const ScopedVariant&) = delete;

  VARIANT* get() { return &value_; }
  const VARIANT* get() const { return &value_; }
  VARTYPE type() const { return V_VT(&value_); }

 private:
  VARIANT value_;
};

}  // namespace codewiz::server
