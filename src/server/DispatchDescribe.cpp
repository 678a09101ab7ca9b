/*
 * Reads database metadata by making late-bound calls on the facility's objects. DispatchDatabase
 * describes a name and wraps the object it gets back; that wrapper hands out attributes by name or
 * position, and an attribute's value may again be such an object. Each invocation goes through
 * `call`, which throws a Failure when the call fails, and the results are converted from
 * automation variants to the wizard's own types. The objects stay referenced by their wrappers,
 * while the arguments and results of a call live only as long as the method that makes it.
 */
#include "server/DispatchDescribe.h"

#include <string>

#include "com/DispatchIds.h"
#include "common/Status.h"
#include "common/Text.h"

namespace codewiz::server {

using com::Bstr;
using com::ComPtr;
using com::u16;
namespace dispid = com::dispid;

namespace {

[[noreturn]] void fail(HRESULT status, const std::string& what, com::ExceptionInfo& exception) {
  // Any other status comes from the call mechanism itself, such as an unknown member, and the
  // exception record then holds nothing to read.
  if (status != DISP_E_EXCEPTION) {
    throw Failure(static_cast<Status>(status), what + " failed");
  }
  // An object may put off filling in its exception details, so this has to come before the fields
  // are read.
  exception.fillIn();
  // An exception carries either an scode or a wCode. With scode 0 and wCode 13 the status becomes
  // 0x800A000D.
  const HRESULT reported = exception->scode != 0
                               ? exception->scode
                               : static_cast<HRESULT>(0x800A0000u | exception->wCode);
  std::string detail = what + " failed";
  if (exception->bstrDescription != nullptr) {
    detail += ": " + utf16ToUtf8(u16(exception->bstrDescription));
  }
  throw Failure(static_cast<Status>(reported), detail);
}

// One late-bound call as a Visual Basic client makes it: a method or property
// get, the arguments given last first.
void call(IDispatch& object, DISPID id, VARIANT* arguments, UINT argumentCount,
          com::Variant& result, const std::string& what) {
  // The last two members belong together: no named arguments, hence a null list of their
  // identifiers.
  DISPPARAMS parameters{arguments, nullptr, argumentCount, 0};
  com::ExceptionInfo exception;
  UINT argumentError = 0;
  const HRESULT status =
      object.Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                    &parameters, result.get(), exception.get(), &argumentError);
  if (FAILED(status))
    fail(status, what, exception);
}

ComPtr<IDispatch> requireObject(com::Variant& result, const std::string& what) {
  VARIANT* value = result.get();
  if (V_VT(value) == (VT_DISPATCH | VT_BYREF)) {
    // The ComPtr adds its own reference, so the object outlives the result variant that delivered
    // it. A null reference falls through to the failure below.
    ComPtr<IDispatch> object = *V_DISPATCHREF(value);
    if (object)
      return object;
  } else if (V_VT(value) == VT_DISPATCH && V_DISPATCH(value) != nullptr) {
    return V_DISPATCH(value);
  } else if (V_VT(value) == VT_UNKNOWN && V_UNKNOWN(value) != nullptr) {
    ComPtr<IDispatch> object;
    // An object given as plain IUnknown will do only if it also supports late binding.
    if (SUCCEEDED(V_UNKNOWN(value)->QueryInterface(IID_PPV_ARGS(&object))))
      return object;
  }
  throw Failure(Status::kTypeMismatch, what + " gave no object");
}

std::int32_t toLong(com::Variant& result, const std::string& what) {
  com::Variant number;
  // Converting, not just reading, accepts any numeric kind the object chooses, such as a 16-bit
  // integer, and text that reads as a number.
  const HRESULT status = VariantChangeType(number.get(), result.get(), 0, VT_I4);
  if (FAILED(status)) {
    throw Failure(static_cast<Status>(status), what + " gave no number");
  }
  return V_I4(number.get());
}

// A value of the facility as the wizard's own variant.
codewiz::Variant toVariant(com::Variant& result) {
  com::Variant value;
  // Follows a reference and copies what it refers to, so the cases below need not deal with
  // by-reference forms.
  if (FAILED(VariantCopyInd(value.get(), result.get()))) {
    throw Failure(Status::kTypeMismatch, "the value could not be read");
  }
  VARIANT* v = value.get();
  switch (V_VT(v)) {
    case VT_EMPTY:
      return Empty{};
    case VT_NULL:
      return Null{};
    case VT_BOOL:
      return V_BOOL(v) != VARIANT_FALSE;
    case VT_BSTR:
      return u16(V_BSTR(v));
    case VT_DISPATCH:
    case VT_UNKNOWN: {
      // IDispatch derives from IUnknown and both pointers share the same place in the variant, so
      // one test serves both cases. A null object is returned as an empty pointer, not as a
      // failure.
      if (V_UNKNOWN(v) == nullptr)
        return std::shared_ptr<MetadataObject>();
      ComPtr<IDispatch> object;
      if (FAILED(V_UNKNOWN(v)->QueryInterface(IID_PPV_ARGS(&object)))) {
        throw Failure(Status::kTypeMismatch, "the value is an object without late binding");
      }
      return std::make_shared<DispatchMetadataObject>(std::move(object));
    }
    default:
      break;
  }
  // The remaining kinds are tried as a 32-bit integer, then as a double, then as text. 3000000000
  // overflows the integer and so comes back as a double.
  com::Variant converted;
  if (SUCCEEDED(VariantChangeType(converted.get(), v, 0, VT_I4)))
    return std::int32_t{V_I4(converted.get())};
  if (SUCCEEDED(VariantChangeType(converted.get(), v, 0, VT_R8)))
    return V_R8(converted.get());
  if (SUCCEEDED(VariantChangeType(converted.get(), v, 0, VT_BSTR))) {
    return u16(V_BSTR(converted.get()));
  }
  throw Failure(Status::kTypeMismatch, "the value is of a kind the wizard does not read");
}

}  // namespace

std::shared_ptr<MetadataObject> DispatchDatabase::describe(std::u16string& name) {
  Bstr text(name);
  // The argument only refers to `text`, which therefore has to stay alive until the call is over.
  com::Variant argument = com::Variant::byRef(text);
  com::Variant result;
  call(*database_.Get(), dispid::kDescribe, argument.get(), 1, result, "the describe operation");
  return std::make_shared<DispatchMetadataObject>(requireObject(result, "the describe operation"));
}

DispatchMetadataObject::DispatchMetadataObject(ComPtr<IDispatch> object)
    : object_(std::move(object)) {
  object_.As(&identity_);
}

std::int32_t DispatchMetadataObject::type() {
  com::Variant result;
  call(*object_.Get(), dispid::kObjectType, nullptr, 0, result, "reading the type");
  return toLong(result, "reading the type");
}

std::int32_t DispatchMetadataObject::count() {
  com::Variant result;
  call(*object_.Get(), dispid::kObjectCount, nullptr, 0, result, "reading the count");
  return toLong(result, "reading the count");
}

std::shared_ptr<MetadataAttribute> DispatchMetadataObject::attribute(const std::u16string& name) {
  Bstr text(name);
  // A plain VARIANT, since `text` keeps ownership of the string; a variant that cleared itself
  // would free it a second time.
  VARIANT argument;
  V_VT(&argument) = VT_BSTR;
  V_BSTR(&argument) = text.get();
  com::Variant result;
  const std::string what = "reading the attribute \"" + utf16ToUtf8(name) + "\"";
  // The object's default member looks up the attribute; this overload passes it a string and the
  // next one a number.
  call(*object_.Get(), DISPID_VALUE, &argument, 1, result, what);
  return std::make_shared<DispatchMetadataAttribute>(requireObject(result, what));
}

std::shared_ptr<MetadataAttribute> DispatchMetadataObject::attribute(std::int32_t position) {
  // Passed by reference, so it needs a variable of the exact automation type that lives through
  // the call.
  LONG index = position;
  com::Variant argument = com::Variant::byRef(index);
  com::Variant result;
  const std::string what = "reading the entry at position " + std::to_string(position);
  call(*object_.Get(), DISPID_VALUE, argument.get(), 1, result, what);
  return std::make_shared<DispatchMetadataAttribute>(requireObject(result, what));
}

codewiz::Variant DispatchMetadataAttribute::defaultValue() {
  com::Variant result;
  // Invokes the attribute's default member with no arguments, whereas value() asks for a member by
  // its name.
  call(*attribute_.Get(), DISPID_VALUE, nullptr, 0, result, "reading the value");
  return toVariant(result);
}

codewiz::Variant DispatchMetadataAttribute::value() {
  LPOLESTR memberName = const_cast<LPOLESTR>(L"value");
  // The identifier is asked of the object on each call, so nothing is assumed about its number. An
  // object without the member fails here, before anything is invoked.
  DISPID id = DISPID_UNKNOWN;
  const HRESULT status =
      attribute_->GetIDsOfNames(IID_NULL, &memberName, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(status)) {
    throw Failure(static_cast<Status>(status), "the attribute has no member \"value\"");
  }
  com::Variant result;
  call(*attribute_.Get(), id, nullptr, 0, result, "reading \"value\"");
  return toVariant(result);
}

std::u16string DispatchMetadataAttribute::name() {
  com::Variant result;
  call(*attribute_.Get(), dispid::kAttributeName, nullptr, 0, result, "reading the name");
  com::Variant text;
  // The name may arrive as another kind or by reference; the conversion settles both before the
  // string is read.
  const HRESULT status = VariantChangeType(text.get(), result.get(), 0, VT_BSTR);
  if (FAILED(status))
    throw Failure(static_cast<Status>(status), "the name is not text");
  return u16(V_BSTR(text.get()));
}

}  // namespace codewiz::server
