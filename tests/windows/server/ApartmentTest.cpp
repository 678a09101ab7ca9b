// The converter in apartment threads: each thread its own database and
// text, references to the Tessim objects given back, the database of a
// thread let go when the thread ends.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "ServerTestSupport.h"
#include "TestSupport.h"

namespace codewiz::server::test {
namespace {

// Where threads wait for each other: each wait returns once all `count`
// have arrived. (std::barrier of GCC 12 loses a wake-up now and then here.)
class Rendezvous {
 public:
  explicit Rendezvous(int count) : count_(count) {}

  void arriveAndWait() {
    std::unique_lock lock(mutex_);
    const unsigned long generation = generation_;
    if (++arrived_ == count_)
      nextGeneration();
    else
      changed_.wait(lock, [&] { return generation_ != generation; });
  }
  // Arrives for good: later waits need one thread less.
  void arriveAndDrop() {
    const std::lock_guard lock(mutex_);
    --count_;
    if (arrived_ == count_)
      nextGeneration();
  }

 private:
  void nextGeneration() {
    arrived_ = 0;
    ++generation_;
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  int count_;
  int arrived_ = 0;
  unsigned long generation_ = 0;
};

// What one thread saw; checked on the main thread.
struct ThreadLog {
  DWORD threadId = 0;
  HRESULT apartment = E_FAIL;
  Generated beforeInit;  // no Init on this thread yet
  ErrorInfo beforeInitError;
  Generated fromSecondConverter;
  std::vector<Generated> generated;
};

TEST(ServerApartments, EachThreadGeneratesFromItsOwnDatabase) {
  Apartment apartment;
  MessageBoxWatch messageBoxes;
  const Operation& script = operation(L"GenCodeForVBScript");
  Rendezvous sync(2);

  // The first thread calls Init at once, the second one only after it has
  // tried to generate without.
  auto run = [&](ThreadLog& log, const wchar_t* fixture, bool initFirst) {
    log.threadId = GetCurrentThreadId();
    Apartment own;
    log.apartment = own.status();
    FakeDatabase database(fixture);
    ComPtr<_Converter> converter = createConverter();
    ComPtr<_Converter> second = createConverter();
    if (!converter || !second || !database.get()) {
      sync.arriveAndDrop();
      return;
    }
    IDispatch* db = database.get();
    if (initFirst)
      converter->Init(&db);
    sync.arriveAndWait();
    if (initFirst)
      log.fromSecondConverter = generate(*second.Get(), script, L"PKG");
    else {
      log.beforeInit = generate(*second.Get(), script, L"PKG");
      log.beforeInitError = takeErrorInfo();
    }
    sync.arriveAndWait();
    if (!initFirst)
      converter->Init(&db);
    sync.arriveAndWait();
    for (int i = 0; i < 50; ++i) {
      log.generated.push_back(generate(*(i % 2 == 0 ? converter : second).Get(), script, L"PKG"));
      std::this_thread::yield();
    }
    sync.arriveAndWait();
    IDispatch* none = nullptr;
    converter->Init(&none);
  };
  ThreadLog first;
  ThreadLog other;
  std::thread a([&] { run(first, L"worked.json", true); });
  std::thread b([&] { run(other, L"other.json", false); });
  a.join();
  b.join();

  ASSERT_EQ(first.apartment, S_OK);
  ASSERT_EQ(other.apartment, S_OK);
  EXPECT_EQ(first.fromSecondConverter.text, workedText(script));
  // Init on the first thread did nothing for the second.
  EXPECT_EQ(other.beforeInit.status, kNoObject);
  EXPECT_EQ(other.beforeInitError.description,
            L"The code for the package \"PKG\" could not be generated: Init was not called: the "
            L"converter has no database object");
  const std::vector<MessageBoxWatch::Shown> shown = messageBoxes.shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, L"PKG is not a package name");
  EXPECT_EQ(shown[0].threadId, other.threadId);

  ASSERT_EQ(first.generated.size(), 50u);
  ASSERT_EQ(other.generated.size(), 50u);
  std::vector<std::string> otherLines = {""};
  for (std::string line :
       codewiz::test::logTextWrapper("Public Sub OTHER_PROC(MSG, ByRef KivDatabase)")) {
    // The same procedure under another name.
    if (const std::size_t at = line.find("PKG.LOG_TEXT"); at != std::string::npos)
      line.replace(at, 12, "PKG.OTHER_PROC");
    otherLines.push_back(std::move(line));
  }
  const std::string otherText = codewiz::test::crlfLines(otherLines);
  for (size_t i = 0; i < 50; ++i) {
    EXPECT_EQ(first.generated[i].text, workedText(script)) << i;
    EXPECT_EQ(other.generated[i].text, otherText) << i;
  }
}

TEST(ServerApartments, TheEndOfAThreadReleasesItsDatabase) {
  Apartment apartment;
  // Keeps the server loaded: the end of the thread, not an unload, must let
  // the database go.
  ComPtr<_Converter> keepLoaded = createConverter();
  ASSERT_TRUE(keepLoaded);

  IUnknown* observed = nullptr;  // one reference, the test's own
  ULONG referencesWhileRunning = 0;
  std::thread([&] {
    Apartment own;
    FakeDatabase database(L"worked.json");
    ComPtr<_Converter> converter = createConverter();
    if (!converter || !database.get())
      return;
    IDispatch* db = database.get();
    converter->Init(&db);
    generate(*converter.Get(), operation(L"GenCodeForVBScript"), L"PKG");
    converter.Reset();
    observed = database.get();
    observed->AddRef();
    // The fake's own, the thread context's and the test's.
    referencesWhileRunning = referenceCount(observed);
  }).join();
  ASSERT_NE(observed, nullptr);
  EXPECT_EQ(referencesWhileRunning, 3u);
  EXPECT_EQ(observed->Release(), 0u) << "the ended thread's context still holds the database";
}

// Every metadata object and attribute that the loader obtained is released
// by the end of the call, whatever the call's outcome, and the database
// keeps just the one reference of the thread's context.
TEST_F(ServerTest, EveryCallGivesBackTheObjectsItObtained) {
  const ULONG databaseReferences = referenceCount(database_->get());
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(converter_.As(&dispatch), S_OK);
  struct Request {
    const wchar_t* package;
    const wchar_t* procedure;
    bool described;  // the fake hands out metadata objects for it
  };
  const Request requests[] = {
      {L"PKG", L"trim_text", true}, {L"PKG", L"no_such", true}, {L"EMPTY_PKG", L"x", true},
      {L"LOG_TEXT", L"x", true},    {L"BROKEN", L"x", true},    {L"NO_SUCH_PKG", L"x", false},
  };
  for (const Operation& op : operations()) {
    for (const auto& [package, procedure, described] : requests) {
      SCOPED_TRACE(utf8(op.name) + " " + utf8(package));
      database_->resetCounts();
      generate(op, package, procedure);
      if (described) {
        EXPECT_GT(database_->invokeCount(), 0);
      }
      EXPECT_EQ(database_->liveObjects(), 0);

      std::vector<Variant> arguments;
      arguments.push_back(Variant::text(package));
      if (op.takesProcedureName)
        arguments.push_back(Variant::text(procedure));
      invoke(*dispatch.Get(), op.id, std::move(arguments));
      EXPECT_EQ(database_->liveObjects(), 0);
      EXPECT_EQ(referenceCount(database_->get()), databaseReferences);
    }
  }
}

}  // namespace
}  // namespace codewiz::server::test
