/*
 * Unpacks late-bound arguments into the string pointer or object reference that the operations
 * take. A string the caller holds is pointed at directly, and other values are converted into a
 * copy owned by StringArgument, so that object must outlive the use of its target.
 */
#include "server/DispatchArguments.h"

namespace codewiz::server {

HRESULT StringArgument::read(VARIANT& argument) {
  switch (V_VT(&argument)) {
    case VT_BSTR | VT_BYREF:
      target_ = V_BSTRREF(&argument);
      return S_OK;
    case VT_VARIANT | VT_BYREF: {
      VARIANT& variable = *V_VARIANTREF(&argument);
      if (V_VT(&variable) == VT_BSTR) {
        // Points into the caller's variable, so a replaced string shows up there.
        target_ = &V_BSTR(&variable);
        return S_OK;
      }
      if (V_VT(&variable) == (VT_BSTR | VT_BYREF)) {
        target_ = V_BSTRREF(&variable);
        return S_OK;
      }
      return readCopy(variable);
    }
    default:
      return readCopy(argument);
  }
}

HRESULT StringArgument::readCopy(VARIANT& argument) {
  com::Variant text;
  // Converts into a separate variant, so the caller's number 42 is read as "42" and stays a
  // number.
  const HRESULT status = VariantChangeType(text.get(), &argument, 0, VT_BSTR);
  if (FAILED(status))
    return DISP_E_TYPEMISMATCH;
  *copy_.address() = V_BSTR(text.get());
  V_VT(text.get()) = VT_EMPTY;  // the string now belongs to copy_
  target_ = copy_.address();
  return S_OK;
}

HRESULT readDispatchArgument(VARIANT& argument, com::ComPtr<IDispatch>& object) {
  // Emptied first, so that every return without an object leaves none behind.
  object.Reset();
  switch (V_VT(&argument)) {
    case VT_EMPTY:
    case VT_NULL:
      return S_OK;
    case VT_DISPATCH:
      // The assignment takes a reference of its own; the caller's variant keeps its own.
      object = V_DISPATCH(&argument);
      return S_OK;
    case VT_DISPATCH | VT_BYREF:
      object = *V_DISPATCHREF(&argument);
      return S_OK;
    case VT_UNKNOWN:
    case VT_UNKNOWN | VT_BYREF: {
      IUnknown* unknown =
          V_VT(&argument) == VT_UNKNOWN ? V_UNKNOWN(&argument) : *V_UNKNOWNREF(&argument);
      if (unknown == nullptr)
        return S_OK;
      return SUCCEEDED(unknown->QueryInterface(IID_PPV_ARGS(&object))) ? S_OK : DISP_E_TYPEMISMATCH;
    }
    case VT_VARIANT | VT_BYREF: {
      VARIANT& variable = *V_VARIANTREF(&argument);
      // One level only: a variant cannot refer to a variant by reference.
      if (V_VT(&variable) == (VT_VARIANT | VT_BYREF))
        return DISP_E_TYPEMISMATCH;
      // The check above limits this recursion to one level.
      return readDispatchArgument(variable, object);
    }
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

}  // namespace codewiz::server
