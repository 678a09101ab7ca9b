/*
 * Lets late-bound callers walk a tree of descriptions. Each call on a wrapper enters
 * MetadataWrapper::Invoke, which numbers it, asks for a fault and hands the rest to
 * DispatchObject::Invoke. An object answers its default member with a new wrapper around the
 * attribute found, and toAutomation wraps an attribute's value again when it is itself a metadata
 * object.
 */
#include "MetadataDispatch.h"

#include <type_traits>
#include <utility>
#include <variant>

#include "MetadataFaults.h"
#include "com/DispatchIds.h"

namespace codewiz::fake {

namespace dispid = com::dispid;

HRESULT STDMETHODCALLTYPE MetadataWrapper::Invoke(DISPID member, REFIID interfaceId, LCID locale,
                                                  WORD flags, DISPPARAMS* parameters,
                                                  VARIANT* result, EXCEPINFO* exception,
                                                  UINT* argumentError) {
  // Counted before anything can fail, so failing calls use up a number too. The first call after
  // the count was 0 is number 1, and the atomic increment gives calls on two threads different
  // numbers.
  const Fault fault = faultFor(++metadataInvokeCount);
  // A failure returns before the member is looked at, so even wrong arguments go unnoticed.
  if (isFailure(fault))
    return injectFailure(fault, result, exception);
  const HRESULT status = DispatchObject::Invoke(member, interfaceId, locale, flags, parameters,
                                                result, exception, argumentError);
  // A caller that passes no result keeps the plain status, though the call has used up its number.
  if (fault != Fault::kNone && SUCCEEDED(status) && result != nullptr)
    return replaceAnswer(fault, *result);
  return status;
}

MetadataWrapper::MetadataWrapper() {
  ++liveMetadataWrappers;
}

MetadataWrapper::~MetadataWrapper() {
  --liveMetadataWrappers;
}

MetadataObjectDispatch::MetadataObjectDispatch(std::shared_ptr<MetadataObject> object)
    : object_(std::move(object)) {}

std::span<const Member> MetadataObjectDispatch::members() const {
  static constexpr Member table[] = {
      {dispid::kObjectType, L"Type"}, {dispid::kObjectCount, L"Count"}, {DISPID_VALUE, L"Item"}};
  return table;
}

void MetadataObjectDispatch::invoke(DISPID member, Call& call) {
  call.requireGet();
  switch (member) {
    case dispid::kObjectType:
      call.expectArguments(0, 0);
      call.returnInteger(object_->type());
      break;
    case dispid::kObjectCount:
      call.expectArguments(0, 0);
      call.returnInteger(object_->count());
      break;
    // Of the ids in the table only DISPID_VALUE is left for this branch.
    default:
      answerAttribute(call);
      break;
  }
}

void MetadataObjectDispatch::answerAttribute(Call& call) {
  call.expectArguments(1, 1);
  // The variant type decides, not the content: the text "0" is looked up as a name, the number 0
  // as a position.
  std::shared_ptr<MetadataAttribute> attribute = call.argument(0).type() == VT_BSTR
                                                     ? object_->attribute(toU16(call.text(0)))
                                                     : object_->attribute(call.integer(0));
  // Asking twice for one attribute gives two COM objects that share one description, and both
  // count as live.
  call.returnObject(makeObject<MetadataAttributeDispatch>(std::move(attribute)));
}

MetadataAttributeDispatch::MetadataAttributeDispatch(std::shared_ptr<MetadataAttribute> attribute)
    : attribute_(std::move(attribute)) {}

std::span<const Member> MetadataAttributeDispatch::members() const {
  static constexpr Member table[] = {{DISPID_VALUE, L"_Default"},
                                     {dispid::kAttributeName, L"Name"},
                                     {dispid::kAttributeValue, L"value"}};
  return table;
}

void MetadataAttributeDispatch::invoke(DISPID member, Call& call) {
  call.requireGet();
  if (member == dispid::kAttributeName) {
    call.expectArguments(0, 0);
    return call.returnText(toWide(attribute_->name()));
  }
  Variant value = toAutomation(member == dispid::kAttributeValue ? attribute_->value()
                                                                 : attribute_->defaultValue());
  // attribute.value(0): arguments for the default member of the object held.
  if (call.count() > 0 && value.type() == VT_DISPATCH && V_DISPATCH(value.get()) != nullptr) {
    // The local value holds the reference that keeps the object alive during the forwarded call.
    return call.forwardTo(*V_DISPATCH(value.get()), DISPID_VALUE);
  }
  // Reached with arguments only if the value is no object, or a null one: nothing could take them.
  call.expectArguments(0, 0);
  call.returnValue(std::move(value));
}

Variant toAutomation(const codewiz::Variant& value) {
  // A new alternative of the core's variant needs its own branch here: without one it compiles and
  // returns the untouched result.
  return std::visit(
      [](const auto& held) -> Variant {
        using Held = std::decay_t<decltype(held)>;
        Variant result;
        VARIANT& out = *result.get();
        if constexpr (std::is_same_v<Held, Null>) {
          V_VT(&out) = VT_NULL;
        } else if constexpr (std::is_same_v<Held, bool>) {
          V_VT(&out) = VT_BOOL;
          // VARIANT_TRUE is -1, so a bool cannot simply be assigned.
          V_BOOL(&out) = held ? VARIANT_TRUE : VARIANT_FALSE;
        } else if constexpr (std::is_same_v<Held, std::int32_t>) {
          return Variant::integer(held);
        } else if constexpr (std::is_same_v<Held, double>) {
          V_VT(&out) = VT_R8;
          V_R8(&out) = held;
        } else if constexpr (std::is_same_v<Held, std::u16string>) {
          return Variant::text(toWide(held));
        } else if constexpr (std::is_same_v<Held, std::shared_ptr<MetadataObject>>) {
          ComPtr<IDispatch> object;
          // A null pointer must not be wrapped, as the wrapper's calls dereference it unchecked.
          if (held) {
            object = makeObject<MetadataObjectDispatch>(held);
          }
          return Variant::object(std::move(object));
        }
        return result;
      },
      value);
}

}  // namespace codewiz::fake
