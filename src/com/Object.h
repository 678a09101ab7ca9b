#pragma once

// COM objects written once: IUnknown for any set of interfaces, and the
// smart pointers that take over a new object's one reference.
#include <windows.h>

#include <unknwn.h>
#include <wrl/client.h>

#include <atomic>
#include <type_traits>
#include <utility>

#include "com/Module.h"

namespace codewiz::com {

using Microsoft::WRL::ComPtr;

// Takes over the one reference of a new object (nullptr stays empty). Not
// ComPtr::Attach: mingw-w64's adds a reference of its own, and the object
// would never go.
template <typename Interface>
ComPtr<Interface> adopt(Interface* object) {
  ComPtr<Interface> owner;
  *owner.GetAddressOf() = object;
  return owner;
}

// A new COM object whose one reference belongs to the returned pointer.
template <class T, class... Arguments>
ComPtr<T> makeObject(Arguments&&... arguments) {
  return adopt(new T(std::forward<Arguments>(arguments)...));
}

// An interface that answers for the interfaces it extends too, with the same
// function table: Chain<_Converter2, _Converter, IDispatch>.
template <class Interface, class... Bases>
struct Chain {
  static_assert((std::is_base_of_v<Bases, Interface> && ...),
                "a chain names the interfaces that the first extends");
};

namespace detail {

template <class Entry>
struct Answers {
  using Interface = Entry;
  static bool iid(REFIID iid) { return IsEqualIID(iid, __uuidof(Entry)); }
};

template <class Interface_, class... Bases>
struct Answers<Chain<Interface_, Bases...>> {
  using Interface = Interface_;
  static bool iid(REFIID iid) {
    return IsEqualIID(iid, __uuidof(Interface_)) || (IsEqualIID(iid, __uuidof(Bases)) || ...);
  }
};

template <class First, class...>
struct FirstOf {
  using Type = First;
};

}  // namespace detail

// QueryInterface, AddRef and Release for an object of the interfaces listed
// (each one an interface or a Chain). The object starts with one reference,
// which makeObject or adopt takes over, and deletes itself with the last; it
// counts among the live objects that keep its module loaded. IUnknown is the
// first interface's: one identity, whichever interface asks.
// The interfaces have no virtual destructor, by design: only the object's
// own Release deletes it, through the destructor below.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
template <class... Entries>
class ComObject : public detail::Answers<Entries>::Interface... {
 public:
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr)
      return E_POINTER;
    *object = interfaceFor(iid);
    if (*object == nullptr)
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG remaining = --references_;
    if (remaining == 0)
      delete this;
    return remaining;
  }

 protected:
  ComObject() { moduleUse.objectCreated(); }
  virtual ~ComObject() { moduleUse.objectDestroyed(); }

 private:
  void* interfaceFor(REFIID iid) {
    using First = typename detail::Answers<typename detail::FirstOf<Entries...>::Type>::Interface;
    if (IsEqualIID(iid, IID_IUnknown))
      return static_cast<IUnknown*>(static_cast<First*>(this));
    void* found = nullptr;
    // The first entry that answers, and no further.
    (void)((detail::Answers<Entries>::iid(iid) &&
            (found = static_cast<typename detail::Answers<Entries>::Interface*>(this))) ||
           ...);
    return found;
  }

  std::atomic<ULONG> references_{1};
};
#pragma GCC diagnostic pop

}  // namespace codewiz::com
