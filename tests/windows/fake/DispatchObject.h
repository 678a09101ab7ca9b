#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "FakeSupport.h"

namespace codewiz::fake {

// One member of a late-bound object: found by name (GetIDsOfNames), called
// by identifier (Invoke).
struct Member {
  DISPID id;
  const wchar_t* name;
};

// One Invoke call: its kind, its arguments in the order the script wrote
// them, and its result.
class Call {
 public:
  Call(WORD flags, const DISPPARAMS& parameters, VARIANT* result);

  // A method call or a property get (scripts often say both at once).
  bool isGet() const { return (flags_ & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) != 0; }
  bool isPut() const { return (flags_ & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0; }
  // DISP_E_MEMBERNOTFOUND for a call of the other kind, as automation answers.
  void requireGet() const;
  void requirePut() const;

  // The positional arguments; for a put, without the value put.
  UINT count() const { return positionalCount_; }
  // DISP_E_BADPARAMCOUNT unless least <= count() <= most.
  void expectArguments(UINT least, UINT most) const;
  // False for an argument left out in the middle (f a, , c) or at the end.
  bool has(UINT position) const;

  // A copy of the argument's value, followed through VT_BYREF.
  Variant argument(UINT position) const;
  std::wstring text(UINT position) const;
  std::int32_t integer(UINT position) const;
  // The value of a property put.
  Variant putValue() const;
  std::int32_t putInteger() const;

  void returnValue(Variant value);
  void returnText(std::wstring_view text) { returnValue(Variant::text(text)); }
  void returnInteger(std::int32_t number) { returnValue(Variant::integer(number)); }
  template <class T>
  void returnObject(const ComPtr<T>& object) {
    ComPtr<IDispatch> dispatch;
    throwIfFailed(object.As(&dispatch));
    returnValue(Variant::object(std::move(dispatch)));
  }

  // The same call made on another object's member: how a property that
  // holds an object takes arguments meant for that object's default member
  // (db.Parameters("name")).
  void forwardTo(IDispatch& target, DISPID member);

 private:
  UINT indexOf(UINT position) const;
  // DISP_E_TYPEMISMATCH, naming rgvarg[index], when the value does not convert.
  static Variant converted(Variant value, UINT index, VARTYPE type);

  WORD flags_;
  const DISPPARAMS& parameters_;
  VARIANT* result_;
  UINT positionalCount_;
};

// IDispatch of a late-bound object with a fixed member table. Members are
// found by name without regard to letter case, as automation does; a derived
// class answers calls in invoke(), throwing InvokeError (or codewiz::Failure,
// or com::Error) to fail them.
class DispatchObject : public com::ComObject<IDispatch> {
 public:
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** typeInfo) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID interfaceId, LPOLESTR* names, UINT nameCount,
                                          LCID locale, DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID interfaceId, LCID locale, WORD flags,
                                   DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                   UINT* argumentError) override;

 protected:
  DispatchObject() = default;

  virtual std::span<const Member> members() const = 0;
  virtual void invoke(DISPID member, Call& call) = 0;

 private:
  bool hasMember(DISPID member) const;
};

}  // namespace codewiz::fake
