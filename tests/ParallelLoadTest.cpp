// Loading a package on several threads: what each subprogram's pass finds is
// recorded in the order of the list, as one thread records it, and a
// database that does not allow concurrent reads is read on the calling
// thread only, every call in its order.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "DecoratedMetadata.h"
#include "TestSupport.h"
#include "common/Parallel.h"
#include "describefile/DescribeFile.h"
#include "describefilewriter/DescribeFileWriter.h"
#include "loader/PackageLoader.h"
#include "metadata/CombinedDatabase.h"
#include "model/ArgumentColl.h"
#include "model/PelgraPackage.h"
#include "source/SourceDatabase.h"
#include "visualbasic/PackageWriter.h"
#include "wizard/GenerationContext.h"

namespace codewiz::test {
namespace {

// What a subprogram of the test's package is, and so what loading it gives.
enum class Kind {
  kProcedure,         // recorded
  kFunction,          // recorded, its first argument the return value
  kUntyped,           // step 14: taken for a procedure, recorded
  kEmptyFunction,     // step 17: return type 0, recorded
  kOverflowingSize,   // step 13 in argument A.SIZE_BAD: left out
  kNotAnObject,       // step 11: left out
  kWithoutArguments,  // step 12: left out
};
// Must equal the number of enumerators in Kind. A smaller value would leave the last kinds
// untested; a larger one would produce values that subprogramEntry() has no case for, and so an
// empty entry in the JSON list.
constexpr int kKinds = 7;

// Writes one argument as JSON, with its name both on the entry and among the attributes. The texts
// are spliced in unescaped, so names must be plain and `inner` and `dataSize` must be valid JSON
// themselves; "{}" stands for no next level.
std::string argument(const std::string& name, int dataType, const std::string& inner = "{}",
                     const std::string& dataSize = "0") {
  return std::string("{\"name\": \"") + name + "\", \"value\": {\"attributes\": {\"name\": \"" +
         name + "\", \"DataType\": " + std::to_string(dataType) +
         ", \"IO mode\": \"in\", \"DataSize\": " + dataSize +
         ", \"Precision\": 0, \"Scale\": 0, \"Next-Level-Arguments\": " + inner + "}}}";
}

// Every recorded subprogram with arguments has an argument U of a type
// without a Visual Basic name, whose placeholder finding tells the
// subprogram's entry.
std::string subprogramEntry(const std::string& name, Kind kind) {
  const std::string unsupported = argument("U", 999);
  // The subprogram's own name is part of the argument's name, so an argument that ended up in
  // another subprogram's record would change the written model.
  const std::string plain = argument("A_" + name, 2);
  // `type` is either empty or a whole member with its trailing comma, since the "attributes"
  // member follows it directly.
  auto described = [&](const std::string& type, const std::string& arguments) {
    return std::string("{\"name\": \"") + name + "\", \"value\": {" + type + "\"attributes\": {" +
           arguments + "}}}";
  };
  switch (kind) {
    case Kind::kProcedure:
      return described("\"type\": 12, ",
                       "\"Arguments\": {\"attributes\": [" + plain + ", " + unsupported + "]}");
    case Kind::kFunction:
      // The first of the three arguments, R, becomes the return value, so the loaded method has
      // return type 1 and two arguments left.
      return described("\"type\": 13, ", "\"Arguments\": {\"attributes\": [" + argument("R", 1) +
                                             ", " + plain + ", " + unsupported + "]}");
    case Kind::kUntyped:
      return described("", "\"Arguments\": {\"attributes\": [" + unsupported + "]}");
    case Kind::kEmptyFunction:
      // An empty list is present here, whereas kWithoutArguments has no "Arguments" member at all.
      // The first is recorded with a finding, the second left out.
      return described("\"type\": 13, ", "\"Arguments\": {\"attributes\": []}");
    case Kind::kOverflowingSize: {
      // 40000 is more than a signed 16-bit number holds (32767). The element sits inside the
      // record argument A (code 250), which is why the finding names it by the path A.SIZE_BAD.
      const std::string element =
          "{\"attributes\": [" + argument("SIZE_BAD", 1, "{}", "40000") + "]}";
      return described("\"type\": 12, ", "\"Arguments\": {\"attributes\": [" + plain + ", " +
                                             argument("A", 250, element) + "]}");
    }
    case Kind::kNotAnObject:
      return std::string("{\"name\": \"") + name + "\", \"value\": 5}";
    case Kind::kWithoutArguments:
      return described("\"type\": 12, ", "\"Owner\": \"SALES\"");
  }
  // Reached just for a value outside the enumeration, as each kind returns from its own case.
  return {};
}

// The part of a LoadIssue that can be foretold from a subprogram's kind. Status and wording are
// left out here; sameIssue() compares those between two loads.
struct ExpectedIssue {
  LoadStep step;
  // The subprogram's position in the list, counted from 0, or -1 where a finding names no entry.
  std::int32_t entry;
  std::u16string subprogram;
  std::u16string argument;
  bool leavesOut;
  friend bool operator==(const ExpectedIssue&, const ExpectedIssue&) = default;
};

// A recorded method as the tests compare it. The entry is not read from the method but recovered
// from its placeholder findings, which load() looks up by name.
struct ExpectedMethod {
  std::u16string name;
  std::int16_t returnType;
  // Counts the arguments without the return value.
  std::int32_t arguments;
  std::int32_t entry;
  friend bool operator==(const ExpectedMethod&, const ExpectedMethod&) = default;
};

// A package of `count` subprograms of every kind in a scattered order, and
// what loading it must give.
struct Scattered {
  std::string json;
  std::vector<ExpectedIssue> issues;
  // Holds recorded subprograms only, so its entries may skip numbers: if the subprogram at 1 is
  // left out, the entries 0 and 2 stand next to each other.
  std::vector<ExpectedMethod> methods;
};

// Builds the JSON and the expected results in one pass, so both come from the same choice of kind.
// Subprograms that are left out add an issue but no method; untyped and empty functions add both.
Scattered scatteredPackage(int count) {
  Scattered package;
  // The fixed seed gives the same package in every run, since the standard defines the sequence of
  // minstd_rand exactly.
  std::minstd_rand random(20261224);
  std::string entries;
  for (int position = 0; position < count; ++position) {
    const auto kind = static_cast<Kind>(random() % kKinds);
    // The position makes each name unique, which load() relies on when it finds a method's entry
    // by its name.
    const std::string name = std::string("S") + std::to_string(position);
    const std::u16string name16 = u(name);
    if (position != 0)
      entries += ", ";
    entries += subprogramEntry(name, kind);
    switch (kind) {
      case Kind::kProcedure:
        package.methods.push_back({name16, -1, 2, position});
        break;
      case Kind::kFunction:
        package.methods.push_back({name16, 1, 2, position});
        break;
      // One argument, the unsupported U, and return type -1: without a type the subprogram is
      // taken for a procedure.
      case Kind::kUntyped:
        package.issues.push_back({LoadStep::kReadSubprogramType, position, name16, u"", false});
        package.methods.push_back({name16, -1, 1, position});
        break;
      case Kind::kEmptyFunction:
        package.issues.push_back({LoadStep::kReadReturnType, position, name16, u"", false});
        // No argument; its value (code 0) has no Visual Basic type.
        package.methods.push_back({name16, 0, 0, position});
        break;
      // The finding alone is expected. The good argument read before the faulty one must not bring
      // a partial method into the package.
      case Kind::kOverflowingSize:
        package.issues.push_back({LoadStep::kReadArguments, position, name16, u"A.SIZE_BAD", true});
        break;
      case Kind::kNotAnObject:
        package.issues.push_back({LoadStep::kReadDescription, position, name16, u"", true});
        break;
      case Kind::kWithoutArguments:
        package.issues.push_back({LoadStep::kReadArgumentList, position, name16, u"", true});
        break;
    }
  }
  package.json =
      "{\"objects\": {\"PKG\": {\"type\": 16, \"attributes\": {\"Subprograms\": "
      "{\"attributes\": [" +
      entries + "]}}}}}";
  return package;
}

// What a load gave, in a form to compare whole.
struct Loaded {
  std::vector<LoadIssue> issues;
  std::vector<ExpectedMethod> methods;
  std::string describeFile;  // the whole model, as the writer writes it
};

// Compares two findings with their status and texts too, as a load on several threads has to
// repeat the words of one on a single thread and not just its steps.
bool sameIssue(const LoadIssue& a, const LoadIssue& b) {
  return a.step == b.step && a.entry == b.entry && a.subprogram == b.subprogram &&
         a.argument == b.argument && a.status == b.status && a.what == b.what && a.why == b.why &&
         a.leavesOut == b.leavesOut;
}

// Reduces findings to the fields that scatteredPackage() foretells, keeping their order. A finding
// without an entry becomes -1, which no position in the list equals.
std::vector<ExpectedIssue> summary(const std::vector<LoadIssue>& issues) {
  std::vector<ExpectedIssue> steps;
  for (const LoadIssue& issue : issues)
    steps.push_back(
        {issue.step, issue.entry.value_or(-1), issue.subprogram, issue.argument, issue.leavesOut});
  return steps;
}

class ParallelLoadTest : public ::testing::Test {
 protected:
  // Loads the package and gathers all that the tests compare. The thread count and the context's
  // database are global state, so both are set before the load and put back after it, before the
  // result is examined.
  Loaded load(std::shared_ptr<Database> database, unsigned threads,
              const std::u16string& name = u"PKG") {
    setParallelThreads(threads);
    Context().currentDatabase = std::move(database);
    LoadedPackage loadedPackage = PackageLoader::load(Context().currentDatabase, name);
    // Refers into loadedPackage, which must therefore outlive the uses below; moving the issues
    // out later leaves the package itself untouched.
    const PelgraPackage& package = loadedPackage.package;
    Context().currentDatabase = nullptr;
    setParallelThreads(1);

    Loaded loaded;
    loaded.issues = std::move(loadedPackage.issues);
    // The placeholders of each method name the method's entry.
    std::map<std::u16string, std::int32_t> entries;
    // The first placeholder of a name wins. One without an entry is kept as -2, while a method
    // with no placeholder gets -1 below, so a failed comparison tells the two apart.
    for (const LoadIssue& placeholder : PackageWriter(package).typePlaceholders())
      entries.emplace(placeholder.subprogram, placeholder.entry.value_or(-2));
    // The collection counts from 1, unlike the entries, which count from 0.
    for (std::int32_t position = 1; position <= package.methods()->Count(); ++position) {
      const PelgraMethod& method = *package.methods()->Item(position);
      const auto entry = entries.find(method.name());
      loaded.methods.push_back({method.name(), method.returnType(), method.argments()->Count(),
                                entry == entries.end() ? -1 : entry->second});
    }
    loaded.describeFile = DescribeFileWriter::write(package);
    return loaded;
  }

  // Repeats the resets of load(), which are skipped when the load throws, so that the next test
  // starts with one thread and no database.
  void TearDown() override {
    setParallelThreads(1);
    Context().currentDatabase = nullptr;
  }
};

TEST_F(ParallelLoadTest, IssuesAndMethodsStayInTheOrderOfTheList) {
  // More subprograms than one round of passes holds, and fewer than one thread
  // takes at a time.
  for (const int count : {9000, 3}) {
    const Scattered package = scatteredPackage(count);
    const std::shared_ptr<Database> database = DescribeFileDatabase::parse(package.json);
    // Needed for the test to mean something: if the database refused concurrent reads, the loads
    // below would run on the calling thread whatever count is set.
    ASSERT_TRUE(database->readsMayRunConcurrently());
    const Loaded alone = load(database, 1);
    // The load on one thread is checked against the expectations first, and with ASSERT, because
    // it then serves as the measure for the loads on several threads.
    ASSERT_EQ(summary(alone.issues), package.issues);
    ASSERT_EQ(alone.methods, package.methods);
    for (const unsigned threads : {2u, 8u}) {
      const Loaded shared = load(database, threads);
      // The sizes must agree before the loop below indexes both lists with the same number.
      ASSERT_EQ(shared.issues.size(), alone.issues.size()) << threads << " threads";
      for (std::size_t index = 0; index < alone.issues.size(); ++index)
        ASSERT_TRUE(sameIssue(shared.issues[index], alone.issues[index]))
            << threads << " threads, issue " << index;
      EXPECT_EQ(shared.methods, alone.methods) << threads << " threads";
      EXPECT_EQ(shared.describeFile, alone.describeFile) << threads << " threads";
    }
  }
}

TEST_F(ParallelLoadTest, SourcesAloneAndWithDescribeFilesLoadAlikeOnSeveralThreads) {
  const std::filesystem::path examples = CODEWIZ_EXAMPLES_DIR;
  const std::shared_ptr<source::SourceDatabase> sources = source::SourceDatabase::load(
      {examples / "order_desk.pks", examples / "order_desk_types.sql"});
  const Scattered scattered = scatteredPackage(300);
  const std::shared_ptr<DescribeFileDatabase> files = DescribeFileDatabase::parse(scattered.json);
  const auto combined = std::make_shared<CombinedDatabase>(std::vector<CombinedDatabase::Input>{
      {sources, sources->definedNames()}, {files, files->definedNames()}});
  ASSERT_TRUE(sources->readsMayRunConcurrently());
  ASSERT_TRUE(combined->readsMayRunConcurrently());

  // The conversions give both elements one type, without which the braced list could not be
  // formed.
  for (const std::shared_ptr<Database>& database :
       {std::shared_ptr<Database>(sources), std::shared_ptr<Database>(combined)}) {
    const Loaded alone = load(database, 1, u"ORDER_DESK");
    // Two empty packages would compare equal, so the load must have found methods before the
    // comparison counts.
    ASSERT_FALSE(alone.methods.empty());
    const Loaded shared = load(database, 8, u"ORDER_DESK");
    EXPECT_EQ(shared.describeFile, alone.describeFile);
    EXPECT_EQ(summary(shared.issues), summary(alone.issues));
  }
  // Loads PKG, the default name, which comes from the describe file, through the combination with
  // the sources. The findings and methods must be those of the describe file alone.
  const Loaded shared = load(combined, 8);
  EXPECT_EQ(summary(shared.issues), scattered.issues);
  EXPECT_EQ(shared.methods, scattered.methods);
}

// Records every call that reaches the descriptions, with the thread it came
// on, and allows no concurrent reads: as the server's adapter and the fault
// sweep's database.
struct CallLog {
  std::mutex mutex;
  std::vector<std::string> calls;
  // Runs parallel to `calls`: the same index belongs to the same call, because note() appends to
  // both under one lock.
  std::vector<std::thread::id> threads;
  void note(std::string call) {
    const std::lock_guard lock(mutex);
    calls.push_back(std::move(call));
    threads.push_back(std::this_thread::get_id());
  }
};

// Notes each call before passing it on, so the log keeps the order in which the loader asked, even
// if the inner call fails.
class LoggedAttribute final : public ForwardingAttribute {
 public:
  LoggedAttribute(std::shared_ptr<MetadataAttribute> inner, std::shared_ptr<CallLog> log)
      : ForwardingAttribute(std::move(inner)), log_(std::move(log)) {}
  Variant defaultValue() override {
    log_->note("default");
    return ForwardingAttribute::defaultValue();
  }
  Variant value() override {
    log_->note("value");
    return ForwardingAttribute::value();
  }
  std::u16string name() override {
    log_->note("name");
    return ForwardingAttribute::name();
  }

 private:
  // Defined after LoggedObject, because it creates one and needs the complete class, while
  // LoggedObject in turn creates attributes of this class.
  Variant decorate(Variant value) override;

  std::shared_ptr<CallLog> log_;
};

class LoggedObject final : public ForwardingObject {
 public:
  LoggedObject(std::shared_ptr<MetadataObject> inner, std::shared_ptr<CallLog> log)
      : ForwardingObject(std::move(inner)), log_(std::move(log)) {}
  std::int32_t type() override {
    log_->note("type");
    return ForwardingObject::type();
  }
  std::int32_t count() override {
    log_->note("count");
    return ForwardingObject::count();
  }
  std::shared_ptr<MetadataAttribute> attribute(const std::u16string& name) override {
    log_->note("attribute " + utf8(name));
    return ForwardingObject::attribute(name);
  }
  std::shared_ptr<MetadataAttribute> attribute(std::int32_t position) override {
    log_->note("attribute " + std::to_string(position));
    return ForwardingObject::attribute(position);
  }

 private:
  std::shared_ptr<MetadataAttribute> decorate(
      std::shared_ptr<MetadataAttribute> attribute) override {
    // Every attribute handed out shares the same log, so calls at all depths of the description
    // land in one sequence.
    return std::make_shared<LoggedAttribute>(std::move(attribute), log_);
  }

  std::shared_ptr<CallLog> log_;
};

Variant LoggedAttribute::decorate(Variant value) {
  // Wraps an object held by the value in a LoggedObject again; otherwise the calls on nested
  // descriptions, such as an argument list, would go unrecorded.
  return withDecoratedObject<LoggedObject>(std::move(value), log_);
}

// Logs the describe call too, as the first of the calls.
class LoggedDatabase final : public Database {
 public:
  // The class does not override readsMayRunConcurrently(), so the answer of Database itself
  // applies, and the test below counts on that answer being no.
  LoggedDatabase(std::shared_ptr<Database> inner, std::shared_ptr<CallLog> log)
      : inner_(std::move(inner)), log_(std::move(log)) {}
  std::shared_ptr<MetadataObject> describe(std::u16string& name) override {
    log_->note("describe " + utf8(name));
    return std::make_shared<LoggedObject>(inner_->describe(name), log_);
  }

 private:
  std::shared_ptr<Database> inner_;
  std::shared_ptr<CallLog> log_;
};

TEST_F(ParallelLoadTest, DatabaseWithoutConcurrentReadsIsReadInOrderOnTheCallingThread) {
  const Scattered package = scatteredPackage(200);
  const std::shared_ptr<Database> files = DescribeFileDatabase::parse(package.json);
  auto alone = std::make_shared<CallLog>();
  // Each load gets a log of its own over the same descriptions, so the two call sequences can be
  // compared whole.
  const Loaded loadedAlone = load(std::make_shared<LoggedDatabase>(files, alone), 1);
  auto shared = std::make_shared<CallLog>();
  const Loaded loadedShared = load(std::make_shared<LoggedDatabase>(files, shared), 8);

  EXPECT_EQ(shared->calls, alone->calls);
  // Expects the test's own thread once for each call of the single-threaded load. A call from a
  // worker thread would break this even if the order of the calls happened to agree.
  EXPECT_EQ(shared->threads,
            std::vector<std::thread::id>(alone->calls.size(), std::this_thread::get_id()));
  EXPECT_EQ(summary(loadedShared.issues), package.issues);
  EXPECT_EQ(loadedShared.methods, package.methods);
  EXPECT_EQ(loadedShared.describeFile, loadedAlone.describeFile);
}

}  // namespace
}  // namespace codewiz::test
