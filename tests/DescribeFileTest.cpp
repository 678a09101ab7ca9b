/*
 * Exercises the describe-file database end to end. Most tests turn a JSON text or a set of files
 * into a database with parse or load, ask it for a stored object by name, and check the
 * attributes, values and failures that come back. Small helpers carry the repeated steps: they
 * pull nested objects out of variants and turn an expected exception into a message or a status
 * that can be compared. The later tests set two ways of getting the same result side by side, the
 * fast reader against the exact one and descriptions read again against descriptions kept whole.
 * Tests that need files make them in a scratch directory that is removed when the test ends.
 */
#include "describefile/DescribeFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "DescribeFileReaders.h"
#include "SyntheticPackage.h"
#include "TestSupport.h"
#include "common/Status.h"
#include "common/Text.h"

namespace codewiz {
namespace {

using namespace std::string_literals;
using test::readFile;
using test::writeFile;

using ObjectPtr = std::shared_ptr<MetadataObject>;

// The directory comes from a macro set when the tests are built, so the tests find their fixtures
// whatever the working directory is.
const std::filesystem::path kFixtures =
    std::filesystem::path(CODEWIZ_FIXTURES_DIR) / "describe-file";

// The name is taken by value because describe() writes the stored spelling back into its argument.
// The copy takes that change, so callers can pass literals and need not care that "pkg" may come
// back as "PKG".
ObjectPtr describeIn(Database& database, std::u16string name) {
  return database.describe(name);
}

// Gives a null pointer when the variant holds another kind of value. Tests that go on to use the
// result either assert that it is not null or rely on their own text holding an object there.
ObjectPtr objectIn(const Variant& value) {
  const ObjectPtr* object = std::get_if<ObjectPtr>(&value);
  return object != nullptr ? *object : nullptr;
}

// Fails in two different ways: an attribute that is not there makes attribute() throw, while one
// whose value is not an object gives null.
ObjectPtr objectAttribute(MetadataObject& object, const std::u16string& name) {
  return objectIn(object.attribute(name)->value());
}

// Returns the message so that callers can compare it whole or in part. When nothing is thrown it
// records a failure without ending the test and returns an empty text, so the caller's own
// comparison fails as well. An exception of another type is not caught here and ends the test.
std::string errorOf(const std::function<void()>& load) {
  try {
    load();
  } catch (const DescribeFileError& error) {
    return error.what();
  }
  ADD_FAILURE() << "no DescribeFileError";
  return {};
}

// No source name is passed, so the messages call the text "<text>", which is what the expected
// messages in the tests below begin with.
std::string parseError(std::string_view json) {
  return errorOf([&] { DescribeFileDatabase::parse(json); });
}

// A package "A" whose one attribute "v" has the given value.
std::string withValue(std::string_view value) {
  // The value begins at column 52 of the single line: the brace after "attributes" is at column
  // 46, the name "v" takes 47 to 49, then come a colon and a space. The places expected for faults
  // inside a value are counted from there, so a change to this prefix moves them all.
  return R"({"objects": {"A": {"type": 16, "attributes": {"v": )" + std::string(value) + "}}}}";
}

// Catches only Failure, the type that carries a status beside its detail. Without one it records a
// test failure and returns a stand-by with the success status, so a caller that expects an error
// status sees a mismatch too.
template <typename Call>
Failure failureOf(Call call) {
  try {
    call();
  } catch (const Failure& failure) {
    return failure;
  }
  ADD_FAILURE() << "no Failure";
  return Failure(Status::kSuccess, "");
}

// The json member is put into the text as it stands, so a string value must bring its own quotes.
struct ValueCase {
  const char* json;
  Variant expected;
};

// A number without fraction or exponent becomes a 32-bit integer if it fits and a double if not:
// 2147483647 stays an integer, 2147483648 becomes 2147483648.0. A fraction or an exponent makes a
// double even of a whole number, as 2.0 shows. The lowest integer is written as -2147483647 - 1
// because 2147483648 does not fit an int. The comparison of the two readers runs over this table
// as well, so a new row is tried there too.
const ValueCase kValueCases[] = {
    {"0", std::int32_t{0}},
    {"2147483647", std::int32_t{2147483647}},
    {"-2147483648", std::int32_t{-2147483647 - 1}},
    {"2147483648", 2147483648.0},
    {"-2147483649", -2147483649.0},
    {"18446744073709551615", 18446744073709551615.0},
    {"18446744073709551616", 18446744073709551616.0},  // beyond 64 bits: a double
    {"-9223372036854775809", -9223372036854775809.0},
    {"-0", std::int32_t{0}},
    {"1e-400", 0.0},  // too small for a double: zero
    {"1.5", 1.5},
    {"2.0", 2.0},  // written as a fraction: a double although whole
    {"-1e3", -1000.0},
    {R"("text")", u"text"s},
    {R"("")", u""s},
    {R"("\u00e9\ud83d\ude00 é")", u"\u00e9\U0001F600 é"s},
    {R"("a\u0000b")", u"a\0b"s},
    {"true", true},
    {"false", false},
    {"null", Null{}},
};

// Equality of variants compares the kind as well as the value, so an integer 2 would not pass for
// the double 2.0. The default value and the value are both checked because a described attribute
// must give the same through either call.
TEST(DescribeFileValues, BecomeTheVariantOfTheirKind) {
  for (const ValueCase& valueCase : kValueCases) {
    SCOPED_TRACE(valueCase.json);
    auto database = DescribeFileDatabase::parse(withValue(valueCase.json));
    auto attribute = describeIn(*database, u"A")->attribute(u"v");
    EXPECT_EQ(attribute->defaultValue(), valueCase.expected);
    EXPECT_EQ(attribute->value(), valueCase.expected);
    EXPECT_EQ(attribute->name(), u"v");
  }
}

// A missing "value" and a written null are different things: the first gives Empty, the second
// gives Null, as the table above expects. The entry "w" puts its value before its name, which
// shows that the order of the two keys does not matter.
TEST(DescribeFileValues, AnAbsentValueIsEmpty) {
  auto database = DescribeFileDatabase::parse(
      R"({"objects": {"A": {"attributes": [{"name": "v"}, {"value": 1, "name": "w"}]}}})");
  auto package = describeIn(*database, u"A");
  EXPECT_EQ(package->attribute(u"v")->value(), Variant(Empty{}));
  EXPECT_EQ(package->attribute(u"w")->value(), Variant(std::int32_t{1}));
}

// Descriptions nest through attribute values, and the inner one leaves out its type, which is
// allowed as long as nobody asks for it.
TEST(DescribeFileValues, ANestedDescriptionIsAnObject) {
  auto database = DescribeFileDatabase::parse(
      withValue(R"({"type": 7, "attributes": {"inner": {"attributes": {"w": "x"}}}})"));
  auto nested = objectAttribute(*describeIn(*database, u"A"), u"v");
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->type(), 7);
  auto inner = objectAttribute(*nested, u"inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->attribute(0)->value(), Variant(u"x"s));
}

// Braces with nothing in them could be taken for an absent or a null value. They must give a real
// object with a count of zero, whose type() then fails because no type was written.
TEST(DescribeFileValues, EmptyBracesAreADescriptionWithNothing) {
  auto database = DescribeFileDatabase::parse(withValue("{}"));
  auto nested = objectAttribute(*describeIn(*database, u"A"), u"v");
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->count(), 0);
  EXPECT_THROW(nested->type(), Failure);
}

// "A" refers to "T" before the text has described it, so a ref can be resolved only after all
// stored objects are known. The second ref sits in an array entry of a nested description, and it
// must lead to the same object as the direct one. Identities are compared, since two equal copies
// would also agree in type and attributes.
TEST(DescribeFileRefs, AreTheNamedObjectWhereverReferredTo) {
  auto database = DescribeFileDatabase::parse(R"({"objects": {
    "A": {"attributes": {"first": {"ref": "T"}, "list": {"attributes": [{"name": "e", "value": {"ref": "T"}}]}}},
    "T": {"type": 108}
  }})");
  auto package = describeIn(*database, u"A");
  const void* named = describeIn(*database, u"T")->identity();
  EXPECT_EQ(objectAttribute(*package, u"first")->identity(), named);
  auto list = package->attribute(u"list")->value();
  EXPECT_EQ(objectIn(objectIn(list)->attribute(0)->defaultValue())->identity(), named);
  EXPECT_EQ(describeIn(*database, u"T")->identity(), named);
}

// An object that held a counted pointer to itself would never be released. The weak pointer shows
// that this does not happen: while "self" and "package" are held the object answers, even with the
// database gone, and once the inner block has ended nothing keeps it alive.
TEST(DescribeFileRefs, ASelfReferringDescriptionIsItselfAndLeaksNothing) {
  auto database = DescribeFileDatabase::parse(
      R"({"objects": {"A": {"type": 16, "attributes": {"self": {"ref": "A"}}}}})");
  std::weak_ptr<MetadataObject> watched;
  {
    auto package = describeIn(*database, u"A");
    auto self = objectAttribute(*package, u"self");
    EXPECT_EQ(self->identity(), package->identity());
    EXPECT_EQ(self->identity(), static_cast<const void*>(package.get()));
    watched = self;
    // The database goes first while two objects are still held, so the next line can work only if
    // a handed-out object keeps its store alive by itself.
    database.reset();
    EXPECT_EQ(objectAttribute(*self, u"self")->type(), 16) << "a handed-out object keeps its store";
  }
  EXPECT_TRUE(watched.expired());
}

struct FormCase {
  const char* form;
  const char* attributes;
};

// The names run z, a, m, an order that neither sorting up nor sorting down would give, so a reader
// that kept attributes in a sorted map would be caught. Each value is its position plus one, which
// ties name, value and position together.
TEST(DescribeFileAttributes, BothFormsKeepTheFileOrder) {
  const FormCase forms[] = {
      {"array",
       R"([{"name": "z", "value": 1}, {"name": "a", "value": 2}, {"value": 3, "name": "m"}])"},
      {"object", R"({"z": 1, "a": 2, "m": 3})"},
  };
  for (const FormCase& form : forms) {
    SCOPED_TRACE(form.form);
    auto database = DescribeFileDatabase::parse(R"({"objects": {"A": {"attributes": )"s +
                                                form.attributes + "}}}");
    auto package = describeIn(*database, u"A");
    ASSERT_EQ(package->count(), 3);
    const std::u16string names[] = {u"z", u"a", u"m"};
    for (std::int32_t position = 0; position < 3; ++position) {
      auto attribute = package->attribute(position);
      EXPECT_EQ(attribute->name(), names[position]);
      EXPECT_EQ(attribute->value(), Variant(position + 1));
    }
    EXPECT_EQ(package->attribute(u"a")->value(), Variant(std::int32_t{2}));
  }
}

// Only the array form may repeat a name; in the object form a repeat is a fault. By name the first
// entry wins, so "x" gives 1, and the second stays within reach by its position. The name with a
// NUL inside needs the s suffix in the lookup, as a plain literal would end at the NUL.
TEST(DescribeFileAttributes, ByNameGivesTheFirstOfThatName) {
  auto database = DescribeFileDatabase::parse(R"({"objects": {"A": {"attributes": [
    {"name": "x", "value": 1}, {"name": "x", "value": 2}, {"name": "y\u0000z", "value": 3}]}}})");
  auto package = describeIn(*database, u"A");
  EXPECT_EQ(package->count(), 3);
  EXPECT_EQ(package->attribute(u"x")->value(), Variant(std::int32_t{1}));
  EXPECT_EQ(package->attribute(1)->value(), Variant(std::int32_t{2}));
  EXPECT_EQ(package->attribute(u"y\0z"s)->value(), Variant(std::int32_t{3}));
}

// Aimed at any lookup that remembers the last name by where its text lies. Each name is read twice
// in a row, so that a remembered answer would be in use, and then the same characters are
// overwritten.
TEST(DescribeFileAttributes, ByNameReadsTheNameAStringHoldsNowNotTheOneItHeldBefore) {
  auto database = DescribeFileDatabase::parse(
      R"({"objects": {"A": {"attributes": {"DataType": 1, "DataSize": 2}},
                       "B": {"attributes": [{"name": "DataSize", "value": 3},
                                            {"name": "DataSize", "value": 4}]}}})");
  auto a = describeIn(*database, u"A");
  auto b = describeIn(*database, u"B");
  // One string, changed in place between the reads: its text is where it was.
  std::u16string name = u"DataType";
  const char16_t* const text = name.data();
  EXPECT_EQ(a->read(name), Variant(std::int32_t{1}));
  EXPECT_EQ(a->read(name), Variant(std::int32_t{1}));
  name.replace(4, 4, u"Size");
  // A precondition of the test, not a property of the database: the replacement has the length of
  // what it replaces, so the string should keep its buffer. If it moved, the reads below would no
  // longer show anything about a reused address.
  ASSERT_EQ(name.data(), text);
  EXPECT_EQ(a->read(name), Variant(std::int32_t{2}));
  // The same string now goes to another object. "B" holds "DataSize" twice and must give its own
  // first value, 3, and not the 2 that was just read from "A".
  EXPECT_EQ(b->read(name), Variant(std::int32_t{3}));
  EXPECT_EQ(b->read(name), Variant(std::int32_t{3}));
  name.replace(4, 4, u"Type");
  EXPECT_EQ(a->read(name), Variant(std::int32_t{1}));
  // "A" has this name and "B" does not, so a hit in one object must not count as a hit in the
  // other.
  EXPECT_THROW(b->read(name), Failure);
  name.replace(4, 4, u"Typo");
  EXPECT_THROW(a->read(name), Failure);
}

TEST(DescribeFileAttributes, ByNameFindsEachOfThousandsOfDistinctNames) {
  // In a package's description and in a small stored object, which is read
  // again from the file's names when asked for.
  constexpr int kNames = 3000;
  std::string entries;
  for (int number = 0; number < kNames; ++number) {
    // The separator goes before each entry but the first, which leaves no trailing comma, since
    // JSON does not allow one.
    entries += (number == 0 ? "" : ", ") + std::string("{\"name\": \"N_") + std::to_string(number) +
               "\", \"value\": " + std::to_string(number) + "}";
  }
  auto database =
      DescribeFileDatabase::parse(R"({"objects": {"A": {"attributes": [)" + entries +
                                  R"(]}, "B": {"attributes": {"N_2999": -1, "N_7": -2}}}})");
  auto package = describeIn(*database, u"A");
  ASSERT_EQ(package->count(), kNames);
  for (int number = 0; number < kNames; ++number) {
    const std::u16string name = u"N_" + utf8ToUtf16(std::to_string(number)).value();
    // Asserted rather than expected, so that a broken lookup stops at the first wrong number and
    // does not print thousands of failures.
    ASSERT_EQ(package->attribute(name)->value(), Variant(std::int32_t{number})) << number;
  }
  auto small = describeIn(*database, u"B");
  EXPECT_EQ(small->attribute(u"N_2999")->value(), Variant(std::int32_t{-1}));
  EXPECT_EQ(small->attribute(u"N_7")->value(), Variant(std::int32_t{-2}));
  // "N_8" is a name that the file knows, because "A" has it, but "B" does not. Finding a name
  // among those of the file must not be enough to find it in an object.
  EXPECT_THROW(small->attribute(u"N_8"), Failure);
}

TEST(DescribeFileAttributes, NoAttributesKeyMeansNone) {
  auto database = DescribeFileDatabase::parse(R"({"objects": {"A": {"type": 12}}})");
  EXPECT_EQ(describeIn(*database, u"A")->count(), 0);
}

struct FailureCase {
  const char* call;
  std::function<void(MetadataObject&)> run;
  Status status;
  const char* detail;
};

// The object has "x" and "y", so positions 0 and 1 exist, and -1 and 2 are the nearest ones
// outside. Attribute names are matched in their exact letter case: "X" is not found although "x"
// is there. The place 1:14 is that of the stored object's name, since the quote that opens "A" is
// the 14th character.
TEST(DescribeFileAttributes, FailWithTheFacilitysStatuses) {
  const FailureCase cases[] = {
      {"type()", [](MetadataObject& o) { o.type(); }, Status::kInvalidArgument,
       R"(the description at <text>:1:14 has no "type")"},
      {"attribute(\"z\")", [](MetadataObject& o) { o.attribute(u"z"); }, Status::kInvalidArgument,
       R"(has no attribute "z")"},
      {"attribute(\"X\")", [](MetadataObject& o) { o.attribute(u"X"); }, Status::kInvalidArgument,
       R"(has no attribute "X")"},
      {"attribute(-1)", [](MetadataObject& o) { o.attribute(-1); }, Status::kPositionOutOfRange,
       "no attribute at position -1"},
      {"attribute(2)", [](MetadataObject& o) { o.attribute(2); }, Status::kPositionOutOfRange,
       "no attribute at position 2"},
  };
  auto database =
      DescribeFileDatabase::parse(R"({"objects": {"A": {"attributes": {"x": 1, "y": 2}}}})");
  auto package = describeIn(*database, u"A");
  for (const FailureCase& failureCase : cases) {
    SCOPED_TRACE(failureCase.call);
    Failure failure = failureOf([&] { failureCase.run(*package); });
    EXPECT_EQ(failure.status(), failureCase.status);
    // The expected text is only a part of the detail for most cases, so it is searched for and the
    // whole detail is printed when it is not found.
    EXPECT_NE(failure.detail().find(failureCase.detail), std::string::npos) << failure.detail();
  }
}

// The third member is what the caller's string must hold after the call.
struct LookupCase {
  std::u16string asked;
  std::int32_t foundType;
  std::u16string stored;
};

// The exact spelling is tried first, so "Pkg" finds type 1. Any other spelling is turned to upper
// case and tried once more: "pKg" becomes "PKG" and finds type 2, although "Pkg" differs from it
// in fewer letters. Upper-casing must also work beyond ASCII and must not stop at a NUL inside the
// name.
TEST(DescribeFileLookup, FindsTheExactNameElseItsUpperCase) {
  const LookupCase cases[] = {
      {u"Pkg", 1, u"Pkg"}, {u"PKG", 2, u"PKG"}, {u"pkg", 2, u"PKG"},     {u"pKg", 2, u"PKG"},
      {u"ÉTÉ", 3, u"ÉTÉ"}, {u"été", 3, u"ÉTÉ"}, {u"A\0B"s, 4, u"A\0B"s}, {u"a\0b"s, 4, u"A\0B"s},
  };
  auto database = DescribeFileDatabase::parse(R"({"objects": {
    "Pkg": {"type": 1}, "PKG": {"type": 2}, "ÉTÉ": {"type": 3}, "A\u0000B": {"type": 4}}})");
  for (const LookupCase& lookup : cases) {
    // A copy that can be changed, since the table is constant and describe() replaces the text it
    // is given.
    std::u16string name = lookup.asked;
    EXPECT_EQ(database->describe(name)->type(), lookup.foundType);
    EXPECT_EQ(name, lookup.stored) << "the name as it is stored";
  }
}

// "PKG2" begins with a stored name and the empty name is the start of every one, so neither may be
// matched by its beginning. The message quotes the name as it was asked for, "nope", and not the
// upper-case form that was tried after it.
TEST(DescribeFileLookup, FailsForANameNotDescribed) {
  auto database = DescribeFileDatabase::parse(R"({"objects": {"PKG": {}}})");
  for (const std::u16string& name : {u"NOPE"s, u"PKG2"s, u""s}) {
    Failure failure = failureOf([&] { describeIn(*database, name); });
    EXPECT_EQ(failure.status(), Status::kInvalidArgument);
  }
  EXPECT_EQ(failureOf([&] { describeIn(*database, u"nope"); }).detail(),
            R"(no stored object is named "nope")");
}

// The refs run in both directions between the files, so no reading order could resolve them one
// file at a time: they have to wait until all files are read.
TEST(DescribeFileFiles, AreReadAsOneDatabaseWithRefsAcrossThem) {
  auto database = DescribeFileDatabase::load({kFixtures / "orders.json", kFixtures / "types.json"});
  auto orders = describeIn(*database, u"ORDERS");
  auto record = describeIn(*database, u"ORDER_REC");
  EXPECT_EQ(objectAttribute(*orders, u"Record")->identity(), record->identity());
  EXPECT_EQ(objectAttribute(*record, u"Package")->identity(), orders->identity());
  EXPECT_EQ(record->type(), 108);
}

TEST(DescribeFileFiles, ANameDescribedInTwoFilesNamesBoth) {
  const std::string first = (kFixtures / "types.json").string();
  const std::string second = (kFixtures / "types-again.json").string();
  std::string message = errorOf([&] { DescribeFileDatabase::load({first, second}); });
  EXPECT_EQ(message, second + R"(:3:5: "ORDER_REC" is already described at )" + first +
                         ":3:5; a name may be described only once in the files read together");
}

// The expected text is what follows the file's path, and only its beginning has to match.
struct UnreadableCase {
  std::filesystem::path file;
  std::string expected;
};

// A directory of a test's own, removed with all it holds.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    // mkdtemp() writes the directory's final name over the six X characters, so the pattern has to
    // be a string of its own that can be changed. The path is kept only after the call has
    // succeeded.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "codewiz-describe-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot create a scratch directory");
    }
    path_ = pattern;
  }
  ~ScratchDirectory() { std::filesystem::remove_all(path_); }
  // A copy would own the same directory, and the first of the two to go would remove it under the
  // other.
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A FIFO that holds `text` (at most what a pipe holds at once) and whose
// writer stays while it is there: read, it never ends.
class FilledFifo {
 public:
  FilledFifo(std::filesystem::path path, std::string_view text) : path_(std::move(path)) {
    EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    // A reader first, so that the writer opens at once.
    keeper_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    // Opened without O_NONBLOCK, a writer waits until somebody has the FIFO open for reading. The
    // descriptor opened just above is that reader.
    writer_ = ::open(path_.c_str(), O_WRONLY);
    // Nobody takes bytes out yet, so the write has to fit into the pipe's buffer or it would wait
    // for ever. The test that uses this writes 2001 bytes.
    EXPECT_EQ(::write(writer_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // Only the descriptors are closed; the FIFO's file is left for the scratch directory to remove.
  // A test therefore declares the directory first, so that it is destroyed after the FIFO.
  ~FilledFifo() {
    ::close(writer_);
    ::close(keeper_);
  }
  FilledFifo(const FilledFifo&) = delete;
  FilledFifo& operator=(const FilledFifo&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  // Held open but never read from, so it takes none of the text away from the reader under test.
  int keeper_ = -1;
  int writer_ = -1;
};

// A Unix socket: a file that nobody can open for reading, the superuser
// included.
std::filesystem::path socketIn(const std::filesystem::path& directory) {
  const std::filesystem::path path = directory / "socket";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // At most one byte less than the field holds is copied. The structure was zeroed when it was
  // declared, so the path keeps a NUL at its end.
  path.native().copy(address.sun_path, sizeof address.sun_path - 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  // It is bind() that makes the file in the directory. The file stays after the descriptor is
  // closed, which is all the test needs.
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  return path;
}

// Each case stops at a different step: the path does not exist, it is a directory, the file holds
// nothing, a plain file is used as a directory, or opening is refused. The texts after "cannot
// read" are those that the system gives for its error numbers.
TEST(DescribeFileFiles, ThatCannotBeReadAreNamed) {
  const ScratchDirectory scratch;
  std::vector<UnreadableCase> cases = {
      {kFixtures / "missing.json", ": cannot read: No such file or directory"},
      {kFixtures, ": cannot read: it is a directory, not a file"},
      {kFixtures / "empty.json", ": the file is empty; "},
      {kFixtures / "empty.json" / "x.json", ": cannot read: Not a directory"},
      {socketIn(scratch.path()), ": cannot read: No such device or address"},
  };
  // Permissions do not stop the superuser.
  if (::geteuid() != 0) {
    // Without any permission the file cannot be opened, yet the scratch directory can still remove
    // it, because removing a file depends on the permissions of its directory.
    const std::filesystem::path locked = scratch.path() / "locked.json";
    writeFile(locked, R"({"objects": {}})");
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    cases.push_back({locked, ": cannot read: Permission denied"});
  }
  for (const UnreadableCase& unreadable : cases) {
    std::string message = errorOf([&] { DescribeFileDatabase::load({unreadable.file}); });
    EXPECT_TRUE(message.starts_with(unreadable.file.string() + unreadable.expected)) << message;
  }
}

// The limit itself is allowed: 100 bytes are read under a limit of 100 and refused under one of
// 99. The 32 bytes of JSON are filled up with spaces, which are harmless after the document, to
// reach that round size.
TEST(DescribeFileFiles, LargerThanTheLimitAreRefusedBeforeTheyAreRead) {
  const ScratchDirectory scratch;
  const std::filesystem::path file = scratch.path() / "padded.json";
  std::string json = R"({"objects": {"A": {"type": 16}}})";
  json.resize(100, ' ');
  writeFile(file, json);

  EXPECT_EQ(describeIn(*DescribeFileDatabase::load({file}, 100), u"A")->type(), 16);
  EXPECT_EQ(errorOf([&] { DescribeFileDatabase::load({file}, 99); }),
            file.string() +
                ": too large: 100 bytes, more than the 99 bytes that a describe file may hold; "
                "split the descriptions over several files read together");
  // A file whose size is not known beforehand is read up to the limit only:
  // the FIFO's writer never ends it.
  const FilledFifo fifo(scratch.path() / "fifo", "{" + std::string(2000, ' '));
  // The size of a FIFO is unknown, so this message gives only the limit and no size. The text
  // begins with a brace because anything else would be refused at its first bytes for another
  // reason. Reading on to an end of file would hang the test.
  EXPECT_EQ(errorOf([&] { DescribeFileDatabase::load({fifo.path()}, 1000); }),
            fifo.path().string() +
                ": too large: more than the 1000 bytes that a describe file may hold; "
                "split the descriptions over several files read together");
}

// The bytes that the process has read through the system, or nothing where
// the system does not count them.
std::optional<std::uintmax_t> bytesReadSoFar() {
  // The file is a Linux one, with a key and a number on each line. Where it is missing the first
  // extraction fails, the loop does not run and the result is empty, so callers must check it
  // before they subtract.
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uintmax_t value = 0;
  while (io >> key >> value) {
    // This counter covers the bytes that read calls return, those served from the page cache
    // included. That matters here, because the files under test have just been written and are
    // likely to come from the cache.
    if (key == "rchar:") {
      return value;
    }
  }
  return std::nullopt;
}

// Ends right after "found ", so that each case adds only the description of the byte that was met.
const std::string kNoObject =
    R"(a describe file must be one JSON object, {"objects": {...}}, beginning with "{"; found )";

// Each text is followed by a megabyte of filler. The message shows that the right byte is blamed,
// and the count of bytes read shows that the refusal did not wait for the rest of the file.
TEST(DescribeFileFiles, ThatCannotBeginAnObjectAreRefusedAtTheirFirstBytes) {
  struct Case {
    const char* what;
    std::string text;
    std::string expected;  // after the file's name
  };
  const Case cases[] = {
      {"NUL bytes", "\0\0\0{}"s, ":1:1: " + kNoObject + R"(a NUL byte (\x00))"},
      {"an array", R"([{"objects": {}}])", ":1:1: " + kNoObject + R"("[")"},
      {"a letter", "x",
       ":1:1: " + kNoObject + R"("x" (it reads as a Pelgra source script: )" +
           "give it with --source)"},
      {"a Pelgra script", "-- orders\nCREATE PACKAGE orders AS END;",
       ":1:1: " + kNoObject + R"("-" (it reads as a Pelgra source script: give it with --source))"},
      {"UTF-16", "\xFF\xFE{\0}\0"s,
       ":1:1: " + kNoObject +
           R"(the byte \xFF (a UTF-16 byte order mark: save the file as UTF-8))"},
      {"a string", R"("objects")", ":1:1: " + kNoObject + R"("\"")"},
      {"white space, then markup", " \t\r\n  <objects/>", ":2:3: " + kNoObject + R"("<")"},
      {"a control character", "\x01{}", ":1:1: " + kNoObject + R"(the byte \x01)"},
      {"a byte beyond ASCII", "\xFF{}", ":1:1: " + kNoObject + R"(the byte \xFF)"},
      {"a byte order mark, then an array", "\xEF\xBB\xBF[]", ":1:1: " + kNoObject + R"("[")"},
      {"white space before a byte order mark", " \xEF\xBB\xBF{}",
       ":1:2: " + kNoObject + R"(the byte \xEF)"},
      {"a byte order mark cut short", "\xEF\xBB{}", ":1:1: " + kNoObject + R"(the byte \xEF)"},
  };
  const ScratchDirectory scratch;
  const std::filesystem::path file = scratch.path() / "bad.json";
  // What follows is not read.
  const std::string rest(std::size_t{1} << 20, '}');
  for (const Case& bad : cases) {
    SCOPED_TRACE(bad.what);
    writeFile(file, bad.text + rest);
    const std::optional<std::uintmax_t> readBefore = bytesReadSoFar();
    EXPECT_EQ(errorOf([&] { DescribeFileDatabase::load({file}); }), file.string() + bad.expected);
    const std::optional<std::uintmax_t> readAfter = bytesReadSoFar();
    if (readBefore && readAfter) {
      // The bound is a quarter of the filler, 262144 bytes, and not an exact number, because the
      // counter belongs to the whole process and also takes in the reading of the counter file
      // itself.
      EXPECT_LT(*readAfter - *readBefore, rest.size() / 4);
    }
  }
}

// The counterpart of the refusals above: blanks and a leading byte order mark must not be mistaken
// for a wrong beginning. Text that ends before any object gets the parser's own message at the
// place where it ends. For a line end, a tab and a space that is 2:3, as the tab counts as one
// column.
TEST(DescribeFileFiles, WhiteSpaceAndAByteOrderMarkBeforeTheObjectAreReadAsBefore) {
  const std::string object = R"({"objects": {"A": {"type": 16}}})";
  struct Case {
    const char* what;
    std::string text;
    const char* place;   // LINE:COLUMN of the fault, or nothing when read
    const char* reason;  // part of what follows the place
  };
  const Case cases[] = {
      {"white space, then the object", " \t\r\n " + object, nullptr, nullptr},
      {"a byte order mark, white space, then the object", "\xEF\xBB\xBF\r\n" + object, nullptr,
       nullptr},
      {"white space alone", " \n\t ", "2:3", "unexpected end of input"},
      {"a byte order mark alone", "\xEF\xBB\xBF", "1:1", "unexpected end of input"},
      {"a byte order mark and white space", "\xEF\xBB\xBF \n", "2:1", "unexpected end of input"},
  };
  const ScratchDirectory scratch;
  const std::filesystem::path file = scratch.path() / "spaced.json";
  for (const Case& spaced : cases) {
    SCOPED_TRACE(spaced.what);
    writeFile(file, spaced.text);
    if (spaced.place == nullptr) {
      EXPECT_EQ(describeIn(*DescribeFileDatabase::load({file}), u"A")->type(), 16);
    } else {
      const std::string message = errorOf([&] { DescribeFileDatabase::load({file}); });
      EXPECT_TRUE(message.starts_with(file.string() + ":" + spaced.place + ": ")) << message;
      EXPECT_NE(message.find(spaced.reason), std::string::npos) << message;
    }
  }
}

// The device gives zero bytes for ever, so a reader that looked at the content only after reading
// would go on until it met the size limit. The time and the byte count together show that it stops
// at the first bytes.
TEST(DescribeFileFiles, WithoutEndThatCannotBeginAnObjectAreRefusedAtOnce) {
  if (!std::filesystem::exists("/dev/zero")) {
    GTEST_SKIP() << "this system has no /dev/zero";
  }
  const std::optional<std::uintmax_t> readBefore = bytesReadSoFar();
  const auto start = std::chrono::steady_clock::now();
  // Under the bound of the command: 4 GiB.
  const std::string message = errorOf([] { DescribeFileDatabase::load({"/dev/zero"}); });
  const auto elapsed = std::chrono::steady_clock::now() - start;
  const std::optional<std::uintmax_t> readAfter = bytesReadSoFar();

  EXPECT_EQ(message, "/dev/zero:1:1: " + kNoObject + R"(a NUL byte (\x00))");
  EXPECT_LT(elapsed, std::chrono::seconds(1));
  if (readBefore && readAfter) {
    EXPECT_LT(*readAfter - *readBefore, std::uintmax_t{1} << 20);
  }
}

// Under the sanitizers a gigabyte takes minutes; the native build reads it.
TEST(DescribeFileFiles, OfAGigabyteAreRead) {
  if (codewiz::test::kUnderSanitizers) {
    GTEST_SKIP() << "too slow under the sanitizers";
  }
  const ScratchDirectory scratch;
  const std::filesystem::path file = scratch.path() / "large.json";
  const std::string text(200, 't');
  std::size_t objects = 0;
  {
    // The stream lives in a block of its own, so that it is closed, and its last bytes written
    // out, before the size is checked and the file is loaded.
    std::ofstream out(file, std::ios::binary);
    out << "{\"objects\": {\n";
    std::string chunk;
    // The size of the chunk is added after the body has run, and the chunk is cleared only at the
    // start of the next round, so it is still the one just written. The loop stops after the first
    // chunk that reaches 1 GiB, so the file ends up slightly larger.
    for (std::uintmax_t written = 0; written < (std::uintmax_t{1} << 30); written += chunk.size()) {
      chunk.clear();
      for (int inChunk = 0; inChunk < 1000; ++inChunk, ++objects) {
        const std::string number = std::to_string(objects);
        chunk += (objects == 0 ? "" : ",\n");
        chunk += R"("OBJECT_)" + number + R"(": {"type": 16, "attributes": [)";
        chunk += R"({"name": "Position", "value": )" + number + "}, ";
        chunk += R"({"name": "Text", "value": ")" + text + R"("}, )";
        chunk += R"({"name": "Next", "value": {"ref": "OBJECT_0"}}, )";
        chunk += R"({"name": "Nested", "value": {"attributes": {"Half": 0.5, "Set": true}}}]})";
      }
      out << chunk;
    }
    out << "\n}}\n";
  }
  ASSERT_GE(std::filesystem::file_size(file), std::uintmax_t{1} << 30);

  auto database = DescribeFileDatabase::load({file});
  // The file's name is gone before any object is asked for. The database must therefore be able to
  // give descriptions without opening the path again.
  std::filesystem::remove(file);
  // The first, a middle and the last object, so that offsets near the end of a file of this size
  // are used as well.
  for (std::size_t position : {std::size_t{0}, objects / 2, objects - 1}) {
    auto object = describeIn(*database, u"OBJECT_" + utf8ToUtf16(std::to_string(position)).value());
    ASSERT_EQ(object->count(), 4);
    // The cast cannot overflow: each object holds a text of 200 characters, so a gigabyte has room
    // for fewer than about 5.4 million of them.
    EXPECT_EQ(object->attribute(u"Position")->value(),
              Variant(static_cast<std::int32_t>(position)));
    EXPECT_EQ(object->attribute(u"Text")->value(), Variant(utf8ToUtf16(text).value()));
    EXPECT_EQ(objectAttribute(*object, u"Next")->identity(),
              describeIn(*database, u"OBJECT_0")->identity());
    auto nested = objectAttribute(*object, u"Nested");
    EXPECT_EQ(nested->attribute(u"Half")->value(), Variant(0.5));
    EXPECT_EQ(nested->attribute(u"Set")->value(), Variant(true));
  }
}

// The members are in the order of the table: a label for the trace, the whole text, the place
// where the message must begin, and a part of what follows it.
struct BadTextCase {
  const char* fault;
  std::string json;
  const char* place;   // LINE:COLUMN
  const char* reason;  // part of what follows the place
};

// The place follows the kind of fault. A wrong value is reported at the value, an unknown or
// repeated key at that key (the second of the two), and a missing key at the brace that opens the
// object lacking it. Texts with a NUL inside carry the s suffix, since otherwise they would end
// there and test something else.
TEST(DescribeFileFaults, AreReportedWithTheirPlace) {
  // Two places worked out: "truncated in a number" keeps 52 characters, so the text ends after the
  // first digit of 12 and the end is met at 1:53. In "columns count characters" the name has two
  // characters in six bytes: its quotes are at 14 and 17, a colon and a space follow, and the
  // number is at column 20. Counted in bytes it would be 24.
  const BadTextCase cases[] = {
      {"truncated", R"({"objects": {"A": {)", "1:20", "unexpected end of input"},
      {"truncated after a colon", R"({"objects": )", "1:13", "unexpected end of input"},
      {"truncated in a key", R"({"objects": {"A)", "1:16", "missing closing quote"},
      {"truncated in an escape", R"({"objects": {"\u00)", "1:19",
       R"('\u' must be followed by 4 hex digits)"},
      {"truncated in a number", withValue("12").substr(0, 52), "1:53", "unexpected end of input"},
      {"truncated in a literal", withValue("tru"), "1:55", "invalid literal"},
      {"only blanks", " \n\t ", "2:3", "unexpected end of input"},
      {"a second document", R"({"objects": {}}{})", "1:16", "expected end of input"},
      {"garbage after a line end", "{\"objects\": {}}\r\n]", "2:1", "expected end of input"},
      {"a NUL byte after the document", "{\"objects\": {}}\0"s, "1:16",
       "unexpected NUL byte; expected end of input"},
      {"garbage after a NUL byte", "{\"objects\": {}}\0{}"s, "1:16",
       "unexpected NUL byte; expected end of input"},
      {"a NUL byte between tokens", "{\"objects\": \0{}}"s, "1:13",
       "unexpected NUL byte; JSON text holds it only escaped in strings"},
      {"a NUL byte in a string", "{\"objects\": {\"A\0\": {}}}"s, "1:16", "must be escaped"},
      {"a raw tab in a string", "{\"objects\": {\"A\tB\": {}}}", "1:16", "must be escaped"},
      {"short \\u escape", R"({"objects": {"\u12": {}}})", "1:19",
       R"('\u' must be followed by 4 hex digits)"},
      {"\\x escape", R"({"objects": {"\x41": {}}})", "1:16", "forbidden character after backslash"},
      {"lone high surrogate before a letter", R"({"objects": {"\ud800\u0041": {}}})", "1:26",
       "must be followed by U+DC00..U+DFFF"},
      {"surrogate in UTF-8", "{\"objects\": {\"\xed\xa0\x80\": {}}}", "1:16",
       "ill-formed UTF-8 byte"},
      {"overlong UTF-8", "{\"objects\": {\"\xc0\xaf\": {}}}", "1:15", "ill-formed UTF-8 byte"},
      {"UTF-8 beyond U+10FFFF", "{\"objects\": {\"\xf4\x90\x80\x80\": {}}}", "1:16",
       "ill-formed UTF-8 byte"},
      {"invalid UTF-8 in a value", withValue("\"\xfe\""), "1:53", "ill-formed UTF-8 byte"},
      {"invalid UTF-8 outside strings", "{\xff}", "1:2", "invalid literal"},
      {"trailing garbage", R"({"objects": {}} x)", "1:17", "expected end of input"},
      {"bad escape", R"({"objects": {"A\q": {}}})", "1:17", "forbidden character after backslash"},
      {"lone high surrogate", R"({"objects": {"\ud800": {}}})", "1:21",
       "must be followed by U+DC00..U+DFFF"},
      {"lone low surrogate", R"({"objects": {"\udc00": {}}})", "1:20",
       "must follow U+D800..U+DBFF"},
      {"invalid UTF-8", "{\"objects\": {\"\xff\": {}}}", "1:15",
       "ill-formed UTF-8 byte; last read: '\"\\xFF'"},
      {"truncated UTF-8", withValue("\"\xc3(\""), "1:54", "ill-formed UTF-8 byte"},
      {"number overflow", withValue("1e400"), "1:52", "number overflow parsing '1e400'"},
      {"negative number overflow", withValue("-1e400"), "1:52", "number overflow parsing '-1e400'"},
      {"columns count characters", "{\"objects\": {\"\xC3\xA9\xF0\x9F\x98\x80\": 1}}", "1:20",
       "not the number 1"},
      {"lines end with CR LF", "{\r\n\"objects\": 1}", "2:12", "not the number 1"},
      {"after a byte order mark", "\xEF\xBB\xBF{}", "1:1", R"(needs the key "objects")"},
      {"top level an array", "[]", "1:1",
       R"(a describe file must be one JSON object, {"objects": {...}}, not an array)"},
      {"top level a string", R"(  "x")", "1:3", "not a string"},
      {"no objects", "{}", "1:1", R"(a describe file needs the key "objects")"},
      {"unknown top-level key", R"({"objects": {}, "extra": 1})", "1:17",
       R"(unknown key "extra": the top-level object has only the key "objects")"},
      {"objects twice", R"({"objects": {}, "objects": {}})", "1:17", R"("objects" appears twice)"},
      {"objects an array", R"({"objects": []})", "1:13",
       R"("objects" must be an object that maps names to descriptions, not an array)"},
      {"description a number", R"({"objects": {"A": 1}})", "1:19",
       R"(a stored object's description must be an object with "type" and "attributes", not the number 1)"},
      {"unknown description key", R"({"objects": {"A": {"kind": 1}}})", "1:20",
       R"(unknown key "kind" in a description: the keys are "type" and "attributes")"},
      {"stored object as a ref", R"({"objects": {"A": {"ref": "B"}}})", "1:20",
       "a stored object is described here, not referred to"},
      {"type a string", R"({"objects": {"A": {"type": "16"}}})", "1:28",
       R"("type" must be an integer from -2147483648 to 2147483647, not a string)"},
      {"type a fraction", R"({"objects": {"A": {"type": 1.5}}})", "1:28", "not the number 1.5"},
      {"type out of range", R"({"objects": {"A": {"type": 2147483648}}})", "1:28",
       "not the number 2147483648"},
      {"type out of range below", R"({"objects": {"A": {"type": -2147483649}}})", "1:28",
       "not the number -2147483649"},
      {"type beyond 64 bits", R"({"objects": {"A": {"type": 18446744073709551616}}})", "1:28",
       "not the number 18446744073709551616"},
      {"type with an exponent", R"({"objects": {"A": {"type": 1e1}}})", "1:28",
       "not the number 1e1"},
      {"type twice", R"({"objects": {"A": {"type": 1, "type": 2}}})", "1:31",
       R"("type" appears twice)"},
      {"attributes a string", R"({"objects": {"A": {"attributes": "x"}}})", "1:34",
       R"("attributes" must be an array or an object, not a string)"},
      {"entry a number", R"({"objects": {"A": {"attributes": [1]}}})", "1:35",
       R"(an entry of "attributes" must be an object {"name": ..., "value": ...}, not the number 1)"},
      {"entry with unknown key", R"({"objects": {"A": {"attributes": [{"nom": "x"}]}}})", "1:36",
       R"(unknown key "nom" in an entry of "attributes": the keys are "name" and "value")"},
      {"entry name a number", R"({"objects": {"A": {"attributes": [{"name": 5}]}}})", "1:44",
       R"("name" must be a string, not the number 5)"},
      {"entry without name", R"({"objects": {"A": {"attributes": [{"value": 5}]}}})", "1:35",
       R"(this entry of "attributes" has no "name")"},
      {"entry value twice",
       R"({"objects": {"A": {"attributes": [{"name": "x", "value": 1, "value": 2}]}}})", "1:61",
       R"("value" appears twice)"},
      {"attribute name twice", R"({"objects": {"A": {"attributes": {"x": 1, "x": 2}}}})", "1:43",
       R"(the attribute "x" appears twice)"},
      {"value an array", withValue("[]"), "1:52", "an attribute's value must be"},
      {"unknown key in braces", withValue(R"({"y": 1})"), "1:53",
       R"(unknown key "y": a value in braces is a description)"},
      {"ref with another key", withValue(R"({"ref": "A", "type": 1})"), "1:65",
       R"(a ref has the single key "ref"; remove "type")"},
      {"ref twice", withValue(R"({"ref": "A", "ref": "A"})"), "1:65", R"("ref" appears twice)"},
      {"description with a ref", withValue(R"({"type": 1, "ref": "A"})"), "1:64",
       R"(a ref stands alone: "ref" cannot be combined with "type" or "attributes")"},
      {"ref name a number", withValue(R"({"ref": 1})"), "1:60",
       R"("ref" must be a string, the name of a stored object, not the number 1)"},
      {"unresolved ref", withValue(R"({"ref": "NOWHERE"})"), "1:52",
       R"(the ref names "NOWHERE", which none of the files read describes)"},
      {"ref in another letter case", withValue(R"({"ref": "a"})"), "1:52", R"(the ref names "a")"},
      {"name twice", "{\"objects\": {\n  \"A\": {},\n  \"A\": {}\n}}", "3:3",
       R"("A" is already described at <text>:2:3)"},
  };
  for (const BadTextCase& bad : cases) {
    SCOPED_TRACE(bad.fault);
    std::string message = parseError(bad.json);
    // The colon and space after the place belong to the check; without them an expected 1:5 would
    // also accept 1:52.
    EXPECT_TRUE(message.starts_with("<text>:"s + bad.place + ": ")) << message;
    EXPECT_NE(message.find(bad.reason), std::string::npos) << message;
  }
}

// With no text there is no character to point at, so the message has the source's name but no line
// and column.
TEST(DescribeFileFaults, AnEmptyTextIsRefusedPlainly) {
  EXPECT_EQ(
      parseError(""),
      R"(<text>: the file is empty; a describe file holds one JSON object, {"objects": {...}})");
}

// Deep enough that code going down one call per level would be likely to run out of stack.
constexpr int kDeep = 100'000;

// Each level opens two braces, one for the description and one for its attributes, and so needs
// two to close. The last pair closes the map of objects and the whole text. Depth 1 gives
// {"objects": {"A": {"type": 1, "attributes": {"x": {}}}}}. Left open, the text stops right after
// the innermost empty braces.
std::string nestedDescriptions(int depth, bool closed) {
  std::string json = R"({"objects": {"A": )";
  for (int level = 0; level < depth; ++level) {
    json += R"({"type": 1, "attributes": {"x": )";
  }
  json += "{}";
  if (closed) {
    for (int level = 0; level < depth; ++level) {
      json += "}}";
    }
    json += "}}";
  }
  return json;
}

// The fast reader may give up but may not differ: for a text that it accepts, objects, names,
// refs, places and values must match those of the exact reader one by one. Giving up counts as a
// failure here, because otherwise a reader that refused everything would pass.
TEST(DescribeFileReaders, TheFastReaderBuildsWhatTheExactReaderBuilds) {
  std::vector<std::pair<std::string, std::string>> texts = {
      {"orders.json", readFile(kFixtures / "orders.json")},
      {"types.json", readFile(kFixtures / "types.json")},
      {"the example", readFile(std::filesystem::path(CODEWIZ_EXAMPLES_DIR) / "order_desk.json")},
      {"a synthetic package", bench::makeDescribeFile(300)},
      {"a synthetic part", bench::makeDescribeFilePart(300, 2, 3)},
      {"escapes, a byte order mark and CR LF",
       "\xEF\xBB\xBF{\"objects\": {\r\n\"A\\u00e9\\\"\": {\"type\": -7, \"attributes\": [\r\n"
       "{\"value\": \"x\\ty\\u0000\", \"name\": \"n\\/m\"}, {\"name\": \"\"}]},\r\n"
       "\"B\": {\"attributes\": {\"\": {}, \"r\": {\"ref\": \"A\u00e9\\\"\"}, \"\\u00e9\": "
       "1.5e3}}}}"},
  };
  // The characters of several bytes stand before objects and refs on the same line, so a reader
  // that counted bytes would give those later places columns that are too high.
  texts.emplace_back(
      "characters of several bytes before places on their line",
      "{\"objects\": {\"Caf\xC3\xA9\": {\"type\": 16, \"attributes\": {\"\xF0\x9F\x98\x80\": "
      "{\"type\": 1}, \"n\xC3\xA9\": {\"ref\": \"B\"}}},\t\"B\": {\"attributes\": [{\"name\": "
      "\"\xC3\xA9\", \"value\": {\"type\": 2}}]}}}");
  for (const auto& [what, text] : texts) {
    SCOPED_TRACE(what);
    const auto fast = describe_file::testing::readFast(text);
    ASSERT_NE(fast, nullptr) << "the fast reader gave up";
    EXPECT_EQ(
        describe_file::testing::firstDifference(*fast, *describe_file::testing::readExactly(text)),
        "");
  }
  // Integers beyond 64 bits are left to the exact reader; it takes every
  // other value.
  const std::set<std::string_view> leftToTheExactReader = {"18446744073709551616",
                                                           "-9223372036854775809"};
  for (const ValueCase& value : kValueCases) {
    SCOPED_TRACE(value.json);
    const std::string text = withValue(value.json);
    const auto fast = describe_file::testing::readFast(text);
    // The largest unsigned 64-bit number, 18446744073709551615, is still taken by the fast reader.
    // The next one up is in the set, as is the number just below the signed range.
    if (leftToTheExactReader.contains(value.json)) {
      EXPECT_EQ(fast, nullptr);
      continue;
    }
    ASSERT_NE(fast, nullptr) << "the fast reader gave up";
    EXPECT_EQ(
        describe_file::testing::firstDifference(*fast, *describe_file::testing::readExactly(text)),
        "");
  }
}

// The names of an object form of "attributes" are told apart one by one up
// to 32 of them, and in a set beyond: a repeated name is found either way.
TEST(DescribeFileReaders, ARepeatedNameAmongMoreThan32IsLeftToTheExactReaderWhichNamesIt) {
  // "aNN": 1 for each name, ten columns apart; the first at column 35.
  const auto attributes = [](std::size_t count, const std::string& last) {
    std::string json = R"({"objects": {"A": {"attributes": {)";
    for (std::size_t index = 0; index < count; ++index) {
      // The zero in front of one-digit numbers keeps each entry ten characters wide, and the
      // columns expected below depend on that.
      json += "\"a" + std::string(index < 10 ? "0" : "") + std::to_string(index) + "\": 1, ";
    }
    return json + "\"" + last + "\": 1}}}}";
  };
  // Forty names and a last one that repeats none of them: past 32 names the fast reader must still
  // accept a text without a fault.
  const std::string distinct = attributes(40, "a40");
  const auto fast = describe_file::testing::readFast(distinct);
  ASSERT_NE(fast, nullptr) << "the fast reader gave up on 41 distinct names";
  EXPECT_EQ(describe_file::testing::firstDifference(*fast,
                                                    *describe_file::testing::readExactly(distinct)),
            "");

  // The column is 35 plus ten for each name before the repeated one: 40 names give 435, 32 give
  // 355 and 33 give 365. The cases repeat a name from among the first 32 and one from beyond them,
  // and they place the repeat directly at the change from one way of checking to the other.
  const struct {
    std::size_t before;  // the names before the repeated one
    std::string repeated;
    std::string message;
  } cases[] = {
      {40, "a00", "<text>:1:435: the attribute \"a00\" appears twice"},
      {40, "a31", "<text>:1:435: the attribute \"a31\" appears twice"},
      {40, "a35", "<text>:1:435: the attribute \"a35\" appears twice"},
      {32, "a05", "<text>:1:355: the attribute \"a05\" appears twice"},
      {33, "a32", "<text>:1:365: the attribute \"a32\" appears twice"},
  };
  for (const auto& repeated : cases) {
    SCOPED_TRACE(repeated.repeated + " after " + std::to_string(repeated.before) + " names");
    const std::string json = attributes(repeated.before, repeated.repeated);
    // The fast reader has no message of its own for this fault. It only gives up, and the text of
    // the error comes from the exact reader, which the next check goes through.
    EXPECT_EQ(describe_file::testing::readFast(json), nullptr);
    EXPECT_EQ(parseError(json), repeated.message +
                                    "; names in the object form of \"attributes\" are unique "
                                    "(the array form allows repeated names)");
  }
}

// The fast reader places the refs of a file that it reads, the exact reader
// its faults: both count characters, along a long line too.
TEST(DescribeFileReaders, BothCountCharactersInColumns) {
  // Two characters in six bytes, one of two bytes and one of four, so a count of bytes and a count
  // of characters drift apart by four with each repeat.
  const std::string characters = "\xC3\xA9\xF0\x9F\x98\x80";
  std::string longText;
  for (int i = 0; i < 100000; ++i) {
    longText += characters;
  }
  const std::string longLine = R"({"objects": {"A": {"type": 16, "attributes": {"t": ")" + longText;
  const std::string unresolved =
      R"(the ref names "NOWHERE", which none of the files read describes)";
  // In the long line the text starts at column 53 and has 200000 characters, so it ends at 200052.
  // A quote, a comma, a space, the name "v", a colon and a space bring the value to 200061. A ref
  // to a name that nobody describes is no fault while reading, so the fast reader accepts the text
  // and the error comes afterwards, whereas an array as a value makes it give up.
  const struct {
    const char* what;
    std::string text;
    bool readFast;
    std::string message;
  } cases[] = {
      {"a ref after a name of several bytes",
       R"({"objects": {"Caf)" + characters +
           R"(": {"type": 16, "attributes": {"v": {"ref": "NOWHERE"}}}}})",
       true, "<text>:1:56: " + unresolved},
      {"a ref far along a long line", longLine + R"(", "v": {"ref": "NOWHERE"}}}}})", true,
       "<text>:1:200061: " + unresolved},
      {"a fault far along a long line", longLine + R"(", "v": []}}}})", false,
       "<text>:1:200061: an attribute's value must be"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    EXPECT_EQ(describe_file::testing::readFast(test.text) != nullptr, test.readFast);
    const std::string message = parseError(test.text);
    EXPECT_TRUE(message.starts_with(test.message)) << message;
  }
}

// Two of these texts have nothing wrong with them: the integer beyond 64 bits and the 300 nested
// levels. Giving up therefore does not mean that a text is faulty, only that the exact reader has
// to decide.
TEST(DescribeFileReaders, TheFastReaderLeavesFaultsAndWhatItCannotReadToTheExactReader) {
  const std::string texts[] = {
      R"({"objects": {"A": {"type": 1, "type": 2}}})",
      R"({"objects": {"A": {"attributes": {"x": 1, "x": 2}}}})",
      R"({"objects": {"A": {}}} x)",
      withValue("18446744073709551616"),
      withValue("1e400"),
      nestedDescriptions(300, true),
      "{\"objects\": {}}\0"s,
  };
  for (const std::string& text : texts) {
    // Cut to 60 characters, because the nested text is thousands of characters long.
    SCOPED_TRACE(text.substr(0, 60));
    EXPECT_EQ(describe_file::testing::readFast(text), nullptr);
  }
}

// Texts of several stored objects, whose descriptions are read again when
// asked for, and what makes that hard: places after line ends of both
// kinds and tabs, escapes, a byte order mark, refs back, forth and to
// itself, empty descriptions, a long text, deep nesting.
std::vector<std::pair<std::string, std::string>> severalStoredObjects() {
  // 200 levels stay below the depth at which the dump stops following objects, so the comparison
  // covers the description down to its innermost level.
  std::string deep = nestedDescriptions(200, true);
  // The last two braces close the map of objects and the text. Inserting before them makes "B" a
  // second stored object beside "A" and not an attribute somewhere inside it.
  deep.insert(deep.size() - 2, R"(, "B": {"type": 2})");
  return {
      {"the example", readFile(std::filesystem::path(CODEWIZ_EXAMPLES_DIR) / "order_desk.json")},
      {"a synthetic package", bench::makeDescribeFile(300)},
      {"escapes, a byte order mark and CR LF",
       "\xEF\xBB\xBF{\"objects\": {\r\n\"A\\u00e9\\\"\": {\"type\": -7, \"attributes\": [\r\n"
       "{\"value\": \"x\\ty\\u0000\", \"name\": \"n\\/m\"}, {\"name\": \"\"}]},\r\n"
       "\"B\": {\"attributes\": {\"\": {}, \"r\": {\"ref\": \"A\u00e9\\\"\"}, \"\\u00e9\": "
       "1.5e3, \"z\": null}}}}"},
      {"refs and places",
       "{\"objects\": {\"A\": {\"type\": 16,\n\t\"attributes\": {\"self\": {\"ref\": \"A\"},\n"
       "  \"next\": {\"ref\": \"B\"}, \"none\": {},\n\t\t\"list\": {\"attributes\": [\n"
       "{\"name\": \"e\", \"value\": {\"type\": 1}}, {\"name\": \"f\", \"value\": {\"ref\": "
       "\"B\"}}]}}},"
       "\"B\":\n{}, \"C\": {\"attributes\": {\"text\": \"" +
           std::string(100'000, 'x') +
           "\", \"back\": {\"ref\": \"A\"}}}, \"D\": {\"attributes\": {\"t\": \"" +
           std::string(100'000, 'y') + "\"}}}}"},
      {"deep nesting", deep},
  };
}

TEST(DescribeFileDeferred, DescriptionsReadAgainGiveWhatTheyGaveWhenKeptWhole) {
  using describe_file::testing::DatabaseDump;
  for (const auto& [what, text] : severalStoredObjects()) {
    SCOPED_TRACE(what);
    // The last argument asks for descriptions to be kept whole. That dump is the reference for the
    // one below, which leaves the argument out and has the descriptions read again when they are
    // asked for.
    const std::string whole = DatabaseDump::of(*DescribeFileDatabase::parse(text, "t.json", true));
    EXPECT_EQ(DatabaseDump::of(*DescribeFileDatabase::parse(text, "t.json")), whole);
  }
  // From files, read again at their offsets: a package spread over three.
  const ScratchDirectory scratch;
  std::vector<std::filesystem::path> files;
  for (std::size_t part = 1; part <= 3; ++part) {
    files.push_back(scratch.path() / ("part" + std::to_string(part) + ".json"));
    writeFile(files.back(), bench::makeDescribeFilePart(300, part, 3));
  }
  // The second set of files has refs from each file to the other, so reading one description again
  // has to lead into the other file.
  for (const auto& read : {files, {kFixtures / "orders.json", kFixtures / "types.json"}}) {
    EXPECT_EQ(DatabaseDump::of(*DescribeFileDatabase::load(read)),
              DatabaseDump::of(
                  *DescribeFileDatabase::load(read, DescribeFileDatabase::kMaxFileBytes, true)));
  }
}

// As an object kept whole is: a ref and the stored object's name give the
// very object that is held, whether it was read again or not.
TEST(DescribeFileDeferred, AStoredObjectIsTheSameObjectWhileItIsHeld) {
  // "B" can be reached in three ways, through two attributes and by its own name, and "A" through
  // a ref to itself, so each pair of ways can be compared.
  const std::string text = R"({"objects": {"A": {"type": 16, "attributes": {"self": {"ref": "A"},)"
                           R"( "b": {"ref": "B"}, "c": {"ref": "B"}}}, "B": {"type": 12}}})";
  for (const bool keepWhole : {false, true}) {
    SCOPED_TRACE(keepWhole ? "kept whole" : "read again");
    auto database = DescribeFileDatabase::parse(text, "t.json", keepWhole);
    // Held in a variable up to the end of the round. The promise is only about an object that
    // somebody still holds, and the same goes for "b" below.
    const ObjectPtr a = describeIn(*database, u"A");
    EXPECT_EQ(describeIn(*database, u"A"), a);
    EXPECT_EQ(objectAttribute(*a, u"self"), a);
    const ObjectPtr b = objectAttribute(*a, u"b");
    EXPECT_EQ(objectAttribute(*a, u"c"), b);
    EXPECT_EQ(describeIn(*database, u"B"), b);
    // The value that the loader reads a subprogram's description by.
    EXPECT_EQ(objectIn(a->attribute(u"c")->defaultValue()), describeIn(*database, u"B"));
  }
}

// Descriptions are read a second time only when asked for, so the file can change in between. The
// changes are made after load() and before "B" is first used, and the message must name the file
// and say what to do, not report a puzzling syntax error.
TEST(DescribeFileDeferred, AFileChangedBeforeADescriptionIsReadAgainIsAClearError) {
  const ScratchDirectory scratch;
  const std::filesystem::path file = scratch.path() / "changing.json";
  const std::string text = R"({"objects": {"A": {"type": 16, "attributes": {"b": {"ref": "B"}}}, )"
                           R"("B": {"type": 12, "attributes": {"n": 1}}}})";
  const std::string expected =
      file.string() + ": the file changed while it was read; run the command again";
  // The first two changes are as long as the six characters they replace, so the size of the file
  // does not give them away. The third makes the text one character longer.
  const std::pair<std::string, std::string> changes[] = {
      {"another value", R"("n": 2)"},
      {"another attribute name", R"("m": 1)"},
      {"a value of another kind", R"("n": "")"},
  };
  for (const auto& [what, changed] : changes) {
    SCOPED_TRACE(what);
    writeFile(file, text);
    auto database = DescribeFileDatabase::load({file});
    std::string rewritten = text;
    rewritten.replace(rewritten.find(R"("n": 1)"), 6, changed);
    writeFile(file, rewritten);
    // Describing "B" and reading its attribute are both inside the call, because the test does not
    // fix which of the two steps notices the change.
    EXPECT_EQ(errorOf([&] { describeIn(*database, u"B")->attribute(0); }), expected);
  }
  writeFile(file, text);
  auto database = DescribeFileDatabase::load({file});
  // The first 40 bytes end inside the key "attributes" of "A", so its description is cut short and
  // that of "B" is gone altogether.
  std::filesystem::resize_file(file, 40);
  EXPECT_EQ(errorOf([&] { objectAttribute(*describeIn(*database, u"A"), u"b")->count(); }),
            expected);
}

// Reading, walking down and releasing must each work without one nested call per level. The loop
// stops at the innermost empty braces, the only level with no attribute, so the count of steps
// equals the depth that was asked for.
TEST(DescribeFileNesting, AHundredThousandLevelsAreReadAndReleased) {
  auto database = DescribeFileDatabase::parse(nestedDescriptions(kDeep, true));
  ObjectPtr level = describeIn(*database, u"A");
  int depth = 0;
  while (level->count() > 0) {
    // The assignment drops the level above, so only one object is held at a time and the rest must
    // stay alive through the store.
    level = objectAttribute(*level, u"x");
    ++depth;
  }
  EXPECT_EQ(depth, kDeep);

  // What is handed out shares the store of all objects: the last holder's
  // release ends the store and every level in it.
  const std::weak_ptr<MetadataObject> store = level;
  database.reset();
  EXPECT_FALSE(store.expired());
  level.reset();
  EXPECT_TRUE(store.expired());
}

// The text ends with all its outer levels still open. The reader must get to the end and report
// that, without failing on the way because of the depth.
TEST(DescribeFileNesting, AHundredThousandLevelsCutShortAreRefused) {
  std::string message = parseError(nestedDescriptions(kDeep, false));
  EXPECT_NE(message.find(": syntax error while parsing object - unexpected end of input"),
            std::string::npos)
      << message;
}

// An array is not allowed as a value, so the first bracket, at column 52, is already the fault.
// The message must name that place, and the depth behind it must not matter.
TEST(DescribeFileNesting, AHundredThousandNestedArraysAreRefusedAtTheFirst) {
  std::string message = parseError(withValue(std::string(kDeep, '[') + std::string(kDeep, ']')));
  EXPECT_TRUE(message.starts_with("<text>:1:52: an attribute's value must be")) << message;
}

}  // namespace
}  // namespace codewiz
