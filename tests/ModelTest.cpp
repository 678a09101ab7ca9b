// Data type codes, argument and method records, and their collections.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "common/Status.h"
#include "model/ArgumentColl.h"
#include "model/DataTypeCodes.h"
#include "model/PelgraMethod.h"
#include "model/PelgraMethodColl.h"

namespace codewiz::test {
namespace {

// One data type code with what the model must say of it. The code is tried both as an argument's
// type and as a method's return type, so a row describes the two uses together.
struct CodeRow {
  std::int16_t code;
  const char* keyword;
  // The type name expected in Visual Basic. "unsupportedType" is the placeholder for a code
  // without one, which may still have a keyword, as 21 (REAL) and 104 (ROWID) do.
  const char* vbType;
  bool object;  // as an argument and, since collections are objects too, as a result
};

// Every code the system knows, and a few it does not.
const CodeRow kCodes[] = {
    {1, "VARCHAR2", "String", false},
    {2, "Number", "Variant", false},
    {3, "unknownType", "Variant", false},
    {4, "FLOAT", "Double", false},
    {5, "STRING", "String", false},
    {7, "DECIMAL", "Variant", false},
    {9, "VARCHAR", "String", false},
    {12, "DATE", "Date", false},
    {21, "REAL", "unsupportedType", false},
    {22, "unknownType", "Double", false},
    {23, "RAW", "Variant", false},
    {25, "unknownType", "Long", false},
    {26, "unknownType", "Variant", false},
    {27, "unknownType", "Integer", false},
    {28, "unknownType", "Integer", false},
    {29, "unknownType", "Long", false},
    {68, "unknownType", "Variant", false},
    {96, "CHAR", "String", false},
    {97, "unknownType", "String", false},
    {102, "unknownType", "KivDynaset", true},
    {104, "ROWID", "unsupportedType", false},
    {108, "unknownType", "KivObject", true},
    {110, "unknownType", "KivRef", true},
    {112, "CLOB", "KivCLOB", true},
    {113, "BLOB", "KivBLOB", true},
    {114, "BFILE", "KivBFILE", true},
    {115, "unknownType", "KivBFILE", true},
    {246, "SMALLINT", "Variant", false},
    {247, "VARRAY", "KivCollection", true},
    {248, "TABLE", "KivCollection", true},
    {250, "unknownType", "unsupportedType", false},
    {251, "unknownType", "unsupportedType", false},
    {-1, "unknownType", "unsupportedType", false},
    {0, "unknownType", "unsupportedType", false},
    {32, "unknownType", "unsupportedType", false},
    {320, "unknownType", "unsupportedType", false},
    {-32768, "unknownType", "unsupportedType", false},
};

TEST(DataTypeCodes, KeywordTypeAndPredicatesOfEveryCode) {
  for (const CodeRow& row : kCodes) {
    Argument argument;
    argument.setDataType(row.code);
    PelgraMethod method;
    method.setReturnType(row.code);
    EXPECT_EQ(utf8(TypeCodeName(row.code)), row.keyword) << row.code;
    EXPECT_EQ(utf8(argument.vbTypeString()), row.vbType) << row.code;
    EXPECT_EQ(argument.IsObjectType(), row.object) << row.code;
    EXPECT_EQ(method.IsObjectReturnType(), row.object) << row.code;
    // Array and record follow from the code itself and need no column: 251 and 250 alone. The
    // collections 247 and 248 count as objects, not as arrays.
    EXPECT_EQ(argument.IsArrayType(), row.code == 251) << row.code;
    EXPECT_EQ(argument.IsRecordType(), row.code == 250) << row.code;
    // The return type -1 marks a procedure. Every other code makes a function, 0 and -32768
    // included, even when its type is unknown.
    EXPECT_EQ(method.isFunction(), row.code != -1) << row.code;
  }
}

// The usual IO modes are kept as a code, any other text as it is: each comes
// back exactly, also after another one was set.
TEST(Argument, KeepsEveryIoModeAndTypeNameExactly) {
  // Beside the usual modes stand near misses in letter case, blanks and punctuation, which must
  // not be folded into them, and "1", which must not be mistaken for a stored code.
  const std::u16string texts[] = {u"in", u"out", u"in/out", u"", u"IN", u"in out", u" in", u"1"};
  Argument argument;
  EXPECT_EQ(argument.iomode(), u"");
  EXPECT_EQ(argument.typeName(), u"");
  for (const std::u16string& first : texts) {
    // Runs all 64 ordered pairs, so a text kept as it is follows a coded mode and the other way
    // round; what the first setter left behind must not show through after the second.
    for (const std::u16string& second : texts) {
      argument.setIomode(first);
      argument.setTypeName(first);
      EXPECT_EQ(argument.iomode(), first);
      EXPECT_EQ(argument.typeName(), first);
      argument.setIomode(second);
      argument.setTypeName(second);
      EXPECT_EQ(argument.iomode(), second);
      EXPECT_EQ(argument.typeName(), second);
    }
  }
}

TEST(ArgumentColl, AddStoresEveryValueAndReturnsTheStoredMember) {
  ArgumentColl arguments;
  auto inner = std::make_shared<ArgumentColl>();
  // The three numbers differ, so values stored in each other's place would show. The last
  // parameter is the key, and an empty one adds the member without a key.
  auto added = arguments.Add(u"P1", 108, u"POINT_T", 22, 10, 2, u"in/out", inner, u"");
  const Argument& stored = *arguments.Item(1);
  // Compares addresses: Add hands back the stored member itself and not a copy, which is why the
  // renaming through it below is seen by Item.
  EXPECT_EQ(added.get(), &stored);
  EXPECT_EQ(stored.name(), u"P1");
  EXPECT_EQ(stored.dataType(), 108);
  EXPECT_EQ(stored.typeName(), u"POINT_T");
  EXPECT_EQ(stored.dataSize(), 22);
  EXPECT_EQ(stored.dataPrecision(), 10);
  EXPECT_EQ(stored.dataScale(), 2);
  EXPECT_EQ(stored.iomode(), u"in/out");
  EXPECT_EQ(stored.nextLevelArgumnets(), inner);
  added->setName(u"RENAMED");
  EXPECT_EQ(arguments.Item(1)->name(), u"RENAMED");
}

// Builds the members A, B and C at positions 1 to 3, without keys, for the tests that need a
// filled collection.
ArgumentColl threeArguments() {
  ArgumentColl arguments;
  for (const char16_t* name : {u"A", u"B", u"C"}) {
    arguments.Add(name, 1, u"", 0, 0, 0, u"in", nullptr, u"");
  }
  return arguments;
}

TEST(ArgumentColl, KeepsOrderAndClosesTheGapOnRemove) {
  ArgumentColl arguments = threeArguments();
  EXPECT_EQ(arguments.Count(), 3);
  EXPECT_EQ(arguments.Item(3)->name(), u"C");
  // Positions start at 1 and stay without gaps: once A is gone, B moves from 2 to 1 and C from 3
  // to 2.
  arguments.Remove(1);
  EXPECT_EQ(arguments.Count(), 2);
  EXPECT_EQ(arguments.Item(1)->name(), u"B");
  EXPECT_EQ(arguments.Item(2)->name(), u"C");
}

TEST(ArgumentColl, SameNameTwiceWithoutKeysStaysTwice) {
  ArgumentColl arguments;
  arguments.Add(u"X", 1, u"", 0, 0, 0, u"in", nullptr, u"");
  arguments.Add(u"X", 2, u"", 0, 0, 0, u"in", nullptr, u"");
  EXPECT_EQ(arguments.Count(), 2);
  // The type code tells the two members apart, since their names are equal; the second must be the
  // one added last.
  EXPECT_EQ(arguments.Item(2)->dataType(), 2);
}

TEST(Collections, FailuresLeaveTheCollectionAsItWas) {
  struct Case {
    const char* title;
    std::function<void(ArgumentColl&)> run;
    Status status;
  };
  // Positions fail with kPositionOutOfRange, and missing or repeated keys with a status of their
  // own. The lambdas take the collection as a parameter, so each case can run on a fresh one.
  const Case cases[] = {
      {"Item(0)", [](ArgumentColl& c) { c.Item(0); }, Status::kPositionOutOfRange},
      {"Item(Count + 1)", [](ArgumentColl& c) { c.Item(c.Count() + 1); },
       Status::kPositionOutOfRange},
      {"Remove(-1)", [](ArgumentColl& c) { c.Remove(-1); }, Status::kPositionOutOfRange},
      {"Item of a missing key", [](ArgumentColl& c) { c.Item(u"NOPE"); }, Status::kInvalidArgument},
      {"Remove of a missing key", [](ArgumentColl& c) { c.Remove(u"NOPE"); },
       Status::kInvalidArgument},
      {"Add under a present key",
       [](ArgumentColl& c) { c.Add(u"D", 1, u"", 0, 0, 0, u"in", nullptr, u"K"); },
       Status::kDuplicateKey},
  };
  for (const Case& c : cases) {
    ArgumentColl arguments = threeArguments();
    // The fourth member holds the key K, which the duplicate case runs into. With it Count() is 4,
    // so the case "Item(Count + 1)" asks for position 5.
    arguments.Add(u"KEYED", 1, u"", 0, 0, 0, u"in", nullptr, u"K");
    try {
      c.run(arguments);
      ADD_FAILURE() << c.title << ": no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.status(), c.status) << c.title;
    }
    // Still four members: a refused Add must not leave D behind, nor may a failed Remove take a
    // member away.
    EXPECT_EQ(arguments.Count(), 4) << c.title;
  }
  EXPECT_THROW(ArgumentColl().Item(1), Failure);
}

TEST(Collections, KeysReachTheirMemberAndAreFreedByRemove) {
  PelgraMethodColl methods;
  methods.Add(u"FIRST", -1, nullptr, std::make_shared<ArgumentColl>(), u"");
  auto keyed = methods.Add(u"SECOND", 1, nullptr, std::make_shared<ArgumentColl>(), u"K");
  EXPECT_EQ(methods.Item(u"K"), keyed);
  // Removing by key must drop the key as well as the member, or the Add under the same K below
  // would fail as a duplicate.
  methods.Remove(u"K");
  EXPECT_EQ(methods.Count(), 1);
  EXPECT_NO_THROW(methods.Add(u"AGAIN", 1, nullptr, nullptr, u"K"));
  int visited = 0;
  // Counts the entries that hold a member. FIRST and AGAIN remain, so two visits are expected; an
  // entry left over from SECOND would have to be empty to go uncounted.
  for (const auto& entry : methods.NewEnum())
    visited += entry.member ? 1 : 0;
  EXPECT_EQ(visited, 2);
}

TEST(Collections, KeysFollowTheirMembersWhenOthersAreRemoved) {
  ArgumentColl arguments;
  arguments.Add(u"A", 1, u"", 0, 0, 0, u"in", nullptr, u"");
  arguments.Add(u"B", 2, u"", 0, 0, 0, u"in", nullptr, u"KB");
  arguments.Add(u"C", 3, u"", 0, 0, 0, u"in", nullptr, u"");
  arguments.Add(u"D", 4, u"", 0, 0, 0, u"in", nullptr, u"KD");
  arguments.Add(u"E", 5, u"", 0, 0, 0, u"in", nullptr, u"");
  arguments.Remove(1);
  // After the first removal E has moved from position 5 to 4, so this takes E away and leaves B,
  // C, D at 1 to 3. KB must now lead to position 1 instead of 2, and KD to 3 instead of 4.
  arguments.Remove(4);
  EXPECT_EQ(arguments.Item(u"KB")->name(), u"B");
  EXPECT_EQ(arguments.Item(u"KD")->name(), u"D");
  arguments.Remove(u"KB");
  // With B gone as well, D has moved on to position 2, and its key must have followed once more.
  EXPECT_EQ(arguments.Item(u"KD")->name(), u"D");
  EXPECT_THROW(arguments.Item(u"KB"), Failure);
  EXPECT_EQ(arguments.Count(), 2);
}

TEST(PelgraMethodColl, AddStoresTheRecord) {
  PelgraMethodColl methods;
  auto arguments = std::make_shared<ArgumentColl>();
  auto returnArg = std::make_shared<Argument>();
  auto added = methods.Add(u"F", 108, returnArg, arguments, u"");
  EXPECT_EQ(methods.Item(1), added);
  EXPECT_EQ(added->name(), u"F");
  EXPECT_EQ(added->returnType(), 108);
  EXPECT_EQ(added->returnArg(), returnArg);
  EXPECT_EQ(added->argments(), arguments);
  // A procedure has no return value, so its record keeps a null returnArg.
  EXPECT_EQ(methods.Add(u"P", -1, nullptr, arguments, u"")->returnArg(), nullptr);
}

}  // namespace
}  // namespace codewiz::test
