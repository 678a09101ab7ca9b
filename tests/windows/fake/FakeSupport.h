#pragma once

// Owned COM and automation values for the fake, and the error that ends an
// Invoke call, so that no logic counts references or frees by hand.
// windows.h first: the other Windows headers rely on its types.
#include <windows.h>

#include <oleauto.h>
#include <wrl/client.h>

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace codewiz::fake {

using Microsoft::WRL::ComPtr;

// A new COM object whose one reference belongs to the returned pointer.
template <class T, class... Arguments>
ComPtr<T> makeObject(Arguments&&... arguments) {
  ComPtr<T> object;
  // Not Attach: mingw-w64's adds a reference of its own, which would leak.
  *object.GetAddressOf() = new T(std::forward<Arguments>(arguments)...);
  return object;
}

// How an Invoke call fails: either with a plain automation status
// (DISP_E_BADPARAMCOUNT, DISP_E_TYPEMISMATCH...), or, as DISP_E_EXCEPTION,
// with an error code, a source and a description for the script's Err
// object.
class InvokeError {
 public:
  static constexpr UINT kNoArgument = UINT_MAX;

  static InvokeError plain(HRESULT status, UINT argumentIndex = kNoArgument) {
    return InvokeError(status, status, {}, {}, argumentIndex);
  }
  static InvokeError exception(HRESULT code, std::wstring description,
                               std::wstring source = L"TessimFake") {
    return InvokeError(DISP_E_EXCEPTION, code, std::move(source), std::move(description),
                       kNoArgument);
  }

  HRESULT status() const { return status_; }
  HRESULT code() const { return code_; }
  const std::wstring& source() const { return source_; }
  const std::wstring& description() const { return description_; }
  // For DISP_E_TYPEMISMATCH and DISP_E_PARAMNOTFOUND: the index into
  // DISPPARAMS::rgvarg of the argument at fault.
  UINT argumentIndex() const { return argumentIndex_; }

 private:
  InvokeError(HRESULT status, HRESULT code, std::wstring source, std::wstring description,
              UINT argumentIndex)
      : status_(status),
        code_(code),
        source_(std::move(source)),
        description_(std::move(description)),
        argumentIndex_(argumentIndex) {}

  HRESULT status_;
  HRESULT code_;
  std::wstring source_;
  std::wstring description_;
  UINT argumentIndex_;
};

inline void throwIfFailed(HRESULT status) {
  if (FAILED(status)) {
    throw InvokeError::plain(status);
  }
}

// Windows declares some arguments that it only reads without const.
inline VARIANT* readOnly(const VARIANT& value) {
  return const_cast<VARIANT*>(&value);
}

// An owned BSTR.
class Bstr {
 public:
  Bstr() = default;
  // Takes over a string that a callee allocated.
  static Bstr adopt(BSTR value) {
    Bstr owned;
    owned.value_ = value;
    return owned;
  }
  explicit Bstr(std::wstring_view text)
      : value_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {
    if (value_ == nullptr) {
      throw InvokeError::plain(E_OUTOFMEMORY);
    }
  }
  ~Bstr() { SysFreeString(value_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  Bstr(Bstr&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}
  Bstr& operator=(Bstr&& other) noexcept {
    std::swap(value_, other.value_);
    return *this;
  }

  BSTR get() const { return value_; }
  std::wstring_view view() const { return {value_, SysStringLen(value_)}; }
  // Hands the string over to a caller that frees it.
  BSTR release() { return std::exchange(value_, nullptr); }

 private:
  BSTR value_ = nullptr;
};

// An owned VARIANT, cleared when it goes.
class Variant {
 public:
  Variant() { VariantInit(&value_); }
  ~Variant() { VariantClear(&value_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  Variant(Variant&& other) noexcept : value_(other.value_) { VariantInit(&other.value_); }
  Variant& operator=(Variant&& other) noexcept {
    std::swap(value_, other.value_);
    return *this;
  }

  // A copy that owns what it holds; a by-reference source is followed to
  // its value.
  static Variant copyOf(const VARIANT& source) {
    Variant copy;
    throwIfFailed(VariantCopyInd(&copy.value_, readOnly(source)));
    return copy;
  }
  static Variant ofText(std::wstring_view text) {
    Variant variant;
    V_BSTR(&variant.value_) = Bstr(text).release();
    V_VT(&variant.value_) = VT_BSTR;
    return variant;
  }
  static Variant ofInteger(std::int32_t number) {
    Variant variant;
    V_VT(&variant.value_) = VT_I4;
    V_I4(&variant.value_) = number;
    return variant;
  }
  // Takes over the reference that `object` holds.
  static Variant ofObject(ComPtr<IDispatch> object) {
    Variant variant;
    V_VT(&variant.value_) = VT_DISPATCH;
    V_DISPATCH(&variant.value_) = object.Detach();
    return variant;
  }

  VARIANT* get() { return &value_; }
  const VARIANT& operator*() const { return value_; }
  VARTYPE type() const { return V_VT(&value_); }
  // Hands the value over to a caller that clears it.
  VARIANT release() {
    VARIANT released = value_;
    VariantInit(&value_);
    return released;
  }

 private:
  VARIANT value_;
};

// wchar_t holds UTF-16 on Windows, as the wizard's own text does.
inline std::u16string toU16(std::wstring_view text) {
  return std::u16string(text.begin(), text.end());
}
inline std::wstring toWide(std::u16string_view text) {
  return std::wstring(text.begin(), text.end());
}
std::wstring widenUtf8(std::string_view utf8);

}  // namespace codewiz::fake
