#pragma once

#include <windows.h>
#include <oaidl.h>

#include "com/Owned.h"

namespace codewiz::server {

// A string parameter as script hosts and compiled clients pass it: a string by
// value, a string by reference, or a variant by reference holding a string or
// a value that reads as one. Where the caller's variable holds a string, the
// operation works on that very string, so that a replaced value reaches the
// caller; anything else is read through a copy and left as it was.
class StringArgument {
 public:
  StringArgument() = default;
  StringArgument(const StringArgument&) = delete;
  StringArgument& operator=(const StringArgument&) = delete;

  // DISP_E_TYPEMISMATCH when the argument reads as no text (Null, say).
  HRESULT read(VARIANT& argument);

  BSTR* target() { return target_; }

 private:
  HRESULT readCopy(VARIANT& argument);

  com::Bstr copy_;
  BSTR* target_ = copy_.address();
};

// An object parameter: an object by value or by reference, or a variant by
// reference holding one; Nothing, Empty and Null stand for none.
HRESULT readDispatchArgument(VARIANT& argument, com::ComPtr<IDispatch>& object);

}  // namespace codewiz::server
