#pragma once

// The error that ends an Invoke call of the fake, and the COM toolkit's
// owned values under the names the fake uses.
// windows.h first: the other Windows headers rely on its types.
#include <windows.h>

#include <oleauto.h>

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "com/Object.h"
#include "com/Owned.h"

namespace codewiz::fake {

using com::Bstr;
using com::ComPtr;
using com::makeObject;
using com::throwIfFailed;
using com::Variant;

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

// Windows declares some arguments that it only reads without const.
inline VARIANT* readOnly(const VARIANT& value) {
  return const_cast<VARIANT*>(&value);
}

// wchar_t holds UTF-16 on Windows, as the wizard's own text does.
inline std::u16string toU16(std::wstring_view text) {
  return std::u16string(text.begin(), text.end());
}
inline std::wstring toWide(std::u16string_view text) {
  return std::wstring(text.begin(), text.end());
}
std::wstring widenUtf8(std::string_view utf8);

}  // namespace codewiz::fake
