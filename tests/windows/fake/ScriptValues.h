#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "FakeSupport.h"

namespace codewiz::fake {

// A value written as VBScript's CStr writes it, where CStr has an answer:
// numbers and dates as the user's locale writes them, Booleans "True" and
// "False", Empty "", an object as its default member's value. Where CStr
// would fail: Null gives "Null", Nothing "Nothing", anything else its
// variant type in parentheses, e.g. "(type 8204)" for an array.
std::wstring scriptText(const VARIANT& value);

// What the fake database gives back for a value of a parameter of mode
// both: a number or a date one more, text with "!" appended, the same
// object, a Boolean negated, and for Empty or Null the parameter's name.
Variant answerForBoth(const VARIANT& value, std::wstring_view parameterName);

// The server types of objects (cursors, objects, references, large
// objects, collections): an output parameter of one of them gets an object.
bool isObjectServerType(std::int32_t serverType);

}  // namespace codewiz::fake
