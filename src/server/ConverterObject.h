#pragma once

#include <windows.h>
#include <oaidl.h>

#include "Tessimcodewiz.h"
#include "com/Object.h"
#include "wizard/Converter.h"

namespace codewiz::server {

// The creatable class: the wizard's Converter behind the dual interface
// _Converter2, which extends _Converter. Like the Converter it wraps, it holds
// no generation state.
//
// One function table serves both interfaces: _Converter's slots begin
// _Converter2's.
class ConverterObject final
    : public com::ComObject<com::Chain<_Converter2, _Converter, IDispatch>, ISupportErrorInfo> {
 public:
  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** typeInfo) override;
  // Answers from the type library, so a library that can't be loaded makes name lookup fail, while
  // Invoke with a known identifier doesn't need it.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override;
  // Accepts positional arguments only; result, exception and argumentError may each be null.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                   DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                   UINT* argumentError) override;

  // _Converter
  HRESULT STDMETHODCALLTYPE Init(IDispatch** db) override;
  // procedureName is both input and output: its string is freed and replaced, so it must be a BSTR
  // the caller owns.
  HRESULT STDMETHODCALLTYPE GenProcCodeForVBClass(BSTR* pkgName, BSTR* procedureName,
                                                  BSTR* result) override;
  HRESULT STDMETHODCALLTYPE GenCodeForVBModule(BSTR* pkgName, BSTR* result) override;
  HRESULT STDMETHODCALLTYPE GenProcCodeForVBModule(BSTR* pkgName, BSTR* procedureName,
                                                   BSTR* result) override;
  HRESULT STDMETHODCALLTYPE GenCodeForVBScript(BSTR* pkgName, BSTR* result) override;
  HRESULT STDMETHODCALLTYPE GenProcCodeForVBScript(BSTR* pkgName, BSTR* procedureName,
                                                   BSTR* result) override;
  HRESULT STDMETHODCALLTYPE GenVBClass(BSTR* pkgName, BSTR* result) override;
  HRESULT STDMETHODCALLTYPE GenVBClassHeader(BSTR* pkgName, BSTR* result) override;

  // _Converter2
  HRESULT STDMETHODCALLTYPE DescribePackage(BSTR* pkgName, BSTR* result) override;

  // ISupportErrorInfo
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override;

 private:
  using WholePackage = GenerationResult (Converter::*)(const std::u16string&);
  using OneSubprogram = GenerationResult (Converter::*)(const std::u16string&, std::u16string&);

  // A failure is returned as its status and set as the thread's error info,
  // naming the interface that defines the operation.
  HRESULT generate(WholePackage operation, BSTR* pkgName, BSTR* result,
                   REFIID definedBy = IID__Converter);
  HRESULT generate(OneSubprogram operation, BSTR* pkgName, BSTR* procedureName, BSTR* result);
  // Writes result on success and leaves it alone when generation failed; generate has already set
  // it to null by then.
  HRESULT finish(GenerationResult generated, BSTR* result, REFIID definedBy);
  HRESULT invokeInit(DISPPARAMS& parameters, VARIANT* result, UINT* argumentError);
  HRESULT invokeGeneration(DISPID id, DISPPARAMS& parameters, VARIANT* result, EXCEPINFO* exception,
                           UINT* argumentError);
  HRESULT typeInfo(ITypeInfo** info);

  Converter converter_;
  com::ComPtr<ITypeInfo> typeInfo_;
};

}  // namespace codewiz::server
