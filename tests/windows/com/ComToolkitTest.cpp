// The COM toolkit on its own: what an object answers for the interfaces it
// lists, when it goes, what keeps its module in use, and that owned values
// and keys are freed once, by their last owner.
#include <windows.h>

#include <gtest/gtest.h>

#include <dispex.h>
#include <oleauto.h>

#include <string>
#include <type_traits>
#include <utility>

#include "com/Apartment.h"
#include "com/ClassFactory.h"
#include "com/Module.h"
#include "com/Object.h"
#include "com/Owned.h"

namespace codewiz::com {
namespace {

// An interface that extends IDispatch by nothing, as the server's _Converter2
// extends _Converter: the chain answers for both with one function table.
class Extended final : public ComObject<Chain<IDispatchEx, IDispatch>, ISupportErrorInfo> {
 public:
  // Keeps a reference to the caller's flag, which must therefore outlive the object.
  explicit Extended(bool& gone) : gone_(gone) {}
  ~Extended() override { gone_ = true; }

  // The tests below call none of the dispatch methods. They are defined only because a class with
  // pure virtual functions left over cannot be instantiated.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetDispID(BSTR, DWORD, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE InvokeEx(DISPID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     IServiceProvider*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DeleteMemberByName(BSTR, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DeleteMemberByDispID(DISPID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMemberProperties(DISPID, DWORD, DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetMemberName(DISPID, BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetNextDispID(DWORD, DISPID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetNameSpaceParent(IUnknown**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID) override { return S_OK; }

 private:
  bool& gone_;
};

// Queries every listed interface, then checks identity, the error answers and finally deletion.
// The inner scope releases the last pointers, so that the lines after it see the object gone.
TEST(ComObject, AnswersForEachInterfaceOfItsChainsWithOneIdentity) {
  bool gone = false;
  // Compared as a difference, because the count belongs to the whole module and not to this test.
  const long before = moduleUse.objects();
  {
    const ComPtr<Extended> object = makeObject<Extended>(gone);
    EXPECT_EQ(moduleUse.objects(), before + 1);
    // IDispatchEx derives from IDispatch, so one pointer is the right answer for both.
    // ISupportErrorInfo is a separate base and has an address of its own.
    IDispatchEx* extended = object.Get();
    const struct {
      IID iid;
      void* expected;
    } cases[] = {
        {__uuidof(IDispatchEx), extended},
        {__uuidof(IDispatch), extended},
        {__uuidof(IUnknown), static_cast<IUnknown*>(extended)},
        {__uuidof(ISupportErrorInfo), static_cast<ISupportErrorInfo*>(object.Get())},
    };
    for (const auto& [iid, expected] : cases) {
      void* answered = nullptr;
      ASSERT_EQ(object->QueryInterface(iid, &answered), S_OK);
      EXPECT_EQ(answered, expected);
      // A successful QueryInterface adds a reference. Without this Release the object would
      // outlive the scope and gone would stay false.
      static_cast<IUnknown*>(answered)->Release();
    }
    // The same identity through the second interface.
    ComPtr<ISupportErrorInfo> errorInfo;
    ASSERT_EQ(object.As(&errorInfo), S_OK);
    ComPtr<IUnknown> identity;
    ASSERT_EQ(errorInfo.As(&identity), S_OK);
    // COM requires a query for IUnknown to give the same pointer whichever interface it is made
    // through; clients compare objects that way.
    EXPECT_EQ(identity.Get(), static_cast<IUnknown*>(extended));

    // Starts as a non-null value, so that the null found afterwards must have been written by the
    // failed query.
    void* none = &none;
    EXPECT_EQ(object->QueryInterface(__uuidof(IClassFactory), &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(object->QueryInterface(__uuidof(IDispatch), nullptr), E_POINTER);
    EXPECT_FALSE(gone);
  }
  EXPECT_TRUE(gone) << "the last Release did not delete the object";
  EXPECT_EQ(moduleUse.objects(), before);
}

// Follows the module's use count through a factory, an object and a server lock, each of which
// must hold off unloading.
TEST(ClassFactory, MakesTheOneClassAndKeepsTheModuleWhileLocked) {
  bool unused = false;
  struct Made final : ComObject<IUnknown> {};
  const CLSID served = {
      0x1d2e3f40, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};
  // A precondition for the rest: were anything in the module still in use, the later S_FALSE
  // answers would prove nothing.
  ASSERT_EQ(canUnloadNow(), S_OK);

  void* object = &unused;
  // The class asked for differs from the one served, so no factory is made and the out pointer is
  // cleared.
  EXPECT_EQ(getClassObject<Made>(served, __uuidof(IUnknown), __uuidof(IClassFactory), &object),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);

  ComPtr<IClassFactory> factory;
  ASSERT_EQ(getClassObject<Made>(served, served, IID_PPV_ARGS(&factory)), S_OK);
  EXPECT_EQ(canUnloadNow(), S_FALSE) << "with a class factory";
  ComPtr<IUnknown> made;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_PPV_ARGS(&made)), S_OK);
  ComPtr<IUnknown> aggregated;
  // A non-null outer object asks for aggregation, which the factory refuses.
  EXPECT_EQ(factory->CreateInstance(made.Get(), IID_PPV_ARGS(&aggregated)), CLASS_E_NOAGGREGATION);
  ASSERT_EQ(factory->LockServer(TRUE), S_OK);
  // With the factory and the object both released, the lock alone accounts for the S_FALSE below.
  factory.Reset();
  made.Reset();
  EXPECT_EQ(canUnloadNow(), S_FALSE) << "locked";
  // The lock belongs to the module and not to the pointer it was taken through, so a factory
  // obtained later can undo it.
  ASSERT_EQ(getClassObject<Made>(served, served, IID_PPV_ARGS(&factory)), S_OK);
  factory->LockServer(FALSE);
  factory.Reset();
  EXPECT_EQ(canUnloadNow(), S_OK);
}

// Expects a thread that has no apartment yet; otherwise the first status would not be S_OK.
TEST(Apartment, EachGuardUndoesItsOwnInitialization) {
  {
    const Apartment outer;
    ASSERT_EQ(outer.status(), S_OK);
    const Apartment inner;
    // S_FALSE still counts as a successful initialization, so it needs a CoUninitialize of its
    // own.
    EXPECT_EQ(inner.status(), S_FALSE);
    const Apartment otherKind(COINIT_MULTITHREADED);
    // A refused initialization changed nothing, so its guard must not uninitialize.
    EXPECT_EQ(otherKind.status(), RPC_E_CHANGED_MODE);
  }
  // Balanced: the thread has no apartment left, so a new one is new.
  const Apartment again(COINIT_MULTITHREADED);
  // Had one of the guards above left its initialization in place, asking for the other kind would
  // give RPC_E_CHANGED_MODE here.
  EXPECT_EQ(again.status(), S_OK);
}

TEST(OwnedValues, CopiesOwnTheirOwnAndMovesLeaveNothingToFree) {
  // Checked at compile time: a plain copy of one of these would give a single resource two owners,
  // and it would be freed twice.
  static_assert(!std::is_copy_constructible_v<Bstr> && !std::is_copy_assignable_v<Bstr>);
  static_assert(!std::is_copy_constructible_v<ExceptionInfo>);
  static_assert(!std::is_copy_constructible_v<RegistryKey> &&
                !std::is_copy_assignable_v<RegistryKey>);

  const Variant text = Variant::text(L"text");
  const Variant copy = text;
  ASSERT_EQ(copy.type(), VT_BSTR);
  EXPECT_NE(V_BSTR(copy.get()), V_BSTR(text.get())) << "the copy shares the string";
  EXPECT_EQ(view(V_BSTR(copy.get())), L"text");

  Bstr variable(L"before");
  const Variant reference = Variant::byRef(variable);
  const Variant referenceCopy = reference;
  // A by-reference variant holds the address of the caller's string, so its copy points at the
  // same variable instead of duplicating the text.
  EXPECT_EQ(V_BSTRREF(referenceCopy.get()), variable.address());

  Bstr moved(std::move(variable));
  // The source is read after the move on purpose: it must be null, or both destructors would free
  // the same string.
  EXPECT_EQ(variable.get(), nullptr);
  EXPECT_EQ(moved.view(), L"before");
}

TEST(RegistryKey, AMovedKeyIsClosedOnceByItsLastOwner) {
  const std::wstring path = L"Software\\TessimCodeWizardToolkitTest";
  // Declared outside the inner scope so that it outlives the key it takes over.
  RegistryKey moved;
  {
    RegistryKey created;
    ASSERT_EQ(created.create(HKEY_CURRENT_USER, path.c_str(), KEY_SET_VALUE), ERROR_SUCCESS);
    moved = std::move(created);
    EXPECT_FALSE(created);
  }
  // The first owner went without closing the key that the second holds.
  EXPECT_EQ(moved.setString(L"value", L"written"), ERROR_SUCCESS);
  // Assigning an empty key gives up the handle before the key is deleted below.
  moved = RegistryKey();

  RegistryKey missing;
  EXPECT_EQ(missing.open(HKEY_CURRENT_USER, L"Software\\TessimCodeWizardNoSuchKey", KEY_READ),
            ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(missing);
  // Removes what the test created, so that the user's registry is left as it was found.
  EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str()), ERROR_SUCCESS);
}

}  // namespace
}  // namespace codewiz::com
