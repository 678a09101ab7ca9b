// What loading costs through the late-bound describe adapter: exactly one
// dispatch call for each read of the metadata layer (a named attribute is
// two: the default member, then "value"), and every object given back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "ServerTestSupport.h"
#include "describe/DescribeFile.h"
#include "describe/Metadata.h"
#include "wizard/Converter.h"

namespace codewiz::server::test {
namespace {

// The example package, from the fixtures' directory.
constexpr wchar_t kExample[] = L"..\\..\\..\\..\\examples\\order_desk.json";

// Counts the reads that the core's loader makes of the metadata layer, which
// is what the adapter turns into dispatch calls one by one.
class CountingObject final : public MetadataObject {
 public:
  CountingObject(std::shared_ptr<MetadataObject> inner, int& reads)
      : inner_(std::move(inner)), reads_(reads) {}
  std::int32_t type() override { return ++reads_, inner_->type(); }
  std::int32_t count() override { return ++reads_, inner_->count(); }
  std::shared_ptr<MetadataAttribute> attribute(const std::u16string& name) override;
  std::shared_ptr<MetadataAttribute> attribute(std::int32_t position) override;
  const void* identity() const override { return inner_->identity(); }

 private:
  std::shared_ptr<MetadataObject> inner_;
  int& reads_;
};

class CountingAttribute final : public MetadataAttribute {
 public:
  CountingAttribute(std::shared_ptr<MetadataAttribute> inner, int& reads)
      : inner_(std::move(inner)), reads_(reads) {}
  codewiz::Variant defaultValue() override { return counted(inner_->defaultValue()); }
  codewiz::Variant value() override { return counted(inner_->value()); }
  std::u16string name() override { return ++reads_, inner_->name(); }

 private:
  codewiz::Variant counted(codewiz::Variant value) {
    ++reads_;
    if (auto* object = std::get_if<std::shared_ptr<MetadataObject>>(&value); object && *object) {
      return std::shared_ptr<MetadataObject>(std::make_shared<CountingObject>(*object, reads_));
    }
    return value;
  }
  std::shared_ptr<MetadataAttribute> inner_;
  int& reads_;
};

std::shared_ptr<MetadataAttribute> CountingObject::attribute(const std::u16string& name) {
  ++reads_;
  return std::make_shared<CountingAttribute>(inner_->attribute(name), reads_);
}

std::shared_ptr<MetadataAttribute> CountingObject::attribute(std::int32_t position) {
  ++reads_;
  return std::make_shared<CountingAttribute>(inner_->attribute(position), reads_);
}

// The describe call itself reaches the database, which the fake does not
// count among its metadata calls.
class CountingDatabase final : public Database {
 public:
  CountingDatabase(std::shared_ptr<Database> inner, int& reads)
      : inner_(std::move(inner)), reads_(reads) {}
  std::shared_ptr<MetadataObject> describe(std::u16string& name) override {
    return std::make_shared<CountingObject>(inner_->describe(name), reads_);
  }

 private:
  std::shared_ptr<Database> inner_;
  int& reads_;
};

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

}  // namespace
}  // namespace codewiz::server::test
