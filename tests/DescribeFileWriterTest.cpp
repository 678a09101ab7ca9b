// Describe files written from whatever the inputs are: the exact text, the
// same generated text when they are read back, and the failures.
#include "describefilewriter/DescribeFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "SyntheticPackage.h"
#include "TestSupport.h"
#include "common/Status.h"
#include "describefile/DescribeFile.h"
#include "loader/PackageLoader.h"
#include "model/ArgumentColl.h"
#include "model/PelgraMethodColl.h"
#include "model/PelgraPackage.h"
#include "source/SourceDatabase.h"
#include "wizard/Converter.h"
#include "wizard/GenerationContext.h"
#include "wizard/GenerationOperation.h"

namespace codewiz::test {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = CODEWIZ_FIXTURES_DIR;
const fs::path kExamples = CODEWIZ_EXAMPLES_DIR;
const fs::path kWindowsFixtures = CODEWIZ_WINDOWS_FIXTURES_DIR;

// The names of the packages (type 16) that the files describe.
std::vector<std::string> packagesIn(const std::vector<fs::path>& files) {
  // Names come out file by file in the given order and, within a file, in the key order in which
  // the parser keeps an object's entries. A file without "objects" makes at() throw, so a broken
  // fixture stops the test instead of passing as one without packages.
  std::vector<std::string> names;
  for (const fs::path& file : files) {
    const auto document = nlohmann::json::parse(readFile(file));
    for (const auto& [name, object] : document.at("objects").items()) {
      // value() throws on anything that is not an object, so is_object() has to be asked first. An
      // entry without "type" counts as 0 and is passed over, as type definitions are.
      if (object.is_object() && object.value("type", 0) == 16)
        names.push_back(name);
    }
  }
  return names;
}

// The tests share one converter, and whichever database Init was given last is the one it works
// on. Each helper that takes a database therefore calls Init itself, while a direct call on
// converter_ uses what the helper before it left there.
class DescribeFileWriterTest : public ::testing::Test {
 protected:
  // The current database is reached through Context(), outside this fixture, so it is reset here
  // rather than left for the next test.
  void TearDown() override { converter_.Init(nullptr); }

  // Returns the result unchecked, failure included, for the tests that look at status and
  // description. Code that needs a text goes through written() instead.
  GenerationResult describe(std::shared_ptr<Database> database, const std::string& package) {
    converter_.Init(std::move(database));
    return converter_.DescribePackage(u(package));
  }

  // A failed description is reported without ending the test, since a fatal assertion cannot be
  // used in a function that returns a value. The caller's comparison then runs on whatever text
  // the result holds.
  std::string written(std::shared_ptr<Database> database, const std::string& package) {
    const GenerationResult result = describe(std::move(database), package);
    EXPECT_TRUE(result.succeeded()) << utf8(result.description);
    return utf8(result.text);
  }

  // Every operation's outcome: the whole-package ones once, the others for
  // each subprogram of the package and for a name that matches none.
  std::vector<std::string> everyOutcome(std::shared_ptr<Database> database,
                                        const std::string& package) {
    converter_.Init(std::move(database));
    // The unmatched name stands first, so the list is never empty, and the whole-package
    // operations run even for a package without subprograms. With two subprograms there are three
    // names: an operation that takes a name adds three outcomes, any other adds one.
    std::vector<std::u16string> names = {u"NO_SUCH_SUBPROGRAM"};
    // The parameter was moved into Init and must not be used any more, so the loader gets the
    // database from the context.
    const LoadedPackage loaded = PackageLoader::load(Context().currentDatabase, u(package));
    // Something that is not a package can load without a list of methods, which is different from
    // an empty list.
    if (loaded.package.methods()) {
      for (const auto& entry : loaded.package.methods()->NewEnum())
        names.push_back(entry.member->name());
    }
    std::vector<std::string> outcomes;
    for (const GenerationOperation operation : kGenerationOperations) {
      for (const std::u16string& name : names) {
        // A fresh copy for each call keeps the list and the label below at the name asked for,
        // whatever the call does to its argument.
        std::u16string procedureName = name;
        const GenerationResult result =
            runGeneration(converter_, operation, u(package), procedureName);
        // Status and text are what two databases are compared by; the description is not part of
        // the outcome. Operation and name are put in front so that a mismatch shows which call
        // differed.
        outcomes.push_back(std::string(operationName(operation)) + " " + utf8(name) + ": " +
                           statusHex(result.status) + "\n" + utf8(result.text));
        // Further names would only repeat the same call for an operation that ignores them.
        if (!takesProcedureName(operation))
          break;
      }
    }
    return outcomes;
  }

  // Writes each package of the database, reads the text back and checks that
  // the seven operations give the same outcomes, and that writing it again
  // gives the same text.
  void expectRoundTrip(const std::shared_ptr<Database>& original,
                       const std::vector<std::string>& packages, const std::string& where) {
    for (const std::string& package : packages) {
      SCOPED_TRACE(where + ": " + package);
      const GenerationResult first = describe(original, package);
      // A package that cannot be described is accepted here only with kNoObject, and then
      // generating from it has to fail as well. That call relies on describe() having just set the
      // original database.
      if (!first.succeeded()) {
        // Then nothing but the scaffolding can be generated from it either.
        EXPECT_EQ(first.status, Status::kNoObject) << utf8(first.description);
        EXPECT_FALSE(converter_.GenCodeForVBScript(u(package)).succeeded());
        continue;
      }
      const std::string text = utf8(first.text);
      const auto reread = DescribeFileDatabase::parse(text, package + ".written.json");
      // The two arguments may be evaluated in either order, which does no harm because
      // everyOutcome() sets its own database each time.
      EXPECT_EQ(everyOutcome(reread, package), everyOutcome(original, package));
      // Starts from the text read back, not from the original, so anything the writer adds, drops
      // or reorders on a second pass shows up here.
      EXPECT_EQ(written(reread, package), text);
    }
  }

  // A new one for each test, as the test framework builds the fixture anew each time.
  Converter converter_;
};

TEST_F(DescribeFileWriterTest, WritesWhatTheLoaderReadsInOneFormByteForByte) {
  // The input and the expected text are separate files, so this pins the exact form, which the
  // round trips below do not: they would also accept a different layout used consistently.
  const auto database = DescribeFileDatabase::load({kFixtures / "describe-out" / "desk.json"});
  EXPECT_EQ(written(database, "desk"), readFile(kFixtures / "describe-out" / "desk.written.json"));
}

TEST_F(DescribeFileWriterTest, ReadingTheFilesBackGivesTheSameTextForEveryOperation) {
  // Each inner list becomes one database, so a package and the types it refers to may lie in
  // separate files. The expected text of desk is an input too, which makes the writer's own form
  // go through the same checks as the others.
  const std::vector<std::vector<fs::path>> inputs = {
      {kExamples / "order_desk.json"},
      {kFixtures / "describe-out" / "desk.json"},
      {kFixtures / "describe-out" / "desk.written.json"},
      {kFixtures / "command" / "pkg.json"},
      {kFixtures / "command" / "shaky.json"},
      {kFixtures / "command" / "load_faults.json"},
      {kFixtures / "command" / "split_package.json", kFixtures / "command" / "split_types.json"},
      {kFixtures / "describe-file" / "orders.json", kFixtures / "describe-file" / "types.json"},
      {kWindowsFixtures / "scripts" / "stock_room.json"},
      {kWindowsFixtures / "scripts" / "odd_names.json"},
      {kWindowsFixtures / "server" / "worked.json"},
      {kWindowsFixtures / "server" / "other.json"},
  };
  for (const std::vector<fs::path>& files : inputs) {
    // The first path labels the failures, so no list may be empty.
    expectRoundTrip(DescribeFileDatabase::load(files), packagesIn(files), files.front().string());
  }
}

TEST_F(DescribeFileWriterTest, ReadingWhatSourcesDescribeBackGivesTheSameTextForEveryOperation) {
  // The packages are named by hand here, since packagesIn() reads only JSON.
  const fs::path sources = kFixtures / "source";
  expectRoundTrip(source::SourceDatabase::load(
                      {kExamples / "order_desk_types.sql", kExamples / "order_desk.pks"}),
                  {"ORDER_DESK"}, "the example's sources");
  // Subprograms with types that no source defines are left out.
  expectRoundTrip(source::SourceDatabase::load({sources / "pkg.sql", sources / "unresolved.pks"}),
                  {"PKG", "ARCHIVE"}, "source fixtures");
}

TEST_F(DescribeFileWriterTest, ReadingGeneratedPackagesBackGivesTheSameTextForEveryOperation) {
  // One subprogram gives a list without separators, and the larger counts give long ones; none of
  // them depends on a fixture file.
  for (const std::size_t subprograms : {std::size_t{1}, std::size_t{40}, std::size_t{120}}) {
    const auto database = DescribeFileDatabase::parse(bench::makeDescribeFile(subprograms));
    expectRoundTrip(database, {bench::kSyntheticPackage},
                    std::to_string(subprograms) + " subprograms");
  }
}

// Under the name that the database keeps, letter case and all: Käserei was
// created so, and PKG is found for "pkg".
TEST_F(DescribeFileWriterTest, ThePackageIsStoredUnderTheNameThatTheDatabaseKeeps) {
  const auto original = DescribeFileDatabase::load({kFixtures / "command" / "pkg.json"});
  // The line break and the four spaces tie the match to a key directly under "objects", so a
  // mention of PKG deeper in the text does not satisfy it.
  EXPECT_NE(written(original, "pkg").find("\n    \"PKG\": {\n"), std::string::npos);
  const std::string text = written(original, "Käserei");
  // In ASCII, whatever a client writes the text with.
  EXPECT_NE(text.find("\n    \"K\\u00e4serei\": {\n"), std::string::npos) << text;
  // Names inside the package are escaped in the same way as its key, with lower-case hex digits.
  EXPECT_NE(text.find("\"name\": \"PR\\u00dcFE_REIFE\""), std::string::npos) << text;
  // Where char is signed, a byte from 0x80 up is negative and would pass the comparison without
  // the cast.
  EXPECT_TRUE(std::all_of(text.begin(), text.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
  const auto reread = DescribeFileDatabase::parse(text);
  // The converter still holds the original database, so without this the lookup would say nothing
  // about the escaped name being read back.
  converter_.Init(reread);
  EXPECT_TRUE(converter_.GenCodeForVBScript(u"Käserei").succeeded());
}

// Cases that leave out message expect that the user is told nothing beyond the description.
struct FailureCase {
  std::string name;
  std::string describeFile;
  Status status;
  std::string description;
  std::string message = {};  // what the user is told besides
};

TEST_F(DescribeFileWriterTest, WhatCannotBeWrittenFailsWithWhatAndWhy) {
  const std::string objectType = namedType(108);
  const std::string collection = namedType(122, 248);
  // Types are stored by their own names beside the package, and a key can stand for one object
  // only. T1 and T2 are separate entries in the input, but both arguments call their type ITEM_T,
  // so one key would have to be an object type and a collection. In the last case the type T is
  // called PKG, which is the key of the package itself.
  const FailureCase cases[] = {
      {"not a package", describeFile({{"PKG", R"({"type": 12})"}}), Status::kNoObject,
       "The package \"PKG\" could not be described: the package \"PKG\" has no list of "
       "subprograms",
       "PKG is not a package name"},
      {"one type name for two kinds of type",
       describeFile({{"PKG", packageObject({{"P",
                                             12,
                                             {{"A", 108, "in", 0, {}, "T1", "ITEM_T"},
                                              {"B", 108, "in", 0, {}, "T2", "ITEM_T"}}}})},
                     {"T1", objectType},
                     {"T2", collection}}),
       Status::kTypeMismatch,
       "The package \"PKG\" could not be described: the type \"ITEM_T\" is described as an "
       "object type and as a collection of code 248"},
      {"a type of the package's name",
       describeFile({{"PKG", packageObject({{"P", 12, {{"A", 108, "in", 0, {}, "T", "PKG"}}}})},
                     {"T", objectType}}),
       Status::kTypeMismatch,
       "The package \"PKG\" could not be described: the type name \"PKG\" is the package's own "
       "name"},
  };
  for (const FailureCase& failure : cases) {
    const GenerationResult result =
        describe(DescribeFileDatabase::parse(failure.describeFile), "PKG");
    EXPECT_EQ(result.status, failure.status) << failure.name;
    EXPECT_EQ(utf8(result.description), failure.description) << failure.name;
    // No partial text may come back with a failure.
    EXPECT_TRUE(result.text.empty()) << failure.name;
    EXPECT_EQ(messageOf(result.notAPackage), failure.message) << failure.name;
  }
}

// A package of one procedure P with one argument, built in the model, for
// what no describe file can hold.
PelgraPackage packageWithArgument(const std::u16string& packageName,
                                  const std::u16string& argumentName, std::int16_t dataType,
                                  const std::u16string& typeName) {
  // The argument's size, precision and scale are 0 and its list of nested entries is empty, so
  // only the parameters vary between cases.
  PelgraPackage package;
  package.setName(packageName);
  auto arguments = std::make_shared<ArgumentColl>();
  arguments->Add(argumentName, dataType, typeName, 0, 0, 0, u"in", std::make_shared<ArgumentColl>(),
                 u"");
  auto methods = std::make_shared<PelgraMethodColl>();
  methods->Add(u"P", -1, nullptr, arguments, u"");
  package.setMethods(methods);
  return package;
}

// The package PKG with the given procedures, built in the model.
PelgraPackage packageOf(
    const std::vector<std::pair<std::u16string, std::shared_ptr<ArgumentColl>>>& procedures) {
  // A null argument list is passed on as it is, because a procedure without a list is one of the
  // cases to be written.
  PelgraPackage package;
  package.setName(u"PKG");
  // Created even when there are no procedures: a package with an empty list can be written,
  // whereas one without a list is refused.
  auto methods = std::make_shared<PelgraMethodColl>();
  for (const auto& [name, arguments] : procedures)
    methods->Add(name, -1, nullptr, arguments, u"");
  package.setMethods(methods);
  return package;
}

// The text starts at the brace and includes the final line break, so the writer has to end with
// exactly one. It is 116 bytes long, hence the bound of 115 in the refusal below.
constexpr std::string_view kNoSubprograms = R"({
  "objects": {
    "PKG": {
      "type": 16,
      "attributes": {
        "Subprograms": {}
      }
    }
  }
}
)";

// NONE has no list of arguments, EMPTY an empty one, and the argument of ONE
// an empty list of the entries below it.
constexpr std::string_view kEmptyLists = R"({
  "objects": {
    "PKG": {
      "type": 16,
      "attributes": {
        "Subprograms": {
          "attributes": [
            {
              "name": "NONE",
              "value": {
                "type": 12,
                "attributes": {
                  "Arguments": {}
                }
              }
            },
            {
              "name": "EMPTY",
              "value": {
                "type": 12,
                "attributes": {
                  "Arguments": {}
                }
              }
            },
            {
              "name": "ONE",
              "value": {
                "type": 12,
                "attributes": {
                  "Arguments": {
                    "attributes": [
                      {
                        "name": "A",
                        "value": {
                          "attributes": {
                            "name": "A",
                            "DataType": 2,
                            "IO mode": "in",
                            "DataSize": 22,
                            "Precision": 0,
                            "Scale": 0,
                            "Next-Level-Arguments": {}
                          }
                        }
                      }
                    ]
                  }
                }
              }
            }
          ]
        }
      }
    }
  }
}
)";

// The text written within the bound, or the status and detail of the refusal.
std::string writtenWithin(const PelgraPackage& package, std::uintmax_t maxBytes) {
  // Turning both outcomes into strings lets one comparison cover them; a written text starts with
  // a brace and cannot be taken for a refusal. Other exceptions pass through and fail the test.
  try {
    return DescribeFileWriter::write(package, maxBytes);
  } catch (const Failure& failure) {
    return "refused, " + statusHex(failure.status()) + ": " + failure.detail();
  }
}

// Empty lists are {}, and a text exactly as large as the bound is written.
TEST_F(DescribeFileWriterTest, EmptyListsAreWrittenByteForByteUpToABoundOfTheTextsSize) {
  auto one = std::make_shared<ArgumentColl>();
  // The numbers appear in the expected text in this order: 2 as DataType, 22 as DataSize, then
  // Precision and Scale.
  one->Add(u"A", 2, u"", 22, 0, 0, u"in", std::make_shared<ArgumentColl>(), u"");
  const struct {
    std::string name;
    PelgraPackage package;
    std::string_view text;
    std::string refused;  // with a bound one byte short
  } cases[] = {
      {"no subprograms", packageOf({}), kNoSubprograms,
       "refused, 0x800A0006: its describe file would hold more than the 115 bytes that a "
       "describe file may hold"},
      {"empty lists",
       packageOf({{u"NONE", nullptr}, {u"EMPTY", std::make_shared<ArgumentColl>()}, {u"ONE", one}}),
       kEmptyLists,
       "refused, 0x800A0006: its describe file would hold more than the 1402 bytes that a "
       "describe file may hold"},
  };
  for (const auto& written : cases) {
    SCOPED_TRACE(written.name);
    // The bound is inclusive: the text is the same with ample room and with exactly its own size,
    // and one byte less refuses it whole instead of cutting it short.
    EXPECT_EQ(writtenWithin(written.package, DescribeFileDatabase::kMaxFileBytes), written.text);
    EXPECT_EQ(writtenWithin(written.package, written.text.size()), written.text);
    EXPECT_EQ(writtenWithin(written.package, written.text.size() - 1), written.refused);
  }
}

TEST_F(DescribeFileWriterTest, WhatADescribeFileCannotHoldIsRefused) {
  // A bound that a test can reach without gigabytes.
  constexpr std::uintmax_t kBound = std::uintmax_t{32} << 20;
  struct Case {
    std::string name;
    PelgraPackage package;
    Status status;
    std::string detail;
  };
  // An argument's name is written twice, once for the list entry and once among its attributes. A
  // name of 16777216 letters, half the bound, thus fills all 33554432 bytes by itself, and the
  // text around it exceeds them. The second name ends in half of a surrogate pair, which has no
  // UTF-8 form.
  const Case cases[] = {
      {"a text larger than a describe file may hold",
       packageWithArgument(u"BIG", std::u16string(kBound / 2, u'N'), 1, u""), Status::kOverflow,
       "would hold more than the 33554432 bytes that a describe file may hold"},
      {"a lone surrogate", packageWithArgument(u"PKG", u"A\xD800", 1, u""),
       Status::kInvalidArgument,
       "holds a lone surrogate, which a describe file (UTF-8) cannot hold"},
      {"a type of the package's name as given", packageWithArgument(u"pkg", u"A", 108, u"pkg"),
       Status::kTypeMismatch, "the type name \"pkg\" is the package's own name"},
  };
  for (const Case& refused : cases) {
    try {
      // Calling the writer directly shows its refusal as an exception, where the converter would
      // give a result with a status. The line after it is reached only if nothing was thrown, and
      // it lets the remaining cases run.
      DescribeFileWriter::write(refused.package, kBound);
      ADD_FAILURE() << refused.name << ": written";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.status(), refused.status) << refused.name;
      // Only a part of the detail is compared, since it may also say which item was refused.
      EXPECT_NE(failure.detail().find(refused.detail), std::string::npos)
          << refused.name << ": " << failure.detail();
    }
  }
}

}  // namespace
}  // namespace codewiz::test
