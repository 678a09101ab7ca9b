/*
 * Chooses which metadata calls misbehave and makes what they return. The settings are
 * process-wide: a call number or an interval, and one fault, and nothing is injected until both
 * are set. MetadataWrapper::Invoke passes each call's number to faultFor, then either lets
 * injectFailure stand in for the call or hands the finished answer to replaceAnswer.
 */
#include "MetadataFaults.h"

#include <atomic>
#include <cwchar>
#include <new>
#include <string>

#include "DispatchObject.h"
#include "MetadataDispatch.h"

namespace codewiz::fake {

namespace {

struct FaultName {
  Fault fault;
  const wchar_t* name;
};

// Must hold the same faults that isFailure accepts: one outside that range would let the call run
// and then go to replaceAnswer.
constexpr FaultName kFailures[] = {
    {Fault::kException, L"exception"},
    {Fault::kFail, L"E_FAIL"},
    {Fault::kDisconnected, L"RPC_E_DISCONNECTED"},
    {Fault::kOutOfMemory, L"E_OUTOFMEMORY"},
    {Fault::kEmpty, L"Empty"},
};

constexpr FaultName kAnswers[] = {
    {Fault::kNull, L"Null"},
    {Fault::kError, L"Error"},
    {Fault::kUnknown, L"Unknown"},
    {Fault::kForeignObject, L"ForeignObject"},
    {Fault::kArray, L"Array"},
    {Fault::kText, L"Text"},
    {Fault::kNumber, L"Number"},
    {Fault::kOverflow, L"Overflow"},
    {Fault::kTextWithNul, L"TextWithNul"},
    {Fault::kNullText, L"NullText"},
};

template <std::size_t size>
Fault named(const FaultName (&table)[size], std::wstring_view name) {
  // The copy supplies the terminating NUL that _wcsicmp needs and a string_view does not promise.
  const std::wstring text(name);
  for (const FaultName& entry : table) {
    if (_wcsicmp(entry.name, text.c_str()) == 0)
      return entry.fault;
  }
  return Fault::kNone;
}

std::atomic<std::int32_t> injectedAt{0};
std::atomic<std::int32_t> injectedEvery{0};
std::atomic<Fault> injected{Fault::kNone};

constexpr HRESULT kServerError = static_cast<HRESULT>(0x80040E14);

// What a facility of another kind might hand out: counted among the live
// objects, so that a caller that keeps one shows, but not among the calls of
// the metadata layer.
class CountedLive {
 protected:
  CountedLive() { ++liveMetadataWrappers; }
  ~CountedLive() { --liveMetadataWrappers; }
};

// An object with IUnknown only: no late binding at all.
class PlainUnknown final : public com::ComObject<IUnknown>, private CountedLive {};

// A dispatch object that is no metadata object: it has no member at all.
class ForeignObject final : public DispatchObject, private CountedLive {
 private:
  std::span<const Member> members() const override { return {}; }
  void invoke(DISPID, Call&) override {}
};

Variant arrayHolding(Variant answer) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 2);
  if (array == nullptr)
    throw InvokeError::plain(E_OUTOFMEMORY);
  LONG index = 0;
  // SafeArrayPutElement stores a copy, so answer and text still free their own contents on return.
  SafeArrayPutElement(array, &index, answer.get());
  index = 1;
  Variant text = Variant::text(L"and more");
  SafeArrayPutElement(array, &index, text.get());
  Variant value;
  V_VT(value.get()) = VT_ARRAY | VT_VARIANT;
  // From here value owns the array, which is why nothing here destroys it.
  V_ARRAY(value.get()) = array;
  return value;
}

Variant textWithNul(const Variant& answer) {
  std::wstring text = L"text";
  // The length comes from SysStringLen, so NULs already in the answer survive. The answer "PKG"
  // becomes 3 + 1 + 5 = 9 characters, of which a reader that stops at the first NUL sees 3.
  if (answer.type() == VT_BSTR)
    text.assign(V_BSTR(&*answer), SysStringLen(V_BSTR(&*answer)));
  text += L'\0';
  text += L"after";
  return Variant::text(text);
}

Variant replacement(Fault fault, Variant answer) {
  Variant value;
  VARIANT& out = *value.get();
  switch (fault) {
    case Fault::kNull:
      V_VT(&out) = VT_NULL;
      break;
    case Fault::kError:
      V_VT(&out) = VT_ERROR;
      V_ERROR(&out) = DISP_E_PARAMNOTFOUND;
      break;
    case Fault::kUnknown:
      V_VT(&out) = VT_UNKNOWN;
      // Detach passes the object's one reference to the variant, whose clearing releases it.
      V_UNKNOWN(&out) = makeObject<PlainUnknown>().Detach();
      break;
    case Fault::kForeignObject:
      return Variant::object(makeObject<ForeignObject>());
    case Fault::kArray:
      return arrayHolding(std::move(answer));
    case Fault::kText:
      return Variant::text(L"not a number");
    case Fault::kNumber:
      return Variant::integer(7);
    case Fault::kOverflow:
      return Variant::integer(32768);
    case Fault::kTextWithNul:
      return textWithNul(answer);
    case Fault::kNullText:
      V_VT(&out) = VT_BSTR;
      V_BSTR(&out) = nullptr;
      break;
    default:
      return answer;
  }
  return value;
}

}  // namespace

Fault failureNamed(std::wstring_view name) {
  return named(kFailures, name);
}

Fault answerNamed(std::wstring_view name) {
  return named(kAnswers, name);
}

// Each of the two setters clears the other's setting, so the later call wins: injectAt(3) and then
// injectEvery(5) hits calls 5, 10 and 15, but not 3. A 0 given to either turns both off.
void injectAt(std::int32_t callNumber) {
  injectedAt = callNumber;
  injectedEvery = 0;
}

void injectEvery(std::int32_t interval) {
  injectedEvery = interval;
  injectedAt = 0;
}

void injectFault(Fault fault) {
  injected = fault;
}

Fault faultFor(std::int32_t callNumber) {
  // Read once, so that the test for 0 and the division use the same number even if another thread
  // changes the setting. With an interval of 3, calls 3, 6 and 9 are hit; a setting of 0 matches
  // no call, as numbering starts at 1.
  const std::int32_t every = injectedEvery;
  const bool hit = callNumber == injectedAt || (every > 0 && callNumber % every == 0);
  return hit ? injected.load() : Fault::kNone;
}

bool isFailure(Fault fault) {
  // Relies on the order of the enumerators: a new failure has to stand between kException and
  // kEmpty.
  return fault >= Fault::kException && fault <= Fault::kEmpty;
}

HRESULT injectFailure(Fault fault, VARIANT* result, EXCEPINFO* exception) {
  switch (fault) {
    case Fault::kException:
      // With nowhere to put source and description, the server's code itself becomes the status.
      if (exception == nullptr)
        return kServerError;
      return com::raiseException(
          *exception, kServerError, com::Bstr(L"TessimFake"),
          com::Bstr(L"the database server reported an error (an injected fault)"));
    case Fault::kFail:
      return E_FAIL;
    case Fault::kDisconnected:
      return RPC_E_DISCONNECTED;
    case Fault::kOutOfMemory:
      return E_OUTOFMEMORY;
    default:
      if (result != nullptr)
        VariantInit(result);
      return S_OK;
  }
}

HRESULT replaceAnswer(Fault fault, VARIANT& result) {
  // The bitwise copy moves ownership: answer now frees the string, array or object if building the
  // replacement throws.
  Variant answer;
  *answer.get() = result;
  // VariantInit only resets the type. VariantClear would free what answer has just taken over. It
  // also leaves the result empty on each error path below.
  VariantInit(&result);
  // No C++ exception may cross the COM boundary, so each kind thrown here becomes a status.
  try {
    result = replacement(fault, std::move(answer)).release();
  } catch (const InvokeError& error) {
    return error.status();
  } catch (const com::Error& error) {
    return error.status();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace codewiz::fake
