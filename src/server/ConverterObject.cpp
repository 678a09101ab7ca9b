/*
 * Exposes the wizard's converter to COM clients, both through the function table and through
 * late-bound Invoke calls. Invoke checks and unpacks the arguments, then calls the same interface
 * methods a compiled client would, and those lead into the two generate overloads. These clear the
 * thread's error info, run the operation, show any notice and let finish turn the outcome into a
 * string or a failure status with error info. On the late-bound path that error info is then moved
 * into the caller's exception record. Init supplies the database that the converter works on.
 */
#include "server/ConverterObject.h"

#include <new>
#include <optional>
#include <utility>

#include "com/DispatchIds.h"
#include "com/Owned.h"
#include "server/DispatchArguments.h"
#include "server/DispatchDescribe.h"
#include "server/ServerModule.h"

namespace codewiz::server {

using com::allocateBstr;
using com::Bstr;
using com::ComPtr;
namespace dispid = com::dispid;

namespace {

// Returns the status it was given, so a caller can report and return in one step. When the error
// object can't be made, only the description is lost and the status still reaches the client.
HRESULT setThreadErrorInfo(HRESULT status, const std::u16string& description, REFIID definedBy) {
  ComPtr<ICreateErrorInfo> create;
  if (SUCCEEDED(CreateErrorInfo(&create))) {
    create->SetGUID(definedBy);
    create->SetSource(const_cast<LPOLESTR>(kProgId));
    Bstr text(description);
    create->SetDescription(text.get());
    ComPtr<IErrorInfo> info;
    if (SUCCEEDED(create.As(&info)))
      SetErrorInfo(0, info.Get());
  }
  return status;
}

// Hands a failed call's error info on as the exception of a late-bound call.
HRESULT raiseException(HRESULT status, EXCEPINFO* exception) {
  // Without a record to fill in, the caller can learn no more than that an exception occurred.
  if (exception == nullptr)
    return DISP_E_EXCEPTION;
  ComPtr<IErrorInfo> info;
  // GetErrorInfo takes the object off the thread and answers S_FALSE, a success code, when there
  // is none; hence the comparison with S_OK. In that case the status goes out with the source name
  // alone.
  if (GetErrorInfo(0, &info) != S_OK)
    return com::raiseException(*exception, status, Bstr::adopt(allocateBstr(kProgId)));
  Bstr source;
  Bstr description;
  info->GetSource(source.address());
  info->GetDescription(description.address());
  return com::raiseException(*exception, status, std::move(source), std::move(description));
}

// Replaces the caller's string with a new value; the old one goes with
// `replacement`.
HRESULT replaceString(BSTR* target, const std::u16string& value) {
  // The new string is made before the caller's is touched, so a failed allocation leaves the
  // variable as it was.
  Bstr replacement = Bstr::adopt(allocateBstr(value));
  if (replacement.get() == nullptr && !value.empty())
    return E_OUTOFMEMORY;
  std::swap(*target, *replacement.address());
  return S_OK;
}

// The one message to the user: a modal box with an OK button on the calling
// thread, shown before the call hands back its result, and the call waits
// for it.
void tellNotAPackage(const std::optional<NotAPackage>& notice) {
  if (!notice)
    return;
  const std::u16string text = notice->message();
  // Both character types are 16 bits wide on Windows, so copying unit by unit keeps surrogate
  // pairs intact.
  const std::wstring message(text.begin(), text.end());
  MessageBoxW(nullptr, message.c_str(), kMessageBoxCaption, MB_OK | MB_TASKMODAL);
}

// Calls the operation through the function table, so that both ways of
// calling run the same code.
HRESULT callOperation(ConverterObject& c, GenerationOperation operation, BSTR* p, BSTR* n,
                      BSTR* r) {
  // The operations on a whole package take no subprogram name and leave `n` unused.
  switch (operation) {
    case GenerationOperation::kGenProcCodeForVBClass:
      return c.GenProcCodeForVBClass(p, n, r);
    case GenerationOperation::kGenCodeForVBModule:
      return c.GenCodeForVBModule(p, r);
    case GenerationOperation::kGenProcCodeForVBModule:
      return c.GenProcCodeForVBModule(p, n, r);
    case GenerationOperation::kGenCodeForVBScript:
      return c.GenCodeForVBScript(p, r);
    case GenerationOperation::kGenProcCodeForVBScript:
      return c.GenProcCodeForVBScript(p, n, r);
    case GenerationOperation::kGenVBClass:
      return c.GenVBClass(p, r);
    case GenerationOperation::kGenVBClassHeader:
      return c.GenVBClassHeader(p, r);
    case GenerationOperation::kDescribePackage:
      break;
  }
  return c.DescribePackage(p, r);
}

// The generation operations and DescribePackage by dispatch identifier.
const OperationTraits* operationOf(DISPID id) {
  for (const OperationTraits& traits : kOperationTraits) {
    if (traits.dispatchId == id)
      return &traits;
  }
  return nullptr;
}

}  // namespace

HRESULT ConverterObject::InterfaceSupportsErrorInfo(REFIID iid) {
  return IsEqualIID(iid, IID__Converter) || IsEqualIID(iid, IID__Converter2) ? S_OK : S_FALSE;
}

// IDispatch

HRESULT ConverterObject::typeInfo(ITypeInfo** info) {
  // Loaded on first need from the type library in the server's own file, without registering it,
  // and then kept for later calls. A failed load is returned to the caller, and the next call
  // tries again.
  if (!typeInfo_) {
    ComPtr<ITypeLib> library;
    HRESULT status = LoadTypeLibEx(serverPath().c_str(), REGKIND_NONE, &library);
    if (FAILED(status))
      return status;
    status = library->GetTypeInfoOfGuid(IID__Converter2, &typeInfo_);
    if (FAILED(status))
      return status;
  }
  return typeInfo_.CopyTo(info);
}

HRESULT ConverterObject::GetTypeInfoCount(UINT* count) {
  if (count == nullptr)
    return E_POINTER;
  *count = 1;
  return S_OK;
}

HRESULT ConverterObject::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
  if (info == nullptr)
    return E_POINTER;
  *info = nullptr;
  // There is one type description, so 0 is the only valid index.
  if (index != 0)
    return DISP_E_BADINDEX;
  return typeInfo(info);
}

HRESULT ConverterObject::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!IsEqualIID(iid, IID_NULL))
    return DISP_E_UNKNOWNINTERFACE;
  ComPtr<ITypeInfo> info;
  const HRESULT status = typeInfo(&info);
  if (FAILED(status))
    return status;
  return DispGetIDsOfNames(info.Get(), names, count, ids);
}

// The standard dispatch refuses a variant by reference for a BSTR* parameter,
// which is how script hosts pass their variables; this one takes every form a
// caller may use.
HRESULT ConverterObject::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* parameters,
                                VARIANT* result, EXCEPINFO* exception, UINT* argumentError) {
  if (!IsEqualIID(iid, IID_NULL))
    return DISP_E_UNKNOWNINTERFACE;
  if (parameters == nullptr)
    return E_INVALIDARG;
  // Visual Basic clients often set both flags, as they can't tell a method from a property get; a
  // call that only assigns a property is refused.
  if ((flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) == 0)
    return DISP_E_MEMBERNOTFOUND;
  // Init is handled apart because its argument is an object, while the other operations take
  // strings.
  if (id == dispid::kInit) {
    if (parameters->cNamedArgs != 0)
      return DISP_E_NONAMEDARGS;
    return invokeInit(*parameters, result, argumentError);
  }
  return invokeGeneration(id, *parameters, result, exception, argumentError);
}

HRESULT ConverterObject::invokeInit(DISPPARAMS& parameters, VARIANT* result, UINT* argumentError) {
  if (parameters.cArgs != 1)
    return DISP_E_BADPARAMCOUNT;
  ComPtr<IDispatch> db;
  if (FAILED(readDispatchArgument(parameters.rgvarg[0], db))) {
    if (argumentError != nullptr)
      *argumentError = 0;
    return DISP_E_TYPEMISMATCH;
  }
  // Init expects the address of an interface pointer. `db` holds the reference during the call,
  // and `given` is only a borrowed copy.
  IDispatch* given = db.Get();
  const HRESULT status = Init(&given);
  // Init yields no value, so the caller's result is set to Empty.
  if (SUCCEEDED(status) && result != nullptr)
    VariantInit(result);
  return status;
}

HRESULT ConverterObject::invokeGeneration(DISPID id, DISPPARAMS& parameters, VARIANT* result,
                                          EXCEPINFO* exception, UINT* argumentError) {
  // The identifier is checked first, so an unknown member is reported as such whatever arguments
  // came with it.
  const OperationTraits* operation = operationOf(id);
  if (operation == nullptr)
    return DISP_E_MEMBERNOTFOUND;
  if (parameters.cNamedArgs != 0)
    return DISP_E_NONAMEDARGS;
  const UINT expected = operation->takesSubprogram ? 2 : 1;
  if (parameters.cArgs != expected)
    return DISP_E_BADPARAMCOUNT;

  // Arguments arrive last first.
  StringArgument arguments[2];
  // With two arguments, position 0 (the package) is read from rgvarg[1] and position 1 (the
  // subprogram) from rgvarg[0]. The error index reported below is the one in rgvarg, as automation
  // expects.
  for (UINT position = 0; position < expected; ++position) {
    const UINT index = expected - 1 - position;
    if (FAILED(arguments[position].read(parameters.rgvarg[index]))) {
      if (argumentError != nullptr)
        *argumentError = index;
      return DISP_E_TYPEMISMATCH;
    }
  }

  Bstr text;
  // For an operation on a whole package, arguments[1] was never read; its target is its own unused
  // copy.
  const HRESULT status = callOperation(*this, operation->operation, arguments[0].target(),
                                       arguments[1].target(), text.address());
  if (FAILED(status))
    return raiseException(status, exception);
  if (result != nullptr) {
    // The result is an output that may arrive uninitialized, so it is initialized and not cleared,
    // which could free garbage. Releasing the string then makes the caller its owner.
    VariantInit(result);
    V_VT(result) = VT_BSTR;
    V_BSTR(result) = text.release();
  }
  return S_OK;
}

// _Converter

HRESULT ConverterObject::Init(IDispatch** db) {
  if (db == nullptr)
    return E_POINTER;
  // A C++ exception must not cross a COM boundary, so running out of memory becomes a status here
  // and in the generate overloads.
  try {
    // A null object is accepted and leaves the converter with no database.
    converter_.Init(*db != nullptr ? std::make_shared<DispatchDatabase>(*db) : nullptr);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT ConverterObject::finish(GenerationResult generated, BSTR* result, REFIID definedBy) {
  // On failure the result keeps the null that generate stored in it, so the caller has nothing to
  // free.
  if (!generated.succeeded()) {
    return setThreadErrorInfo(static_cast<HRESULT>(generated.status), generated.description,
                              definedBy);
  }
  *result = allocateBstr(generated.text);
  // Null counts as out of memory only for text that isn't empty, since a null BSTR is itself a
  // valid empty string.
  if (*result == nullptr && !generated.text.empty())
    return E_OUTOFMEMORY;
  return S_OK;
}

HRESULT ConverterObject::generate(WholePackage operation, BSTR* pkgName, BSTR* result,
                                  REFIID definedBy) {
  if (pkgName == nullptr || result == nullptr)
    return E_POINTER;
  // The facility may run the caller's code during the call, and that code
  // may let go of this converter: it stays until the call is over.
  const ComPtr<ConverterObject> self(this);
  *result = nullptr;
  // Drops what an earlier call left on the thread; otherwise a failure that sets no error info of
  // its own could be reported with an old description.
  SetErrorInfo(0, nullptr);
  try {
    GenerationResult generated = (converter_.*operation)(com::u16(*pkgName));
    // The message box runs a message loop, so other calls can come in while it is open; `self`
    // covers this wait too.
    tellNotAPackage(generated.notAPackage);
    return finish(std::move(generated), result, definedBy);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT ConverterObject::generate(OneSubprogram operation, BSTR* pkgName, BSTR* procedureName,
                                  BSTR* result) {
  if (pkgName == nullptr || procedureName == nullptr || result == nullptr)
    return E_POINTER;
  // The facility may run the caller's code during the call, and that code
  // may let go of this converter: it stays until the call is over.
  const ComPtr<ConverterObject> self(this);
  *result = nullptr;
  SetErrorInfo(0, nullptr);
  try {
    // The operation takes this copy by reference and may rewrite it; the caller's string changes
    // only through replaceString.
    std::u16string name = com::u16(*procedureName);
    GenerationResult generated = (converter_.*operation)(com::u16(*pkgName), name);
    tellNotAPackage(generated.notAPackage);
    // The caller's variable keeps the upper-cased name whatever the outcome.
    const HRESULT replaced = replaceString(procedureName, name);
    // Returning here drops the generated text, and the result stays null.
    if (FAILED(replaced))
      return replaced;
    return finish(std::move(generated), result, IID__Converter);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT ConverterObject::GenProcCodeForVBClass(BSTR* pkgName, BSTR* procedureName, BSTR* result) {
  // The type of the member pointer picks the overload: operations that also take a subprogram name
  // by reference use the one that writes it back.
  return generate(&Converter::GenProcCodeForVBClass, pkgName, procedureName, result);
}
HRESULT ConverterObject::GenCodeForVBModule(BSTR* pkgName, BSTR* result) {
  return generate(&Converter::GenCodeForVBModule, pkgName, result);
}
HRESULT ConverterObject::GenProcCodeForVBModule(BSTR* pkgName, BSTR* procedureName, BSTR* result) {
  return generate(&Converter::GenProcCodeForVBModule, pkgName, procedureName, result);
}
HRESULT ConverterObject::GenCodeForVBScript(BSTR* pkgName, BSTR* result) {
  return generate(&Converter::GenCodeForVBScript, pkgName, result);
}
HRESULT ConverterObject::GenProcCodeForVBScript(BSTR* pkgName, BSTR* procedureName, BSTR* result) {
  return generate(&Converter::GenProcCodeForVBScript, pkgName, procedureName, result);
}
HRESULT ConverterObject::GenVBClass(BSTR* pkgName, BSTR* result) {
  return generate(&Converter::GenVBClass, pkgName, result);
}
HRESULT ConverterObject::GenVBClassHeader(BSTR* pkgName, BSTR* result) {
  return generate(&Converter::GenVBClassHeader, pkgName, result);
}

// _Converter2

HRESULT ConverterObject::DescribePackage(BSTR* pkgName, BSTR* result) {
  // Error info has to name the interface that defines the method, and this one is not part of
  // _Converter.
  return generate(&Converter::DescribePackage, pkgName, result, IID__Converter2);
}

}  // namespace codewiz::server
