#pragma once

// Owned automation values and registry keys, each freed once whichever way
// the code that holds it ends: strings, variants, the strings of an
// EXCEPINFO, open keys. What a copy would free twice is move-only.
// windows.h first: oleauto.h relies on its types.
#include <windows.h>

#include <oleauto.h>
#include <wrl/client.h>

#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace codewiz::com {

using Microsoft::WRL::ComPtr;

// A failed call as an exception, for code that cannot return the status (a
// constructor, a value's factory). The code that answers a COM call turns it
// back into the status.
class Error : public std::exception {
 public:
  explicit Error(HRESULT status) : status_(status) {}
  HRESULT status() const { return status_; }
  const char* what() const noexcept override { return "a COM call failed"; }

 private:
  HRESULT status_;
};

inline void throwIfFailed(HRESULT status) {
  if (FAILED(status))
    throw Error(status);
}

// wchar_t is UTF-16 on Windows, the wizard's own text. A null BSTR is the
// empty string.
inline std::wstring_view view(BSTR text) {
  return {text, SysStringLen(text)};
}
inline std::u16string u16(BSTR text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
}

// A new BSTR for a caller that frees it; nullptr only when out of memory.
inline BSTR allocateBstr(std::wstring_view text) {
  return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}
inline BSTR allocateBstr(std::u16string_view text) {
  return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                           static_cast<UINT>(text.size()));
}

class Bstr {
 public:
  Bstr() = default;
  // Throws std::bad_alloc when out of memory.
  explicit Bstr(std::wstring_view text) : value_(allocateBstr(text)) { requireAllocated(); }
  explicit Bstr(std::u16string_view text) : value_(allocateBstr(text)) { requireAllocated(); }
  ~Bstr() { SysFreeString(value_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  Bstr(Bstr&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}
  Bstr& operator=(Bstr&& other) noexcept {
    std::swap(value_, other.value_);
    return *this;
  }
  // Takes over a string that is the holder's to free; nullptr stays empty.
  static Bstr adopt(BSTR text) {
    Bstr owned;
    owned.value_ = text;
    return owned;
  }

  BSTR get() const { return value_; }
  // For a callee that fills the string in, or reads it and may replace it.
  BSTR* address() { return &value_; }
  // Hands the string over to a caller that frees it.
  BSTR release() { return std::exchange(value_, nullptr); }

  std::wstring_view view() const { return com::view(value_); }
  std::wstring text() const { return std::wstring(view()); }
  std::u16string u16() const { return com::u16(value_); }

 private:
  void requireAllocated() const {
    if (value_ == nullptr)
      throw std::bad_alloc();
  }

  BSTR value_ = nullptr;
};

// An owned VARIANT, cleared when it goes. A copy owns a copy of what the
// value holds (a by-reference value still refers to the same variable).
class Variant {
 public:
  Variant() { VariantInit(&value_); }
  ~Variant() { VariantClear(&value_); }
  Variant(const Variant& other) : Variant() {
    throwIfFailed(VariantCopy(&value_, const_cast<VARIANT*>(&other.value_)));
  }
  Variant& operator=(const Variant& other) {
    Variant copy(other);
    std::swap(value_, copy.value_);
    return *this;
  }
  Variant(Variant&& other) noexcept : value_(other.value_) { VariantInit(&other.value_); }
  Variant& operator=(Variant&& other) noexcept {
    std::swap(value_, other.value_);
    return *this;
  }

  // A copy that owns what it holds; a by-reference source is followed to its
  // value.
  static Variant copyOf(const VARIANT& source) {
    Variant copy;
    throwIfFailed(VariantCopyInd(&copy.value_, const_cast<VARIANT*>(&source)));
    return copy;
  }
  static Variant text(std::wstring_view text) {
    Variant variant;
    V_BSTR(&variant.value_) = Bstr(text).release();
    V_VT(&variant.value_) = VT_BSTR;
    return variant;
  }
  static Variant integer(std::int32_t number) {
    Variant variant;
    V_VT(&variant.value_) = VT_I4;
    V_I4(&variant.value_) = number;
    return variant;
  }
  static Variant null() {
    Variant variant;
    V_VT(&variant.value_) = VT_NULL;
    return variant;
  }
  // Nothing when there is no object.
  static Variant object(ComPtr<IDispatch> object) {
    Variant variant;
    V_VT(&variant.value_) = VT_DISPATCH;
    V_DISPATCH(&variant.value_) = object.Detach();
    return variant;
  }
  static Variant unknown(ComPtr<IUnknown> object) {
    Variant variant;
    V_VT(&variant.value_) = VT_UNKNOWN;
    V_UNKNOWN(&variant.value_) = object.Detach();
    return variant;
  }
  // A reference to the caller's variable, which must outlive the value.
  static Variant byRef(Bstr& variable) {
    return reference(VT_BSTR, [&](VARIANT& v) { V_BSTRREF(&v) = variable.address(); });
  }
  static Variant byRef(Variant& variable) {
    return reference(VT_VARIANT, [&](VARIANT& v) { V_VARIANTREF(&v) = variable.get(); });
  }
  static Variant byRef(IDispatch*& variable) {
    return reference(VT_DISPATCH, [&](VARIANT& v) { V_DISPATCHREF(&v) = &variable; });
  }
  static Variant byRef(LONG& variable) {
    return reference(VT_I4, [&](VARIANT& v) { V_I4REF(&v) = &variable; });
  }

  VARIANT* get() { return &value_; }
  const VARIANT* get() const { return &value_; }
  const VARIANT& operator*() const { return value_; }
  VARTYPE type() const { return V_VT(&value_); }
  // Hands the value over to a caller that clears it.
  VARIANT release() {
    VARIANT released = value_;
    VariantInit(&value_);
    return released;
  }

 private:
  template <typename Refer>
  static Variant reference(VARTYPE type, Refer refer) {
    Variant variant;
    V_VT(&variant.value_) = static_cast<VARTYPE>(type | VT_BYREF);
    refer(variant.value_);
    return variant;
  }

  VARIANT value_;
};

// The exception of a late-bound call: its strings are freed when it goes.
class ExceptionInfo {
 public:
  ExceptionInfo() = default;
  ~ExceptionInfo() { free(); }
  ExceptionInfo(const ExceptionInfo&) = delete;
  ExceptionInfo& operator=(const ExceptionInfo&) = delete;
  ExceptionInfo(ExceptionInfo&& other) noexcept : info_(std::exchange(other.info_, EXCEPINFO{})) {}
  ExceptionInfo& operator=(ExceptionInfo&& other) noexcept {
    std::swap(info_, other.info_);
    return *this;
  }

  EXCEPINFO* get() { return &info_; }
  EXCEPINFO* operator->() { return &info_; }
  const EXCEPINFO* operator->() const { return &info_; }
  // A callee may leave the filling-in to a function of its own, for the
  // caller that wants to know.
  void fillIn() {
    if (info_.pfnDeferredFillIn != nullptr)
      info_.pfnDeferredFillIn(&info_);
  }

 private:
  void free() {
    SysFreeString(info_.bstrSource);
    SysFreeString(info_.bstrDescription);
    SysFreeString(info_.bstrHelpFile);
  }

  EXCEPINFO info_{};
};

// Fills in the exception of a late-bound call that failed, for its caller,
// who frees its strings, and gives what Invoke then returns.
inline HRESULT raiseException(EXCEPINFO& exception, SCODE code, Bstr source,
                              Bstr description = Bstr()) {
  exception = EXCEPINFO{};
  exception.scode = code;
  exception.bstrSource = source.release();
  exception.bstrDescription = description.release();
  return DISP_E_EXCEPTION;
}

// An open registry key, closed when it goes. Move-only: a copy would close
// the key twice, the second time perhaps another key that took its handle.
class RegistryKey {
 public:
  RegistryKey() = default;
  ~RegistryKey() { close(); }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  RegistryKey(RegistryKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
  RegistryKey& operator=(RegistryKey&& other) noexcept {
    std::swap(key_, other.key_);
    return *this;
  }

  // Opens, or creates, the key below `parent`, closing the one held.
  LSTATUS create(HKEY parent, const wchar_t* path, REGSAM access) {
    close();
    return kept(RegCreateKeyExW(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                                &key_, nullptr));
  }
  LSTATUS open(HKEY parent, const wchar_t* path, REGSAM access) {
    close();
    return kept(RegOpenKeyExW(parent, path, 0, access, &key_));
  }

  // A string value; a null name is the key's default value.
  LSTATUS setString(const wchar_t* name, const std::wstring& value) const {
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          bytes);
  }

  HKEY get() const { return key_; }
  explicit operator bool() const { return key_ != nullptr; }

 private:
  void close() {
    if (key_ != nullptr)
      RegCloseKey(std::exchange(key_, nullptr));
  }
  // What a failed call left in the handle is no key.
  LSTATUS kept(LSTATUS status) {
    if (status != ERROR_SUCCESS)
      key_ = nullptr;
    return status;
  }

  HKEY key_ = nullptr;
};

}  // namespace codewiz::com
