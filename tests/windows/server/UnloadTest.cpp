// The server loaded and unloaded by hand, as COM does it: the class object,
// the unload query, and what an unload gives back. Each test needs a process
// in which the DLL is not loaded yet, as CTest runs it.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <utility>

#include "ServerTestSupport.h"

namespace codewiz::server::test {
namespace {

using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using CanUnloadNow = HRESULT(STDAPICALLTYPE*)();

class LoadedServer {
 public:
  LoadedServer() : module_(LoadLibraryW(serverDllPath().c_str())) {
    EXPECT_NE(module_, nullptr) << "LoadLibrary failed: " << GetLastError();
    if (module_ == nullptr)
      return;
    getClassObject_ = reinterpret_cast<GetClassObject>(
        reinterpret_cast<void*>(GetProcAddress(module_, "DllGetClassObject")));
    canUnloadNow_ = reinterpret_cast<CanUnloadNow>(
        reinterpret_cast<void*>(GetProcAddress(module_, "DllCanUnloadNow")));
    EXPECT_NE(getClassObject_, nullptr);
    EXPECT_NE(canUnloadNow_, nullptr);
  }
  ~LoadedServer() { unload(); }
  LoadedServer(const LoadedServer&) = delete;
  LoadedServer& operator=(const LoadedServer&) = delete;

  bool loaded() const { return getClassObject_ != nullptr && canUnloadNow_ != nullptr; }
  static bool loadedAlready() { return GetModuleHandleW(serverDllPath().c_str()) != nullptr; }

  HRESULT canUnloadNow() const { return canUnloadNow_(); }
  ComPtr<IClassFactory> factory() const {
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(getClassObject_(CLSID_Converter, IID_PPV_ARGS(&factory)), S_OK);
    return factory;
  }
  ComPtr<_Converter> converter() const {
    ComPtr<_Converter> converter;
    if (ComPtr<IClassFactory> made = factory()) {
      EXPECT_EQ(made->CreateInstance(nullptr, IID_PPV_ARGS(&converter)), S_OK);
    }
    return converter;
  }
  GetClassObject getClassObject() const { return getClassObject_; }

  // FreeLibrary; true when the DLL is gone from the process.
  bool unload() {
    if (module_ == nullptr)
      return true;
    FreeLibrary(std::exchange(module_, nullptr));
    return !loadedAlready();
  }

 private:
  HMODULE module_;
  GetClassObject getClassObject_ = nullptr;
  CanUnloadNow canUnloadNow_ = nullptr;
};

#define SKIP_WHEN_LOADED_ALREADY()                                                      \
  if (LoadedServer::loadedAlready())                                                    \
  GTEST_SKIP() << "Tessimcodewiz.dll is loaded in this process already: run this test " \
                  "alone (--gtest_filter), as CTest does"

TEST(ServerUnload, UnloadQueryFollowsObjectsAndLocks) {
  Apartment apartment;
  SKIP_WHEN_LOADED_ALREADY();
  LoadedServer server;
  ASSERT_TRUE(server.loaded());
  EXPECT_EQ(server.canUnloadNow(), S_OK);

  ComPtr<IClassFactory> factory = server.factory();
  ASSERT_TRUE(factory);
  EXPECT_EQ(server.canUnloadNow(), S_FALSE) << "with a class factory";
  ComPtr<_Converter> converter;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_PPV_ARGS(&converter)), S_OK);
  ComPtr<IUnknown> aggregated;
  EXPECT_EQ(factory->CreateInstance(converter.Get(), IID_PPV_ARGS(&aggregated)),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  factory.Reset();
  EXPECT_EQ(server.canUnloadNow(), S_FALSE) << "with a converter and a lock";
  converter.Reset();
  EXPECT_EQ(server.canUnloadNow(), S_FALSE) << "with a lock";
  server.factory()->LockServer(FALSE);
  EXPECT_EQ(server.canUnloadNow(), S_OK);

  converter = server.converter();
  ASSERT_TRUE(converter);
  EXPECT_EQ(server.canUnloadNow(), S_FALSE) << "with a converter";
  converter.Reset();
  EXPECT_EQ(server.canUnloadNow(), S_OK);

  void* object = &object;
  EXPECT_EQ(server.getClassObject()(IID__Converter, IID_IClassFactory, &object),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  EXPECT_TRUE(server.unload());
}

// What the thread of the next test saw.
struct UnloadLog {
  IDispatch* database;
  bool loaded = false;
  Generated generated;
  ULONG referencesAfterInit = 0;
  HRESULT canUnloadNow = E_FAIL;
};

DWORD WINAPI loadGenerateAndUnload(void* parameter) {
  UnloadLog& log = *static_cast<UnloadLog*>(parameter);
  Apartment own;
  LoadedServer server;
  log.loaded = server.loaded();
  if (!log.loaded)
    return 0;
  if (ComPtr<_Converter> converter = server.converter(); converter) {
    IDispatch* db = log.database;
    converter->Init(&db);
    log.referencesAfterInit = referenceCount(log.database);
    log.generated = generate(*converter.Get(), operation(L"GenCodeForVBScript"), L"PKG");
  }
  log.canUnloadNow = server.canUnloadNow();
  server.unload();
  return 0;
}

// A thread loads the server, generates with a database, lets everything go
// again and ends. By the end of the thread the DLL must be gone from the
// process and the database given back: a thread's context must neither keep
// the DLL loaded nor make the unload in the thread's own exit hang.
//
// The fake has no thread affinity, so the test hands its database to the
// thread as it is.
TEST(ServerUnload, UnloadingGivesTheDatabaseBack) {
  Apartment apartment;
  SKIP_WHEN_LOADED_ALREADY();
  FakeDatabase database(L"worked.json");
  ASSERT_TRUE(database.get());
  const ULONG unused = referenceCount(database.get());

  UnloadLog log;
  log.database = database.get();
  const HANDLE worker = CreateThread(nullptr, 0, loadGenerateAndUnload, &log, 0, nullptr);
  ASSERT_NE(worker, nullptr);
  if (WaitForSingleObject(worker, 30000) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "the thread did not end: the unload in its exit hangs";
    // It holds the loader lock: the process could not even exit.
    fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 1);
  }
  CloseHandle(worker);
  ASSERT_TRUE(log.loaded);
  EXPECT_EQ(log.referencesAfterInit, unused + 1);
  EXPECT_EQ(log.generated.text, workedText(operation(L"GenCodeForVBScript")));
  EXPECT_EQ(log.canUnloadNow, S_OK);
  EXPECT_FALSE(LoadedServer::loadedAlready());
  EXPECT_EQ(referenceCount(database.get()), unused) << "the thread's context kept the database";

  // Loaded anew, the server has no database for this thread.
  LoadedServer server;
  ASSERT_TRUE(server.loaded());
  MessageBoxWatch messageBoxes;
  ComPtr<_Converter> converter = server.converter();
  ASSERT_TRUE(converter);
  EXPECT_EQ(generate(*converter.Get(), operation(L"GenCodeForVBScript"), L"PKG").status, kNoObject);
  EXPECT_EQ(messageBoxes.texts(), std::vector<std::wstring>{L"PKG is not a package name"});
}

}  // namespace
}  // namespace codewiz::server::test
