// What loading costs through the late-bound describe adapter: exactly one
// dispatch call for each read of the metadata layer (a named attribute is
// two: the default member, then "value"), and every object given back.
#include <gtest/gtest.h>

// windows.h first: psapi.h relies on its types.
#include <windows.h>

#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "DecoratedMetadata.h"
#include "ServerTestSupport.h"
#include "describefile/DescribeFile.h"
#include "metadata/Metadata.h"
#include "wizard/Converter.h"

namespace codewiz::server::test {
namespace {

// The example package, from the fixtures' directory.
constexpr wchar_t kExample[] = L"..\\..\\..\\..\\examples\\order_desk.json";

// Counts the reads that the core's loader makes of the metadata layer, which
// is what the adapter turns into dispatch calls one by one.
class CountingObject final : public codewiz::test::ForwardingObject {
 public:
  CountingObject(std::shared_ptr<MetadataObject> inner, int& reads)
      : ForwardingObject(std::move(inner)), reads_(reads) {}
  std::int32_t type() override { return ++reads_, ForwardingObject::type(); }
  std::int32_t count() override { return ++reads_, ForwardingObject::count(); }
  std::shared_ptr<MetadataAttribute> attribute(const std::u16string& name) override {
    return ++reads_, ForwardingObject::attribute(name);
  }
  std::shared_ptr<MetadataAttribute> attribute(std::int32_t position) override {
    return ++reads_, ForwardingObject::attribute(position);
  }

 private:
  std::shared_ptr<MetadataAttribute> decorate(
      std::shared_ptr<MetadataAttribute> attribute) override;

  int& reads_;
};

class CountingAttribute final : public codewiz::test::ForwardingAttribute {
 public:
  CountingAttribute(std::shared_ptr<MetadataAttribute> inner, int& reads)
      : ForwardingAttribute(std::move(inner)), reads_(reads) {}
  std::u16string name() override { return ++reads_, ForwardingAttribute::name(); }

 private:
  // Either value's read counts here, once it has succeeded.
  codewiz::Variant decorate(codewiz::Variant value) override {
    ++reads_;
    return codewiz::test::withDecoratedObject<CountingObject>(std::move(value), reads_);
  }

  int& reads_;
};

std::shared_ptr<MetadataAttribute> CountingObject::decorate(
    std::shared_ptr<MetadataAttribute> attribute) {
  return std::make_shared<CountingAttribute>(std::move(attribute), reads_);
}

// The describe call itself reaches the database, which the fake does not
// count among its metadata calls.
using CountingDatabase = codewiz::test::DecoratedDatabase<CountingObject, int&>;

int readsOfTheCoreLoading(const std::u16string& package) {
  int reads = 0;
  Converter converter;
  converter.Init(std::make_shared<CountingDatabase>(
      DescribeFileDatabase::load({std::filesystem::path(fixturePath(kExample))}), reads));
  EXPECT_TRUE(converter.GenCodeForVBScript(package).succeeded());
  converter.Init(nullptr);
  return reads;
}

TEST(ServerScale, LoadingMakesOneDispatchCallForEachRead) {
  Apartment apartment;
  FakeDatabase database(kExample);
  ASSERT_TRUE(database.get());
  ComPtr<_Converter> converter = createConverter();
  ASSERT_TRUE(converter);
  IDispatch* db = database.get();
  ASSERT_EQ(converter->Init(&db), S_OK);

  const int reads = readsOfTheCoreLoading(u"ORDER_DESK");
  database.resetCounts();
  const auto start = std::chrono::steady_clock::now();
  const Generated generated =
      generate(*converter.Get(), operation(L"GenCodeForVBScript"), L"ORDER_DESK");
  const std::chrono::duration<double, std::milli> elapsed =
      std::chrono::steady_clock::now() - start;
  ASSERT_EQ(generated.status, S_OK);
  EXPECT_EQ(database.invokeCount(), reads);
  EXPECT_EQ(database.liveObjects(), 0);
  std::printf("ORDER_DESK through the dispatch adapter: %.1f ms, %d dispatch calls\n",
              elapsed.count(), database.invokeCount());

  IDispatch* none = nullptr;
  converter->Init(&none);
}

std::size_t privateBytes() {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  K32GetProcessMemoryInfo(GetCurrentProcess(),
                          reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
  return counters.PrivateUsage;
}

// Generates `times` times on this thread with a database of its own: whether
// every text was right, and what was still alive afterwards (the fake's live
// objects count for the whole process).
struct LoopOutcome {
  std::int32_t liveObjects = -1;
  ULONG databaseReferences = 0;
  ULONG databaseReferencesAtStart = 0;
  bool everyTextRight = false;
};

LoopOutcome generateRepeatedly(int times) {
  LoopOutcome outcome;
  Apartment apartment;
  FakeDatabase database(L"worked.json");
  ComPtr<_Converter> converter = createConverter();
  if (!database.get() || !converter)
    return outcome;
  IDispatch* db = database.get();
  converter->Init(&db);
  const std::string expected = workedText(operation(L"GenCodeForVBScript"));
  outcome.databaseReferencesAtStart = referenceCount(database.get());
  outcome.everyTextRight = true;
  for (int i = 0; i < times; ++i) {
    const Generated generated =
        generate(*converter.Get(), operation(L"GenCodeForVBScript"), L"PKG");
    outcome.everyTextRight = outcome.everyTextRight && generated.text == expected;
  }
  outcome.liveObjects = database.liveObjects();
  outcome.databaseReferences = referenceCount(database.get());
  IDispatch* none = nullptr;
  converter->Init(&none);
  return outcome;
}

TEST(ServerScale, TenThousandGenerationsLeaveNothingBehind) {
  generateRepeatedly(500);  // the allocator's and wine's own first growth
  const std::size_t before = privateBytes();
  const LoopOutcome outcome = generateRepeatedly(10000);
  const std::size_t after = privateBytes();
  EXPECT_TRUE(outcome.everyTextRight);
  EXPECT_EQ(outcome.liveObjects, 0);
  EXPECT_EQ(outcome.databaseReferences, outcome.databaseReferencesAtStart);
  EXPECT_LT(after, before + 4 * 1024 * 1024) << "memory grew by " << (after - before) << " bytes";
}

TEST(ServerScale, EightApartmentsAtOnceLeaveNothingBehind) {
  std::vector<LoopOutcome> outcomes(8);
  std::vector<std::thread> threads;
  for (LoopOutcome& outcome : outcomes) {
    threads.emplace_back([&outcome] { outcome = generateRepeatedly(1000); });
  }
  for (std::thread& thread : threads)
    thread.join();
  for (const LoopOutcome& outcome : outcomes) {
    EXPECT_TRUE(outcome.everyTextRight);
    EXPECT_EQ(outcome.databaseReferences, outcome.databaseReferencesAtStart);
  }
  // The fake counts its live objects across the process: only once every
  // thread is done must they all be gone.
  Apartment apartment;
  FakeDatabase probe(L"worked.json");
  ASSERT_TRUE(probe.get());
  EXPECT_EQ(probe.liveObjects(), 0);
}

}  // namespace
}  // namespace codewiz::server::test
