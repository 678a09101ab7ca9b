/*
 * Declares the COM class factory, a heap object that lives by its reference count and is neither
 * copied nor assigned.
 */
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <atomic>

namespace codewiz::server {

// Makes Converter objects; one per DllGetClassObject call.
class ClassFactory final : public IClassFactory {
 public:
  ClassFactory();
  ~ClassFactory();
  ClassFactory(const ClassFactory&) = delete;
  ClassFactory& operator=(const ClassFactory&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

 private:
  // Starts at one, owned by whoever constructs the factory; that owner must release it once
  // QueryInterface has handed out further references.
  std::atomic<ULONG> references_{1};
};

}  // namespace codewiz::server
