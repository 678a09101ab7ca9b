// Loading a package through the describe facility: the model it builds and the
// failures it traps.
#include <gtest/gtest.h>

#include "DecoratedMetadata.h"
#include "TestSupport.h"
#include "common/Parallel.h"
#include "describefile/DescribeFile.h"
#include "loader/PackageLoader.h"
#include "model/ArgumentColl.h"
#include "model/PelgraPackage.h"

namespace codewiz::test {
namespace {

// A database whose reads come one after another, as the Tessim facility's.
class SequentialDatabase : public Database {
 public:
  explicit SequentialDatabase(std::shared_ptr<Database> inner) : inner_(std::move(inner)) {}
  std::shared_ptr<MetadataObject> describe(std::u16string& name) override {
    return inner_->describe(name);
  }

 private:
  std::shared_ptr<Database> inner_;
};

class LoaderTest : public ::testing::Test {
 protected:
  // Loads PKG from the text and returns the package.
  PelgraPackage& load(const std::string& json, const std::string& name = "PKG") {
    database_ = std::make_shared<SequentialDatabase>(DescribeFileDatabase::parse(json));
    loaded_ = PackageLoader::load(database_, u(name));
    return package_;
  }
  PelgraPackage& loadPackage(const std::vector<Sub>& subprograms,
                             std::initializer_list<std::pair<std::string, std::string>> more = {}) {
    std::string objects = "\"PKG\": " + packageObject(subprograms);
    for (const auto& [name, object] : more)
      objects += ", \"" + name + "\": " + object;
    return load("{\"objects\": {" + objects + "}}");
  }
  const PelgraMethod& method(std::int32_t position) { return *package_.methods()->Item(position); }
  std::vector<LoadStep> issueSteps() {
    std::vector<LoadStep> steps;
    for (const LoadIssue& issue : loaded_.issues)
      steps.push_back(issue.step);
    return steps;
  }

  std::shared_ptr<SequentialDatabase> database_;
  LoadedPackage loaded_;
  PelgraPackage& package_ = loaded_.package;
};

TEST_F(LoaderTest, PackageWithoutSubprogramsHasAnEmptyCollection) {
  loadPackage({});
  ASSERT_NE(package_.methods(), nullptr);
  EXPECT_EQ(package_.methods()->Count(), 0);
  EXPECT_EQ(messageOf(loaded_.notAPackage), "");
  EXPECT_TRUE(loaded_.issues.empty());
}

TEST_F(LoaderTest, ProceduresAndFunctionsInTheFacilitysOrder) {
  loadPackage({{"LOG_TEXT", 12, {{"MSG", 1, "in"}, {"LEVEL", 2, "in"}}},
               {"TRIM_TEXT", 13, {{"RETURN", 1, "out"}, {"MSG", 1, "in"}}}});
  ASSERT_EQ(package_.methods()->Count(), 2);
  EXPECT_EQ(method(1).name(), u"LOG_TEXT");
  // A return type of -1 marks a procedure, and then there is no return argument either.
  EXPECT_EQ(method(1).returnType(), -1);
  EXPECT_EQ(method(1).returnArg(), nullptr);
  EXPECT_EQ(method(1).argments()->Count(), 2);
  EXPECT_EQ(method(1).argments()->Item(2)->name(), u"LEVEL");

  EXPECT_EQ(method(2).name(), u"TRIM_TEXT");
  // For a function the first described argument is the result: its type becomes the return type
  // and the record moves to returnArg. TRIM_TEXT is described with two arguments, RETURN and MSG,
  // so only MSG remains in the list, at position 1.
  EXPECT_EQ(method(2).returnType(), 1);
  ASSERT_NE(method(2).returnArg(), nullptr);
  EXPECT_EQ(method(2).returnArg()->name(), u"RETURN");
  ASSERT_EQ(method(2).argments()->Count(), 1);
  EXPECT_EQ(method(2).argments()->Item(1)->name(), u"MSG");
}

TEST_F(LoaderTest, OverloadsBecomeSeparateRecords) {
  loadPackage({{"ADD_ITEM", 12, {{"ID", 2, "in"}}}, {"ADD_ITEM", 12, {{"NAME", 1, "in"}}}});
  // Records with the same name are neither merged nor rejected; only their position and their
  // arguments tell them apart.
  ASSERT_EQ(package_.methods()->Count(), 2);
  EXPECT_EQ(method(1).argments()->Item(1)->name(), u"ID");
  EXPECT_EQ(method(2).argments()->Item(1)->name(), u"NAME");
}

TEST_F(LoaderTest, NameThatIsNotAPackageIsReported) {
  const std::string procedure = R"({"type": 12, "attributes": {}})";
  load(describeFile({{"LOG_TEXT", procedure}}), "LOG_TEXT");
  EXPECT_EQ(messageOf(loaded_.notAPackage), "LOG_TEXT is not a package name");
  EXPECT_EQ(package_.methods(), nullptr);
}

TEST_F(LoaderTest, UnknownNameOrNoDatabaseIsReportedTheSameWay) {
  load(describeFile({}), "NOPE");
  const LoadedPackage withoutDatabase = PackageLoader::load(nullptr, u"PKG");
  EXPECT_EQ(messageOf(loaded_.notAPackage), "NOPE is not a package name");
  EXPECT_EQ(messageOf(withoutDatabase.notAPackage), "PKG is not a package name");
  EXPECT_EQ(package_.methods(), nullptr);
  EXPECT_EQ(withoutDatabase.package.methods(), nullptr);
  ASSERT_FALSE(withoutDatabase.issues.empty());
  EXPECT_EQ(withoutDatabase.issues[0].step, LoadStep::kDescribePackage);
  EXPECT_EQ(withoutDatabase.issues[0].status, Status::kNoObject);
}

// A front end tells its user at once, before it warns of why: the listener
// takes the notice first, and the result keeps neither.
TEST_F(LoaderTest, AListenerIsToldThatTheNameIsNoPackagesBeforeItHearsWhy) {
  std::vector<std::string> heard;
  const IssueListener listener{
      [&heard](LoadIssue&& issue) { heard.push_back("issue: " + describeLoadIssue(issue, u"T")); },
      [&heard](const NotAPackage& notice) { heard.push_back(messageOf(notice)); }};
  LoadOptions options;
  options.issueListener = &listener;
  const LoadedPackage loaded = PackageLoader::load(
      DescribeFileDatabase::parse(describeFile({{"T", R"({"attributes": {}})"}})), u"T", options);
  EXPECT_EQ(
      heard,
      (std::vector<std::string>{
          "T is not a package name",
          "issue: T: could not read the type of its description: the description "
          "at <text>:1:14 has no \"type\" (Invalid procedure call or argument, 0x800A0005)"}));
  EXPECT_EQ(messageOf(loaded.notAPackage), "");
  EXPECT_TRUE(loaded.issues.empty());
  EXPECT_EQ(loaded.package.methods(), nullptr);
}

TEST_F(LoaderTest, ArgumentTreeOfRecordsObjectsAndCollections) {
  // POINT and NAMES both arrive with type 108. What separates them is the named type described
  // beside the package: POINT_T is itself 108, while NAME_LIST carries 122 and the collection code
  // 248. ADDRESS is a record, 250, whose members are listed inline and which holds a second
  // record, CITY.
  const Arg point{"POINT",   108,          "in", 0, {{"X", 2, "in"}, {"Y", 2, "in"}},
                  "POINT_T", "GEO.POINT_T"};
  const Arg names{"NAMES", 108, "out", 0, {{"ELEMENT", 1, "in", 30}}, "NAME_LIST", "GEO.NAME_LIST"};
  const Arg address{
      "ADDRESS",
      250,
      "in",
      0,
      {{"STREET", 1, "in"}, {"CITY", 250, "in", 0, {{"ZIP", 1, "in"}, {"NAME", 1, "in"}}}}};
  loadPackage({{"P", 12, {point, names, address, {"PLAIN", 2, "in"}}}},
              {{"POINT_T", namedType(108)}, {"NAME_LIST", namedType(122, 248)}});

  const ArgumentColl& arguments = *method(1).argments();
  ASSERT_EQ(arguments.Count(), 4);
  const Argument& objectArg = *arguments.Item(1);
  EXPECT_EQ(objectArg.dataType(), 108);
  EXPECT_EQ(objectArg.typeName(), u"GEO.POINT_T");
  EXPECT_EQ(objectArg.nextLevelArgumnets()->Count(), 2);
  EXPECT_EQ(objectArg.nextLevelArgumnets()->Item(2)->name(), u"Y");

  const Argument& collectionArg = *arguments.Item(2);
  // The 108 of the argument entry has been replaced by the 248 from the named type; the IO mode
  // and the element's size of 30 still come from the argument entry.
  EXPECT_EQ(collectionArg.dataType(), 248);
  EXPECT_EQ(collectionArg.typeName(), u"GEO.NAME_LIST");
  EXPECT_EQ(collectionArg.iomode(), u"out");
  EXPECT_EQ(collectionArg.nextLevelArgumnets()->Item(1)->dataSize(), 30);

  const Argument& recordArg = *arguments.Item(3);
  // A record has no type name, but its members still form an inner list, and CITY's members form
  // another one below that.
  EXPECT_EQ(recordArg.typeName(), u"");
  const Argument& city = *recordArg.nextLevelArgumnets()->Item(2);
  EXPECT_EQ(city.nextLevelArgumnets()->Item(1)->name(), u"ZIP");
  EXPECT_EQ(city.nextLevelArgumnets()->Item(2)->name(), u"NAME");

  const Argument& plain = *arguments.Item(4);
  // After loading, even a plain argument has an inner collection, which is empty and not null, so
  // code that walks the tree can read Count without a null check. An Argument created directly
  // starts with null instead.
  ASSERT_NE(plain.nextLevelArgumnets(), nullptr);
  EXPECT_EQ(plain.nextLevelArgumnets()->Count(), 0);
}

TEST_F(LoaderTest, ValuesAreConvertedAsAutomationDoes) {
  // Numbers as text, a Boolean DataSize, a numeric IO mode and name.
  const std::string entry =
      R"({"name": "A", "value": {"attributes": {"name": 7, "DataType": "2", "IO mode": 1,
          "DataSize": true, "Precision": 2.5, "Scale": 3.5, "Next-Level-Arguments": {}}}})";
  load(describeFile({{"PKG", R"({"type": 16, "attributes": {"Subprograms": {"attributes": [
          {"name": "P", "value": {"type": 12, "attributes": {"Arguments": {"attributes": [)" +
                                 entry + "]}}}}]}}}"}}));
  const Argument& argument = *method(1).argments()->Item(1);
  EXPECT_EQ(argument.name(), u"7");
  EXPECT_EQ(argument.dataType(), 2);
  EXPECT_EQ(argument.iomode(), u"1");
  // Automation represents True as -1, so that is what a Boolean becomes as a number.
  EXPECT_EQ(argument.dataSize(), -1);
  // Fractions are rounded half to even: 2.5 goes down to 2 and 3.5 goes up to 4.
  EXPECT_EQ(argument.dataPrecision(), 2);
  EXPECT_EQ(argument.dataScale(), 4);
}

TEST_F(LoaderTest, UnreadableSubprogramsAreLeftOutWithoutTouchingOthers) {
  // The middle subprogram's DataSize does not fit a 16-bit integer: its whole
  // argument tree is abandoned, and nothing of it reaches its neighbours.
  loadPackage({{"FIRST", 13, {{"RESULT", 2, "out"}, {"A", 1, "in"}}},
               {"BROKEN", 13, {{"RESULT", 2, "out"}, {"B", 1, "in", 40000}}},
               {"LAST", 13, {{"RESULT", 12, "out"}}}});
  ASSERT_EQ(package_.methods()->Count(), 2);
  EXPECT_EQ(method(1).name(), u"FIRST");
  EXPECT_EQ(method(1).argments()->Count(), 1);
  EXPECT_EQ(method(1).argments()->Item(1)->name(), u"A");
  EXPECT_EQ(method(2).name(), u"LAST");
  EXPECT_EQ(method(2).returnType(), 12);
  EXPECT_EQ(method(2).argments()->Count(), 0);

  ASSERT_EQ(loaded_.issues.size(), 1u);
  const LoadIssue& issue = loaded_.issues[0];
  EXPECT_EQ(issue.step, LoadStep::kReadArguments);
  EXPECT_EQ(issue.entry, 1);
  EXPECT_EQ(issue.status, Status::kOverflow);
  EXPECT_EQ(issue.argument, u"B");
  EXPECT_EQ(
      describeLoadIssue(issue, u"PKG"),
      "PKG.BROKEN (subprogram 2): argument B: could not be read: \"DataSize\": the value "
      "40000 is outside the range of a 16-bit integer (Overflow, 0x800A0006); it is left out");
}

TEST_F(LoaderTest, TrappedFailuresInsideAPass) {
  // A subprogram without a type is taken for a procedure; a function without
  // arguments has return type 0 and no return argument; one without
  // "Arguments" is left out.
  load(describeFile({{"PKG", R"({"type": 16, "attributes": {"Subprograms": {"attributes": [
      {"name": "UNTYPED", "value": {"attributes": {"Arguments": {"attributes": []}}}},
      {"name": "EMPTY_FUNCTION", "value": {"type": 13, "attributes": {"Arguments": {}}}},
      {"name": "NO_ARGUMENTS", "value": {"type": 12}},
      {"name": "NOT_AN_OBJECT", "value": 5}
  ]}}})"}}));
  ASSERT_EQ(package_.methods()->Count(), 2);
  EXPECT_EQ(method(1).name(), u"UNTYPED");
  EXPECT_EQ(method(1).returnType(), -1);
  EXPECT_EQ(method(2).name(), u"EMPTY_FUNCTION");
  EXPECT_EQ(method(2).returnType(), 0);
  EXPECT_EQ(method(2).returnArg(), nullptr);
  EXPECT_EQ(issueSteps(),
            (std::vector<LoadStep>{LoadStep::kReadSubprogramType, LoadStep::kReadReturnType,
                                   LoadStep::kReadArgumentList, LoadStep::kReadDescription}));
  EXPECT_EQ(loaded_.issues[0].subprogram, u"UNTYPED");
}

TEST_F(LoaderTest, PackageWithoutSubprogramListWalksItsOwnAttributes) {
  load(describeFile({{"PKG", R"({"type": 16, "attributes": {"Owner": "SALES"}})"}}));
  ASSERT_NE(package_.methods(), nullptr);
  EXPECT_EQ(package_.methods()->Count(), 0);
  EXPECT_EQ(issueSteps(),
            (std::vector<LoadStep>{LoadStep::kReadSubprogramList, LoadStep::kReadDescription}));
}

// A chain of `depth` nested argument lists, described once each and joined by
// refs; the last one refers back to `loopTo` when given.
std::string nestedLists(int depth, const std::string& loopTo = "") {
  // The one subprogram, DEEP, takes its argument list from L1 by reference, so depth must be at
  // least 1 for that reference to have a target.
  std::string objects =
      "\"PKG\": {\"type\": 16, \"attributes\": {\"Subprograms\": {\"attributes\": "
      "[{\"name\": \"DEEP\", \"value\": {\"type\": 12, \"attributes\": "
      "{\"Arguments\": {\"ref\": \"L1\"}}}}]}}}";
  for (int level = 1; level <= depth; ++level) {
    // Each list points to the following one, and the last points to an empty object or back to
    // loopTo. With depth 3 and loopTo "L2" the path is L1, L2, L3, L2, L3 and so on without end.
    const std::string next = level < depth    ? "{\"ref\": \"L" + std::to_string(level + 1) + "\"}"
                             : loopTo.empty() ? "{}"
                                              : "{\"ref\": \"" + loopTo + "\"}";
    objects +=
        ", \"L" + std::to_string(level) +
        "\": {\"attributes\": [{\"name\": \"A\", \"value\": {\"attributes\": {\"name\": \"A\", "
        "\"DataType\": 250, \"IO mode\": \"in\", \"DataSize\": 0, \"Precision\": 0, "
        "\"Scale\": 0, \"Next-Level-Arguments\": " +
        next + "}}}]}";
  }
  return "{\"objects\": {" + objects + "}}";
}

TEST_F(LoaderTest, NestingIsFollowedTo64Levels) {
  // 63 lists below the argument list itself: level 64 holds an empty list,
  // which is level 65 only when it is read; it has no entries, so it is.
  load(nestedLists(63));
  ASSERT_EQ(package_.methods()->Count(), 1);
  const Argument* argument = method(1).argments()->Item(1).get();
  // Counting starts at 1 for the argument list itself, L1. Each step down finds a list with one
  // entry; the loop stops at the empty list below L63, so levels ends at 63.
  int levels = 1;
  while (argument->nextLevelArgumnets()->Count() == 1) {
    argument = argument->nextLevelArgumnets()->Item(1).get();
    ++levels;
  }
  EXPECT_EQ(levels, 63);
}

TEST_F(LoaderTest, DeeperOrCyclicDescriptionsAreLeftOutNotFollowed) {
  for (const std::string& json : {nestedLists(64), nestedLists(3, "L2"), nestedLists(1, "L1")}) {
    load(json);
    ASSERT_NE(package_.methods(), nullptr);
    EXPECT_EQ(package_.methods()->Count(), 0);
    ASSERT_EQ(loaded_.issues.size(), 1u);
    EXPECT_EQ(loaded_.issues[0].status, Status::kOutOfStackSpace);
  }
}

// A record entry named `name` whose fields are the list `fields`.
std::string recordEntry(const std::string& name, const std::string& fields) {
  return "{\"name\": \"" + name + "\", \"value\": {\"attributes\": {\"name\": \"" + name +
         "\", \"DataType\": 250, \"IO mode\": \"in\", \"DataSize\": 0, \"Precision\": 0, "
         "\"Scale\": 0, \"Next-Level-Arguments\": " +
         fields + "}}}";
}

std::string refTo(const std::string& name) {
  return "{\"ref\": \"" + name + "\"}";
}

// Subprograms P1, P2, ..., each with one record argument X on the list L1,
// whose two fields are each the list L2, and so on: each level doubles the
// entries, which the file holds once. `more` follows them in the list.
std::string doublingLists(int levels, int subprograms, const std::string& more = "") {
  std::string list;
  for (int position = 1; position <= subprograms; ++position) {
    list += std::string(position > 1 ? ", " : "") + "{\"name\": \"P" + std::to_string(position) +
            "\", \"value\": {\"type\": 12, \"attributes\": {\"Arguments\": {\"attributes\": [" +
            recordEntry("X", refTo("L1")) + "]}}}}";
  }
  std::string objects =
      "\"PKG\": {\"type\": 16, \"attributes\": {\"Subprograms\": {\"attributes\": [" + list + more +
      "]}}}";
  for (int level = 1; level <= levels; ++level) {
    const std::string next = level < levels ? refTo("L" + std::to_string(level + 1)) : "{}";
    objects += ", \"L" + std::to_string(level) + "\": {\"attributes\": [" + recordEntry("A", next) +
               ", " + recordEntry("B", next) + "]}";
  }
  return "{\"objects\": {" + objects + "}}";
}

std::vector<std::u16string> methodNames(const PelgraPackage& package) {
  std::vector<std::u16string> names;
  for (std::int32_t position = 1; position <= package.methods()->Count(); ++position)
    names.push_back(package.methods()->Item(position)->name());
  return names;
}

TEST_F(LoaderTest, ASubprogramThatExpandsPastItsBoundIsLeftOutAlone) {
  // 2^17 entries below X; the argument Y of Q is read as usual.
  const std::string q =
      ", {\"name\": \"Q\", \"value\": {\"type\": 12, \"attributes\": "
      "{\"Arguments\": {\"attributes\": [" +
      recordEntry("Y", "{}") + "]}}}}";
  load(doublingLists(16, 1, q));
  EXPECT_EQ(methodNames(package_), std::vector<std::u16string>{u"Q"});
  ASSERT_EQ(loaded_.issues.size(), 1u);
  const LoadIssue& issue = loaded_.issues[0];
  EXPECT_EQ(issue.status, Status::kOutOfMemory);
  EXPECT_EQ(issue.why, "its description would hold more than 100000 argument entries");
  EXPECT_EQ(issue.argument, u"X");
  EXPECT_EQ(issue.subprogram, u"P1");
  EXPECT_TRUE(issue.leavesOut);
}

TEST_F(LoaderTest, APackageExpandsOnlyAsFarAsItsDescriptionsStandFor) {
  // 65,535 entries a subprogram, all read from the same 30 descriptions: three
  // fit in the package, the seven after them are left out, however many
  // threads read them side by side.
  for (const unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    setParallelThreads(threads);
    // Read side by side only where the database allows it, as a describe
    // file does.
    loaded_ = PackageLoader::load(DescribeFileDatabase::parse(doublingLists(15, 10)), u"PKG");
    setParallelThreads(1);
    EXPECT_EQ(methodNames(package_), (std::vector<std::u16string>{u"P1", u"P2", u"P3"}));
    ASSERT_EQ(loaded_.issues.size(), 7u);
    const LoadIssue& first = loaded_.issues[0];
    EXPECT_EQ(first.subprogram, u"P4");
    EXPECT_EQ(first.why,
              "the package's description would hold more than 200000 argument entries, most "
              "of them repeats of the same descriptions");
    EXPECT_TRUE(first.leavesOut);
  }
}

// Objects made anew for every read, each its own identity, as a facility
// that hands out a new object for each call may do: once one is released, a
// later one may take its identity.
class FreshObject final : public ForwardingObject {
 public:
  using ForwardingObject::ForwardingObject;
  const void* identity() const override { return this; }

 private:
  std::shared_ptr<MetadataAttribute> decorate(
      std::shared_ptr<MetadataAttribute> attribute) override;
};

class FreshAttribute final : public ForwardingAttribute {
 public:
  using ForwardingAttribute::ForwardingAttribute;

 private:
  Variant decorate(Variant value) override {
    return withDecoratedObject<FreshObject>(std::move(value));
  }
};

std::shared_ptr<MetadataAttribute> FreshObject::decorate(
    std::shared_ptr<MetadataAttribute> attribute) {
  return std::make_shared<FreshAttribute>(std::move(attribute));
}

using FreshDatabase = DecoratedDatabase<FreshObject>;

TEST_F(LoaderTest, TypesSharedByManySubprogramsAreNotCut) {
  // 5,000 subprograms with a record of the same 50 fields: more than 200,000
  // entries in all, but each subprogram's own entry is a description of its
  // own, also where each read makes a new object.
  std::string fields;
  for (int field = 1; field <= 50; ++field)
    fields += std::string(field > 1 ? ", " : "") + recordEntry("F" + std::to_string(field), "{}");
  std::string json = doublingLists(0, 5000);
  json.replace(json.rfind("}}"), 0, ", \"L1\": {\"attributes\": [" + fields + "]}");
  for (const bool freshObjects : {false, true}) {
    SCOPED_TRACE(freshObjects);
    if (freshObjects) {
      loaded_ = PackageLoader::load(
          std::make_shared<FreshDatabase>(DescribeFileDatabase::parse(json)), u"PKG");
    } else {
      load(json);
    }
    EXPECT_EQ(package_.methods()->Count(), 5000);
    EXPECT_TRUE(loaded_.issues.empty());
  }
}

}  // namespace
}  // namespace codewiz::test
