/*
 * Answers IDispatch for the fake objects from a fixed member table, without type information.
 * GetIDsOfNames() turns a name into an identifier; Invoke() checks that identifier, wraps the raw
 * parameters in a Call and passes both to the derived class's invoke(). Failures on the way are
 * thrown, and Invoke() turns the types it knows into the HRESULT, EXCEPINFO and argument index
 * that automation expects. A Call only refers to the caller's DISPPARAMS and result, so it must
 * not outlive the Invoke() that made it.
 */
#include "DispatchObject.h"

#include <algorithm>
#include <cwchar>
#include <new>

#include "common/Status.h"
#include "common/Text.h"

namespace codewiz::fake {

// Text that cannot be converted is replaced whole by a fixed note, so that an error is still
// reported when its description is malformed.
std::wstring widenUtf8(std::string_view utf8) {
  return toWide(utf8ToUtf16(utf8).value_or(u"(a description that is not UTF-8)"));
}

namespace {

// A put carries its new value as its single named argument, and any other call must have none.
// putValue() relies on this when it reads rgvarg[0] without a check, as named arguments come first
// in that array.
bool namedArgumentsFit(WORD flags, const DISPPARAMS& parameters) {
  bool isPut = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  if (!isPut) {
    return parameters.cNamedArgs == 0;
  }
  return parameters.cNamedArgs == 1 && parameters.rgdispidNamedArgs[0] == DISPID_PROPERTYPUT;
}

HRESULT report(const InvokeError& error, EXCEPINFO* exception, UINT* argumentError) {
  if (error.status() != DISP_E_EXCEPTION) {
    if (argumentError != nullptr && error.argumentIndex() != InvokeError::kNoArgument) {
      *argumentError = error.argumentIndex();
    }
    return error.status();
  }
  // Without an EXCEPINFO the details have nowhere to go, so the caller gets the code itself
  // instead of DISP_E_EXCEPTION.
  if (exception == nullptr) {
    return error.code();
  }
  return com::raiseException(*exception, error.code(), com::Bstr(error.source()),
                             com::Bstr(error.description()));
}

// The error that a callee reported through Invoke, for passing on.
InvokeError calleeError(HRESULT status, com::ExceptionInfo& exception, UINT argumentError) {
  if (status != DISP_E_EXCEPTION) {
    return InvokeError::plain(status, argumentError);
  }
  // A callee may defer filling in the EXCEPINFO, so its fields are read only after this.
  exception.fillIn();
  return InvokeError::exception(exception->scode,
                                std::wstring(com::view(exception->bstrDescription)),
                                std::wstring(com::view(exception->bstrSource)));
}

}  // namespace

// For d(3) = x there are two arguments, one of them named, which leaves a positional count of 1.
Call::Call(WORD flags, const DISPPARAMS& parameters, VARIANT* result)
    : flags_(flags),
      parameters_(parameters),
      result_(result),
      positionalCount_(parameters.cArgs - parameters.cNamedArgs) {
  // The unsigned subtraction above would have wrapped in this case; throwing keeps a Call with
  // such a count from coming into being.
  if (parameters.cNamedArgs > parameters.cArgs) {
    throw InvokeError::plain(E_INVALIDARG);
  }
  if (!namedArgumentsFit(flags, parameters)) {
    throw InvokeError::plain(isPut() ? DISP_E_PARAMNOTFOUND : DISP_E_NONAMEDARGS);
  }
}

void Call::requireGet() const {
  if (!isGet()) {
    throw InvokeError::plain(DISP_E_MEMBERNOTFOUND);
  }
}

void Call::requirePut() const {
  if (!isPut()) {
    throw InvokeError::plain(DISP_E_MEMBERNOTFOUND);
  }
}

void Call::expectArguments(UINT least, UINT most) const {
  if (positionalCount_ < least || positionalCount_ > most) {
    throw InvokeError::plain(DISP_E_BADPARAMCOUNT);
  }
}

// An argument skipped in the middle arrives as a VT_ERROR placeholder, while one dropped at the
// end is not in the array at all. The bounds test comes first because indexOf() needs a position
// below the count.
bool Call::has(UINT position) const {
  if (position >= positionalCount_) {
    return false;
  }
  const VARIANT& value = parameters_.rgvarg[indexOf(position)];
  return !(V_VT(&value) == VT_ERROR && V_ERROR(&value) == DISP_E_PARAMNOTFOUND);
}

// For f a, b, c the argument a has position 0 and index 2. For the put p(a) = v there are two
// entries, so a is at index 1 and v at index 0.
UINT Call::indexOf(UINT position) const {
  // rgvarg holds the arguments last to first, after the named ones.
  return parameters_.cArgs - 1 - position;
}

Variant Call::argument(UINT position) const {
  if (!has(position)) {
    throw InvokeError::plain(DISP_E_PARAMNOTFOUND);
  }
  return Variant::copyOf(parameters_.rgvarg[indexOf(position)]);
}

// The index serves only to name the argument in the error. Overflow keeps its own status, so
// 3000000000 read as an integer gives DISP_E_OVERFLOW, while other failed conversions become a
// type mismatch.
Variant Call::converted(Variant value, UINT index, VARTYPE type) {
  // Null converts to nothing; not all versions of VariantChangeType say so.
  if (value.type() == VT_NULL) {
    throw InvokeError::plain(DISP_E_TYPEMISMATCH, index);
  }
  Variant result;
  HRESULT status = VariantChangeTypeEx(result.get(), value.get(), LOCALE_USER_DEFAULT, 0, type);
  if (FAILED(status)) {
    throw InvokeError::plain(status == DISP_E_OVERFLOW ? status : DISP_E_TYPEMISMATCH, index);
  }
  return result;
}

std::wstring Call::text(UINT position) const {
  Variant value = converted(argument(position), indexOf(position), VT_BSTR);
  // The length comes from the BSTR and not from a terminator, so text with a zero character inside
  // is kept whole.
  return std::wstring(V_BSTR(value.get()), SysStringLen(V_BSTR(value.get())));
}

std::int32_t Call::integer(UINT position) const {
  return V_I4(converted(argument(position), indexOf(position), VT_I4).get());
}

Variant Call::putValue() const {
  requirePut();
  return Variant::copyOf(parameters_.rgvarg[0]);
}

std::int32_t Call::putInteger() const {
  return V_I4(converted(putValue(), 0, VT_I4).get());
}

void Call::returnValue(Variant value) {
  // A caller that wants no result passes null, and the value is then simply dropped.
  if (result_ == nullptr) {
    return;
  }
  // The old content is freed first, so the caller's VARIANT must be initialised. release() then
  // hands ownership over without another copy.
  VariantClear(result_);
  *result_ = value.release();
}

// Flags, arguments and result pointer go on unchanged, so the target writes straight into the
// caller's result. A failure is rebuilt as an InvokeError and reaches the caller as if this object
// had raised it.
void Call::forwardTo(IDispatch& target, DISPID member) {
  com::ExceptionInfo exception;
  UINT argumentError = 0;
  HRESULT status = target.Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, flags_,
                                 const_cast<DISPPARAMS*>(&parameters_), result_, exception.get(),
                                 &argumentError);
  if (FAILED(status)) {
    throw calleeError(status, exception, argumentError);
  }
}

HRESULT STDMETHODCALLTYPE DispatchObject::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) {
    return E_POINTER;
  }
  *count = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE DispatchObject::GetTypeInfo(UINT, LCID, ITypeInfo** typeInfo) {
  if (typeInfo == nullptr) {
    return E_POINTER;
  }
  *typeInfo = nullptr;
  return DISP_E_BADINDEX;
}

HRESULT STDMETHODCALLTYPE DispatchObject::GetIDsOfNames(REFIID interfaceId, LPOLESTR* names,
                                                        UINT nameCount, LCID, DISPID* ids) {
  if (interfaceId != IID_NULL) {
    return DISP_E_UNKNOWNINTERFACE;
  }
  if (names == nullptr || ids == nullptr || nameCount == 0) {
    return E_INVALIDARG;
  }
  // names[0] is the member and the rest are names of its arguments. A known member asked for with
  // two argument names yields its identifier and two DISPID_UNKNOWN, and the call still fails.
  std::span<const Member> table = members();
  auto found = std::find_if(table.begin(), table.end(), [&](const Member& member) {
    return _wcsicmp(member.name, names[0]) == 0;
  });
  ids[0] = found == table.end() ? DISPID_UNKNOWN : found->id;
  // No member takes named arguments.
  std::fill(ids + 1, ids + nameCount, DISPID_UNKNOWN);
  return ids[0] == DISPID_UNKNOWN || nameCount > 1 ? DISP_E_UNKNOWNNAME : S_OK;
}

HRESULT STDMETHODCALLTYPE DispatchObject::Invoke(DISPID member, REFIID interfaceId, LCID,
                                                 WORD flags, DISPPARAMS* parameters,
                                                 VARIANT* result, EXCEPINFO* exception,
                                                 UINT* argumentError) {
  if (interfaceId != IID_NULL) {
    return DISP_E_UNKNOWNINTERFACE;
  }
  if (parameters == nullptr) {
    return E_INVALIDARG;
  }
  // Derived classes rely on this check when their default case stands for one remaining member.
  if (!hasMember(member)) {
    return DISP_E_MEMBERNOTFOUND;
  }
  // C++ exceptions must not cross a COM call. The Call is built inside the block because its
  // constructor throws too.
  try {
    Call call(flags, *parameters, result);
    invoke(member, call);
    return S_OK;
  } catch (const InvokeError& error) {
    return report(error, exception, argumentError);
  } catch (const com::Error& error) {
    return report(InvokeError::plain(error.status()), exception, argumentError);
  } catch (const Failure& failure) {
    auto code = static_cast<HRESULT>(failure.status());
    return report(InvokeError::exception(code, widenUtf8(failure.detail())), exception,
                  argumentError);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

bool DispatchObject::hasMember(DISPID member) const {
  std::span<const Member> table = members();
  return std::any_of(table.begin(), table.end(),
                     [member](const Member& entry) { return entry.id == member; });
}

}  // namespace codewiz::fake
