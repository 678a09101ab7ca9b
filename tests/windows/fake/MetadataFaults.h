#pragma once

#include <cstdint>
#include <string_view>

#include "FakeSupport.h"

namespace codewiz::fake {

// Faults that the metadata objects and attributes inject, for the tests of
// callers that must survive a describe facility that fails or answers
// strangely. Process-wide, like the counters: the call numbers are those of
// InvokeCount.
//
// A failure replaces the call: an automation exception, a bare failing
// status, or success with an empty result. An answer lets the call run and
// then replaces its result with a value of a kind that a caller does not
// expect.
enum class Fault {
  kNone,
  // FailWith
  kException,     // DISP_E_EXCEPTION, EXCEPINFO with 0x80040E14, source and description
  kFail,          // E_FAIL
  kDisconnected,  // RPC_E_DISCONNECTED
  kOutOfMemory,   // E_OUTOFMEMORY
  kEmpty,         // S_OK, the result left VT_EMPTY
  // AnswerWith
  kNull,           // VT_NULL
  kError,          // VT_ERROR DISP_E_PARAMNOTFOUND, a missing value
  kUnknown,        // VT_UNKNOWN of an object without IDispatch
  kForeignObject,  // VT_DISPATCH of an object without members
  kArray,          // VT_ARRAY | VT_VARIANT: the real answer and a text
  kText,           // VT_BSTR "not a number"
  kNumber,         // VT_I4 7
  kOverflow,       // VT_I4 32768, beyond 16 bits
  kTextWithNul,    // VT_BSTR: the real text (or "text"), a NUL, "after"
  kNullText,       // VT_BSTR holding a null BSTR
};

// The fault of a name, as FailWith and AnswerWith take them (without regard
// to letter case); kNone for an unknown name or one of the other member.
Fault failureNamed(std::wstring_view name);
Fault answerNamed(std::wstring_view name);

// FailAt n: only the n-th call; FailEvery n: every n-th; 0 for neither.
void injectAt(std::int32_t callNumber);
void injectEvery(std::int32_t interval);
void injectFault(Fault fault);

// Which fault the call of this number gets; kNone for most.
Fault faultFor(std::int32_t callNumber);
bool isFailure(Fault fault);

// The status that an Invoke with a failure returns, its EXCEPINFO and result
// set as the failure says.
HRESULT injectFailure(Fault fault, VARIANT* result, EXCEPINFO* exception);
// Replaces the answer of a call that succeeded; a failure (out of memory)
// leaves the result empty.
HRESULT replaceAnswer(Fault fault, VARIANT& result);

}  // namespace codewiz::fake
