/*
 * Creates ConverterObject instances for COM clients. The factory counts its own references and
 * deletes itself at the last Release, and it reports its construction and destruction through
 * objectCreated and objectDestroyed.
 */
#include "server/ClassFactory.h"

#include <new>

#include "server/ComSupport.h"
#include "server/ConverterObject.h"
#include "server/ServerModule.h"

namespace codewiz::server {

ClassFactory::ClassFactory() {
  objectCreated();
}
ClassFactory::~ClassFactory() {
  objectDestroyed();
}

HRESULT ClassFactory::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr)
    return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG ClassFactory::AddRef() {
  return ++references_;
}

ULONG ClassFactory::Release() {
  const ULONG remaining = --references_;
  if (remaining == 0)
    delete this;
  return remaining;
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
  if (object == nullptr)
    return E_POINTER;
  *object = nullptr;
  if (outer != nullptr)
    return CLASS_E_NOAGGREGATION;
  // The new object's first reference belongs to this local pointer, and QueryInterface adds the
  // caller's. If the interface is refused, the local pointer releases the object and it goes.
  const ComPtr<_Converter> converter = adopt<_Converter>(new (std::nothrow) ConverterObject());
  if (!converter)
    return E_OUTOFMEMORY;
  return converter->QueryInterface(iid, object);
}

HRESULT ClassFactory::LockServer(BOOL lock) {
  // A BOOL may hold other values than TRUE, so anything nonzero counts as a lock.
  lockServer(lock != FALSE);
  return S_OK;
}

}  // namespace codewiz::server
