// A describe facility that runs the caller's code in the middle of a call:
// on the same thread, it calls back into the converter, lets go of the
// converter or of the database, or pumps messages while it waits, so that a
// call from another apartment runs inside it. Each nested call gives its own
// full text, and the call it interrupted goes on to give its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>

#include "ServerTestSupport.h"

namespace codewiz::server::test {
namespace {

// A late-bound object whose default member runs a function: what the fake
// calls back on each Describe.
class CallBack final : public com::ComObject<IDispatch> {
 public:
  explicit CallBack(std::function<void()> run) : run_(std::move(run)) {}

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override {
    return DISP_E_BADINDEX;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    if (id != DISPID_VALUE)
      return DISP_E_MEMBERNOTFOUND;
    ++calls_;
    run_();
    return S_OK;
  }

  int calls() const { return calls_; }

 private:
  std::function<void()> run_;
  int calls_ = 0;
};

class ReentryTest : public ServerTest {
 protected:
  // Each Describe of the fake runs `nested` first.
  ComPtr<CallBack> callBackOnDescribe(std::function<void()> nested) {
    ComPtr<CallBack> callBack = com::makeObject<CallBack>(std::move(nested));
    callByName(*database_->get(), L"CallBackOnDescribe", {Variant::object(callBack.Get())});
    return callBack;
  }
  void TearDown() override {
    if (database_ && database_->get())
      callByName(*database_->get(), L"CallBackOnDescribe", {Variant::object(nullptr)});
    ServerTest::TearDown();
  }
};

TEST_F(ReentryTest, AnOperationCalledFromInsideAnotherGivesBothTheirTexts) {
  const std::vector<Operation>& all = operations();
  for (std::size_t outer = 0; outer < all.size(); ++outer) {
    // Another target, so that nothing of one may pass for the other.
    const Operation& inner = all[(outer + 3) % all.size()];
    Generated nested;
    ComPtr<CallBack> callBack = callBackOnDescribe([&] { nested = generate(inner, L"PKG"); });
    const Generated generated = generate(all[outer], L"PKG");
    EXPECT_EQ(callBack->calls(), 1);
    EXPECT_EQ(nested.status, S_OK) << utf8(inner.name) << " inside " << utf8(all[outer].name);
    EXPECT_EQ(nested.text, workedText(inner))
        << utf8(inner.name) << " inside " << utf8(all[outer].name);
    EXPECT_EQ(generated.status, S_OK) << utf8(all[outer].name);
    EXPECT_EQ(generated.text, workedText(all[outer]))
        << utf8(all[outer].name) << " around " << utf8(inner.name);
  }
  EXPECT_EQ(database_->liveObjects(), 0);
  EXPECT_TRUE(messageBoxes_.texts().empty());
}

// Whatever the facility lets go of in the middle of a call, the server
// holds for as long as it needs it: the converter whose call the facility
// serves, and the database object that it calls (as COM asks of a caller).
TEST_F(ReentryTest, TheConverterLetGoInTheMiddleOfItsCall) {
  const HMODULE server = LoadLibraryW(serverDllPath().c_str());
  ASSERT_NE(server, nullptr);
  const auto canUnloadNow = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
      reinterpret_cast<void*>(GetProcAddress(server, "DllCanUnloadNow")));
  ASSERT_NE(canUnloadNow, nullptr);
  const Operation& script = operation(L"GenCodeForVBScript");
  _Converter* converter = converter_.Get();
  HRESULT unloadDuringTheCall = E_FAIL;
  callBackOnDescribe([&] {
    converter_.Reset();
    unloadDuringTheCall = canUnloadNow();
  });
  const Generated generated = test::generate(*converter, script, L"PKG");
  EXPECT_EQ(unloadDuringTheCall, S_FALSE) << "the converter went while its call ran";
  EXPECT_EQ(generated.status, S_OK);
  EXPECT_EQ(generated.text, workedText(script));
  EXPECT_EQ(canUnloadNow(), S_OK) << "the converter outlived its call";
  converter_ = createConverter();
  FreeLibrary(server);
}

TEST_F(ReentryTest, TheDatabaseLetGoInTheMiddleOfACall) {
  const Operation& script = operation(L"GenCodeForVBScript");
  IDispatch* db = database_->get();
  db->AddRef();  // the test's own, to look at it afterwards
  ULONG referencesDuringTheCall = 0;
  callBackOnDescribe([&] {
    IDispatch* none = nullptr;
    converter_->Init(&none);
    database_.reset();
    referencesDuringTheCall = referenceCount(db);
  });
  const Generated generated = generate(script, L"PKG");
  EXPECT_GT(referencesDuringTheCall, 1u) << "only the test held the database in its own call";
  EXPECT_EQ(generated.status, S_OK);
  EXPECT_EQ(generated.text, workedText(script));
  EXPECT_EQ(V_I4(callByName(*db, L"LiveObjects").get()), 0);
  callByName(*db, L"CallBackOnDescribe", {Variant::object(nullptr)});
  EXPECT_EQ(db->Release(), 0u) << "the server kept a reference to the database";
}

// The exit status of a test whose call between apartments never came back.
constexpr UINT kNeverDelivered = 75;

// Pumps this apartment's messages until `event` is set (true) or the time is
// up (false). A loaded machine may take seconds to start wine's RPC service
// for the first call between apartments.
bool pumpMessagesUntil(HANDLE event, DWORD milliseconds) {
  const DWORD start = GetTickCount();
  for (;;) {
    const DWORD waited = GetTickCount() - start;
    if (waited >= milliseconds)
      return false;
    const DWORD woken = MsgWaitForMultipleObjects(1, &event, FALSE, 100, QS_ALLINPUT);
    if (woken == WAIT_OBJECT_0)
      return true;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

// A facility that waits for its server pumps messages meanwhile: a call
// from another apartment, which reaches this apartment as a message, runs
// in the middle of the call that waits.
TEST_F(ReentryTest, ACallFromAnotherApartmentRunsWhileTheFacilityPumpsMessages) {
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(converter_.As(&dispatch), S_OK);
  IStream* stream = nullptr;
  ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IDispatch, dispatch.Get(), &stream), S_OK);

  const Operation& module = operation(L"GenCodeForVBModule");
  const Operation& script = operation(L"GenCodeForVBScript");
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::optional<InvokeResult> fromOtherApartment;
  DWORD otherThread = 0;
  // How far the other thread got, for a test that would otherwise hang.
  std::atomic<const char*> otherStep{"CoInitializeEx"};
  std::thread other([&] {
    {
      const Apartment apartment(COINIT_MULTITHREADED);
      otherStep = "CoGetInterfaceAndReleaseStream";
      ComPtr<IDispatch> proxy;
      CoGetInterfaceAndReleaseStream(stream, IID_PPV_ARGS(&proxy));
      otherThread = GetCurrentThreadId();
      otherStep = "waiting for the facility";
      WaitForSingleObject(go, 60000);
      otherStep = "the call through the proxy";
      if (proxy)
        fromOtherApartment.emplace(invoke(*proxy.Get(), script.id, {Variant::text(L"PKG")}));
      // Let go while the converter's apartment still pumps.
      otherStep = "releasing the proxy";
      proxy.Reset();
      SetEvent(done);
      otherStep = "CoUninitialize";
    }
    SetEvent(ended);
  });

  DWORD servedOn = 0;
  bool doneWhilePumping = false;
  callBackOnDescribe([&] {
    servedOn = GetCurrentThreadId();
    SetEvent(go);
    doneWhilePumping = pumpMessagesUntil(done, 60000);
  });
  const Generated generated = generate(module, L"PKG");
  // Until the other thread has ended, this apartment keeps pumping: a call
  // that came too late for the facility must still be served, and so must
  // whatever the other apartment's release and CoUninitialize send here, or
  // the other thread would wait for it, and the join below for ever.
  if (!pumpMessagesUntil(ended, 120000)) {
    // The thread uses this frame: the process ends here rather than return.
    ADD_FAILURE() << "the other apartment's thread did not end within 2 minutes, in "
                  << otherStep.load();
    std::fflush(stdout);
    // Under a loaded wine, now and then, a call between the apartments of a
    // process is never delivered, in a run that would have passed: the
    // runner may run the test once more for it (scripts/wine-run).
    if (std::string_view(otherStep.load()) == "the call through the proxy")
      std::fputs("codewiz-test: a call between apartments was never delivered\n", stderr);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), kNeverDelivered);
  }
  other.join();
  CloseHandle(go);
  CloseHandle(done);
  CloseHandle(ended);

  EXPECT_TRUE(doneWhilePumping) << "the other apartment's call did not run while pumping";
  EXPECT_EQ(servedOn, GetCurrentThreadId());
  EXPECT_NE(otherThread, GetCurrentThreadId());
  ASSERT_TRUE(fromOtherApartment);
  EXPECT_EQ(fromOtherApartment->status, S_OK);
  EXPECT_EQ(utf8(stringOf(fromOtherApartment->result)), workedText(script));
  EXPECT_EQ(generated.status, S_OK);
  EXPECT_EQ(generated.text, workedText(module));
  EXPECT_EQ(database_->liveObjects(), 0);
}

}  // namespace
}  // namespace codewiz::server::test
