/*
 * Converts automation values for the fake database: into text as a script would show it, and into
 * the changed value that a parameter of mode both gives back. Both start from the exact variant
 * type and leave the arithmetic and the locale's formats to OLE Automation. Objects are followed
 * through their default members, up to a fixed depth.
 */
#include "ScriptValues.h"

#include <algorithm>
#include <array>

#include "DispatchObject.h"
#include "common/Status.h"

namespace codewiz::fake {

namespace {

// A default member that gives an object again is followed this often.
constexpr int kDefaultMemberDepth = 4;

// Asks as method and as property get at once, since a default member may be either. An object that
// fails makes this throw, so scriptText can throw too instead of returning text.
Variant defaultMemberValue(IDispatch& object) {
  DISPPARAMS noArguments{};
  Variant value;
  HRESULT status = object.Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT,
                                 DISPATCH_METHOD | DISPATCH_PROPERTYGET, &noArguments, value.get(),
                                 nullptr, nullptr);
  throwIfFailed(status);
  return value;
}

std::wstring typeInParentheses(VARTYPE type) {
  return L"(type " + std::to_wstring(type) + L")";
}

std::wstring scriptText(const VARIANT& value, int depth) {
  switch (V_VT(&value)) {
    case VT_EMPTY:
      return L"";
    // Null does not convert to a string, so without this case it would end as "(type 1)".
    case VT_NULL:
      return L"Null";
    case VT_DISPATCH:
      if (V_DISPATCH(&value) == nullptr) {
        return L"Nothing";
      }
      // Stops objects whose default member leads back to themselves: after four calls, at depths
      // 4, 3, 2 and 1, the fifth object gives "(type 9)".
      if (depth == 0) {
        return typeInParentheses(VT_DISPATCH);
      }
      return scriptText(*defaultMemberValue(*V_DISPATCH(&value)), depth - 1);
    default:
      break;
  }
  Variant text;
  // Without VARIANT_ALPHABOOL a Boolean would read "-1" or "0".
  if (FAILED(VariantChangeTypeEx(text.get(), readOnly(value), LOCALE_USER_DEFAULT,
                                 VARIANT_ALPHABOOL, VT_BSTR))) {
    return typeInParentheses(V_VT(&value));
  }
  return std::wstring(V_BSTR(text.get()), SysStringLen(V_BSTR(text.get())));
}

bool isNumberOrDate(VARTYPE type) {
  static constexpr std::array<VARTYPE, 15> kTypes = {VT_I1,  VT_I2,  VT_I4,  VT_I8,      VT_UI1,
                                                     VT_UI2, VT_UI4, VT_UI8, VT_INT,     VT_UINT,
                                                     VT_R4,  VT_R8,  VT_CY,  VT_DECIMAL, VT_DATE};
  return std::find(kTypes.begin(), kTypes.end(), type) != kTypes.end();
}

}  // namespace

std::wstring scriptText(const VARIANT& value) {
  return scriptText(value, kDefaultMemberDepth);
}

Variant answerForBoth(const VARIANT& value, std::wstring_view parameterName) {
  VARTYPE type = V_VT(&value);
  if (type == VT_EMPTY || type == VT_NULL) {
    return Variant::text(parameterName);
  }
  if (type == VT_BSTR) {
    return Variant::text(scriptText(value) + L"!");
  }
  if (type == VT_DISPATCH) {
    return Variant::copyOf(value);
  }
  Variant answer;
  if (type == VT_BOOL) {
    V_VT(answer.get()) = VT_BOOL;
    V_BOOL(answer.get()) = V_BOOL(&value) == VARIANT_FALSE ? VARIANT_TRUE : VARIANT_FALSE;
    return answer;
  }
  // The types compared carry no VT_BYREF flag, so a number passed by reference (VT_BYREF | VT_I4,
  // 16387) is refused here as well.
  if (!isNumberOrDate(type)) {
    throw InvokeError::exception(static_cast<HRESULT>(Status::kTypeMismatch),
                                 L"the fake database cannot answer a value of variant type " +
                                     std::to_wstring(type) + L" in the parameter " +
                                     std::wstring(parameterName));
  }
  Variant one = Variant::integer(1);
  // VarAdd chooses the type of the sum: a 16-bit 32767 becomes a 32-bit 32768 instead of
  // overflowing, and a date stays a date, one day later.
  throwIfFailed(VarAdd(readOnly(value), one.get(), answer.get()));
  return answer;
}

bool isObjectServerType(std::int32_t serverType) {
  // Keep the array size equal to the list: a size too large pads with zeros, and server type 0
  // would then count as an object.
  static constexpr std::array<std::int32_t, 9> kObjectTypes = {102, 108, 110, 112, 113,
                                                               114, 115, 247, 248};
  return std::find(kObjectTypes.begin(), kObjectTypes.end(), serverType) != kObjectTypes.end();
}

}  // namespace codewiz::fake
