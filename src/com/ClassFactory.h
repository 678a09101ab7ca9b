#pragma once

// The class object of an in-process server that makes one class.
#include <windows.h>

#include <unknwn.h>

#include <new>

#include "com/Module.h"
#include "com/Object.h"
#include "com/Owned.h"

namespace codewiz::com {

// Makes objects of the class T, which has a constructor without arguments.
template <class T>
class ClassFactory final : public ComObject<IClassFactory> {
 public:
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (object == nullptr)
      return E_POINTER;
    *object = nullptr;
    if (outer != nullptr)
      return CLASS_E_NOAGGREGATION;
    try {
      return makeObject<T>()->QueryInterface(iid, object);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (const Error& error) {
      return error.status();
    }
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    moduleUse.lock(lock != FALSE);
    return S_OK;
  }
};

// What DllGetClassObject answers for a server whose one class, `served`, is
// made as T: a new class factory for each call.
template <class T>
HRESULT getClassObject(REFCLSID served, REFCLSID clsid, REFIID iid, void** object) {
  if (object == nullptr)
    return E_POINTER;
  *object = nullptr;
  if (!IsEqualCLSID(clsid, served))
    return CLASS_E_CLASSNOTAVAILABLE;
  try {
    return makeObject<ClassFactory<T>>()->QueryInterface(iid, object);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace codewiz::com
