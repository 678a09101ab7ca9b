// The source reader over the schema objects that packages lean on beyond
// types and tables: views, columns typed by the key they refer to, and the
// schemas and packages that qualify names; tables and types that
// installers create in anonymous blocks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "SourceOutline.h"
#include "TestSupport.h"
#include "common/Status.h"
#include "source/SourceDatabase.h"

namespace codewiz::test {
namespace {

// A failure shows each case by its name, as the test's name does.
using test::PrintTo;

using namespace codewiz::source;

// One script and the text that the reader has to make of it. Each case is parsed on its own, so
// the objects it needs have to be in its own source, if only by way of a shared prefix such as
// kOwners or kStock.
struct SchemaCase {
  // Handed to the suite's name generator, caseName, so it must keep GoogleTest's rules for
  // parameter names: unique within its suite, and letters, digits and underscores only.
  std::string name;
  std::string source;   // schema objects and the package PKG
  // Compared as one string, so each blank counts. An entry without a name still gets the blank
  // that separates it from its data type: a nameless element at the second level reads "     12 in
  // 7 0 0", four blanks of indent and one of separation.
  std::string outline;  // the whole outline of PKG
};

class SourceSchemaTest : public ::testing::TestWithParam<SchemaCase> {};

TEST_P(SourceSchemaTest, DescribesThePackage) {
  // No package name is passed, so the default PKG applies and the source of each case has to
  // create a package of that name. The source is added to the failure message since the expected
  // texts hold positions, line:column, that count from its first line; a line added to a shared
  // prefix moves those below it.
  EXPECT_EQ(outlineOf(GetParam().source), GetParam().outline) << GetParam().source;
}

// ---- columns typed by reference ---------------------------------------------

constexpr std::string_view kOwners =
    "CREATE TABLE owners (id NUMBER(9) PRIMARY KEY, name VARCHAR2(40));\n"
    "CREATE TABLE pairs (a NUMBER, b DATE, PRIMARY KEY (a, b));\n";

// A column that has only REFERENCES takes the type of the key column. With no column named, that
// is the primary key, whether declared at the column (OWNERS, PETS) or as a constraint of the
// table (VISITS): NOTES.VISIT becomes NUMBER(4) and shows as "2 in 22 4 0". KIND has a type of its
// own, so it does not matter that no line creates KINDS. In the second case the errors of PAIR,
// GHOST and OWNER point at the table after REFERENCES, 4:19 for PAIRS, while the loop of SELF is
// reported at the parameter, 10:21.
INSTANTIATE_TEST_SUITE_P(
    ReferencedKeys, SourceSchemaTest,
    ::testing::Values(
        SchemaCase{"ColumnsWithoutTypeTakeTheTypeOfTheKeyTheyReferTo",
                   std::string(kOwners) +
                       "create table Pets (\n"
                       "  pet_id   NUMBER(12) CONSTRAINT pets_pk PRIMARY KEY,\n"
                       "  owner_id Constraint pets_owner_fk References owners (ID) ON DELETE "
                       "CASCADE,\n"
                       "  vet_id   references Owners,  -- the primary key of OWNERS\n"
                       "  kind     VARCHAR2(10) NOT NULL REFERENCES kinds(code)\n"
                       ");\n"
                       "CREATE TABLE visits (visit_no NUMBER(4), pet REFERENCES pets,\n"
                       "  CONSTRAINT visits_pk PRIMARY KEY (visit_no));\n"
                       "CREATE TABLE notes (visit REFERENCES visits NOT NULL, pair_a "
                       "REFERENCES pairs (a));\n"
                       "CREATE PACKAGE pkg AS\n"
                       "  PROCEDURE p (a pets%ROWTYPE, b notes.visit%TYPE, c visits%ROWTYPE,\n"
                       "               d notes.pair_a%TYPE);\n"
                       "END;\n",
                   "PROCEDURE P\n"
                   "  A 250 in 0 0 0\n"
                   "    PET_ID 2 in 22 12 0\n"
                   "    OWNER_ID 2 in 22 9 0\n"
                   "    VET_ID 2 in 22 9 0\n"
                   "    KIND 1 in 10 0 0\n"
                   "  B 2 in 22 4 0\n"
                   "  C 250 in 0 0 0\n"
                   "    VISIT_NO 2 in 22 4 0\n"
                   "    PET 2 in 22 12 0\n"
                   "  D 2 in 22 0 0\n"},
        SchemaCase{"KeyThatCannotBeToldLeavesTheSubprogramOut",
                   std::string(kOwners) +
                       "CREATE TABLE links (\n"
                       "  pair REFERENCES pairs, ghost REFERENCES ghosts, owner REFERENCES "
                       "owners (no_such),\n"
                       "  self REFERENCES links (self));\n"
                       "CREATE PACKAGE pkg AS\n"
                       "  PROCEDURE pair (x links.pair%TYPE);\n"
                       "  PROCEDURE ghost (x links.ghost%TYPE);\n"
                       "  PROCEDURE owner (x links.owner%TYPE);\n"
                       "  PROCEDURE self (x links.self%TYPE);\n"
                       "END;\n",
                   "PROCEDURE PAIR: test.sql:4:19: parameter X of PAIR: REFERENCES PAIRS: table "
                   "PAIRS has no primary key of one column in its CREATE TABLE; name the column: "
                   "REFERENCES PAIRS (column)\n"
                   "PROCEDURE GHOST: test.sql:4:43: parameter X of GHOST: REFERENCES GHOSTS: no "
                   "input holds a table GHOSTS\n"
                   "PROCEDURE OWNER: test.sql:4:68: parameter X of OWNER: OWNERS.NO_SUCH%TYPE: "
                   "table OWNERS has no column NO_SUCH\n"
                   "PROCEDURE SELF: test.sql:10:21: parameter X of SELF: the type refers back to "
                   "itself: LINKS.SELF%TYPE -> LINKS.SELF%TYPE\n"}),
    caseName<SchemaCase>);

// ---- views ---------------------------------------------------------------------

constexpr std::string_view kStock =
    "CREATE TABLE stock (sku VARCHAR2(20) PRIMARY KEY, qty NUMBER(9), price NUMBER(8,2));\n";

// The list after a view's name renames by position, so AMOUNT is QTY, NUMBER(9). A star expands in
// place: AGAIN has the three columns of EVERY_STOCK and then ALSO, a second PRICE. In the second
// case an untellable column spoils only what reads it: PRICED.SKU is described, while
// PRICED%ROWTYPE needs TOTAL as well and fails there. The place is the select item if that is the
// cause (3:15), the view's name if the numbers of columns differ (5:13), and the parameter if the
// view has no such column (15:24).
INSTANTIATE_TEST_SUITE_P(
    Views, SourceSchemaTest,
    ::testing::Values(
        SchemaCase{"ColumnsComeFromTheTablesAndViewsTheySelect",
                   std::string(kStock) +
                       "create or replace force editionable view Stock_V (code, amount) as\n"
                       "  select s.sku, s.qty  -- renamed by the list\n"
                       "    from stock s where qty > 0\n"
                       "  with read only;\n"
                       "CREATE NO FORCE NONEDITIONABLE VIEW priced AS SELECT DISTINCT sku, "
                       "\"PRICE\" Net FROM stock;\n"
                       "CREATE VIEW every_stock AS SELECT * FROM stock\n/\n"
                       "CREATE VIEW again AS SELECT e.*, price AS also FROM every_stock e;\n"
                       "CREATE PACKAGE pkg AS\n"
                       "  CURSOR c IS SELECT amount, code AS c2 FROM stock_v;\n"
                       "  PROCEDURE p (a stock_v%ROWTYPE, b priced.net%TYPE, c again%ROWTYPE,\n"
                       "               d c%ROWTYPE, e Stock_V.Code%type);\n"
                       "END;\n",
                   "PROCEDURE P\n"
                   "  A 250 in 0 0 0\n"
                   "    CODE 1 in 20 0 0\n"
                   "    AMOUNT 2 in 22 9 0\n"
                   "  B 2 in 22 8 2\n"
                   "  C 250 in 0 0 0\n"
                   "    SKU 1 in 20 0 0\n"
                   "    QTY 2 in 22 9 0\n"
                   "    PRICE 2 in 22 8 2\n"
                   "    ALSO 2 in 22 8 2\n"
                   "  D 250 in 0 0 0\n"
                   "    AMOUNT 2 in 22 9 0\n"
                   "    C2 1 in 20 0 0\n"
                   "  E 1 in 20 0 0\n"},
        SchemaCase{
            "ColumnWhoseTypeCannotBeToldLeavesOutOnlyTheSubprogramsThatUseIt",
            std::string(kStock) +
                "CREATE VIEW priced AS\n"
                "  SELECT sku, price * qty AS total, ROUND(price) rounded, UPPER(sku) FROM stock;\n"
                "CREATE VIEW joined AS SELECT a.sku, b.qty FROM stock a JOIN stock b ON a.sku = "
                "b.sku;\n"
                "CREATE VIEW listed (a, b) AS SELECT sku FROM stock;\n"
                "CREATE VIEW ghostly AS SELECT x FROM ghosts;\n"
                "CREATE VIEW looped AS SELECT * FROM looped_too;\n"
                "CREATE VIEW looped_too AS SELECT * FROM looped;\n"
                "CREATE VIEW counted AS WITH n AS (SELECT 1 x FROM dual) SELECT x FROM n;\n"
                "CREATE PACKAGE pkg AS\n"
                "  PROCEDURE sku_only (a priced.sku%TYPE);\n"
                "  PROCEDURE total (a priced.total%TYPE);\n"
                "  PROCEDURE whole (a priced%ROWTYPE);\n"
                "  PROCEDURE rounded (a priced.rounded%TYPE);\n"
                "  PROCEDURE unknown (a priced.price%TYPE);\n"
                "  PROCEDURE joined (a joined.sku%TYPE);\n"
                "  PROCEDURE listed (a listed.a%TYPE);\n"
                "  PROCEDURE ghostly (a ghostly.x%TYPE);\n"
                "  PROCEDURE looped (a looped%ROWTYPE);\n"
                "  PROCEDURE counted (a counted.x%TYPE);\n"
                "END;\n",
            "PROCEDURE SKU_ONLY\n"
            "  A 1 in 20 0 0\n"
            "PROCEDURE TOTAL: test.sql:3:15: parameter A of TOTAL: PRICED.TOTAL%TYPE: the type of "
            "column TOTAL of view PRICED cannot be told: it is an expression, not a plain column "
            "of a table or view\n"
            "PROCEDURE WHOLE: test.sql:3:15: parameter A of WHOLE: the type of column TOTAL of "
            "view PRICED cannot be told: it is an expression, not a plain column of a table or "
            "view\n"
            "PROCEDURE ROUNDED: test.sql:3:37: parameter A of ROUNDED: PRICED.ROUNDED%TYPE: the "
            "type of column ROUNDED of view PRICED cannot be told: it is an expression, not a "
            "plain column of a table or view\n"
            "PROCEDURE UNKNOWN: test.sql:15:24: parameter A of UNKNOWN: PRICED.PRICE%TYPE: view "
            "PRICED has no column PRICE\n"
            "PROCEDURE JOINED: test.sql:4:30: parameter A of JOINED: JOINED.SKU%TYPE: the type of "
            "column SKU of view JOINED cannot be told: its query reads more than one table or "
            "view, or a subquery\n"
            "PROCEDURE LISTED: test.sql:5:13: parameter A of LISTED: LISTED.A%TYPE: the type of "
            "column A of view LISTED cannot be told: its list names 2 columns, its query selects "
            "1\n"
            "PROCEDURE GHOSTLY: test.sql:6:31: parameter A of GHOSTLY: GHOSTLY.X%TYPE: the type "
            "of column X of view GHOSTLY cannot be told: it selects from GHOSTS, which no input "
            "holds as a table or view\n"
            "PROCEDURE LOOPED: test.sql:7:13: parameter A of LOOPED: view LOOPED selects from "
            "itself: LOOPED -> LOOPED_TOO -> LOOPED\n"
            "PROCEDURE COUNTED: test.sql:20:24: parameter A of COUNTED: COUNTED.X%TYPE: view "
            "COUNTED: its columns cannot be told: its query is no SELECT ... FROM that the reader "
            "follows\n"}),
    caseName<SchemaCase>);

// ---- subprograms that a block cannot call -----------------------------------------

INSTANTIATE_TEST_SUITE_P(
    Uncallable, SourceSchemaTest,
    ::testing::Values(SchemaCase{
        "AreLeftOutSayingWhy",
        "CREATE TYPE rows_t AS TABLE OF NUMBER;\n/\n"
        "create package Pkg as\n"
        "  function Rows (n in pls_integer) return rows_t Deterministic Pipelined;\n"
        "  FUNCTION reshape (tab TABLE, cols COLUMNS := NULL) RETURN TABLE\n"
        "    PIPELINED ROW POLYMORPHIC USING reshape_impl;\n"
        "  procedure Helper accessible by (package  Billing,\n"
        "                                  trigger orders_bi);\n"
        "  FUNCTION ok RETURN rows_t PARALLEL_ENABLE;\n"
        "end Pkg;\n",
        "FUNCTION ROWS: test.sql:4:64: ROWS is PIPELINED: only a query may call it, as TABLE(...) "
        "in "
        "its FROM clause, and the wrapper calls it from an anonymous block\n"
        "FUNCTION RESHAPE: test.sql:6:19: RESHAPE is a polymorphic table function: only the FROM "
        "clause of a query may call it, and the wrapper calls it from an anonymous block\n"
        "PROCEDURE HELPER: test.sql:7:20: HELPER is ACCESSIBLE BY (package Billing, trigger "
        "orders_bi): only those units may call it, and the wrapper's anonymous block is none of "
        "them\n"
        "FUNCTION OK\n"
        "   108 ROWS_T(122 248) out 0 0 0\n"
        "    ELEMENT 2 out 22 0 0\n"}),
    caseName<SchemaCase>);

// A restriction on the whole package is no failure of the description: the package can be
// described, with an empty list, and the reason is to be had apart from it through warningFor.
TEST(SourceUncallableTest, PackageThatOnlyNamedUnitsMayCallListsNoSubprogramAndSaysWhy) {
  // The second package has no such clause and shows that the restriction stays with the package
  // that declares it. The comment after the clause holds an apostrophe, which must not open a
  // string literal.
  auto database = SourceDatabase::parse(
      "CREATE OR REPLACE PACKAGE internal_pkg\n"
      "  AUTHID DEFINER ACCESSIBLE BY (PACKAGE app.shop) -- the shop's own\n"
      "AS\n  PROCEDURE a;\n  PROCEDURE b (x NUMBER);\nEND;\n/\n"
      "CREATE PACKAGE open_pkg AS PROCEDURE c; END;\n",
      "test.sql");

  // outline() does not catch a Failure of describe itself, so the empty text also shows that
  // describing the package succeeded.
  EXPECT_EQ(outline(*database, u"INTERNAL_PKG"), "");
  // The name is given in lower case here and in upper case above; both find the package. The place
  // is that of ACCESSIBLE, column 18 of the second line, and the list is quoted in the case it was
  // written in, without the comment that follows it.
  EXPECT_EQ(
      database->warningFor(u"internal_pkg"),
      "test.sql:2:18: its specification is ACCESSIBLE BY (PACKAGE app.shop): only those units "
      "may call its subprograms, and the wrapper's anonymous block is none of them; none of "
      "its 2 subprograms is written");
  EXPECT_EQ(outline(*database, u"OPEN_PKG"), "PROCEDURE C\n");
  // No warning is an empty optional, not an empty string.
  EXPECT_EQ(database->warningFor(u"OPEN_PKG"), std::nullopt);
}

// The units may come from substitution variables: a line that holds one is
// read from a text of its own, and the list reads as written all the same.
TEST(SourceUncallableTest, AccessorsFromSubstitutionVariablesReadAsWritten) {
  auto database = SourceDatabase::parse(
      "DEFINE owner = app\n"
      "DEFINE shop = \"shop, PACKAGE app.till)\"\n"
      "CREATE PACKAGE internal_pkg ACCESSIBLE BY (\n"
      "  PACKAGE &owner..&shop. AS\n"
      "  PROCEDURE a;\nEND;\n/\n",
      "test.sql");

  EXPECT_EQ(database->warningFor(u"INTERNAL_PKG"),
            "test.sql:3:29: its specification is ACCESSIBLE BY (PACKAGE app.shop, PACKAGE "
            "app.till): only those units may call its subprograms, and the wrapper's anonymous "
            "block is none of them; its one subprogram is not written");
}

// ---- tables made in a block ------------------------------------------------------

// An installer that may run twice: the statement of EXECUTE IMMEDIATE as one
// literal, its quotes doubled or q-quoted.
constexpr std::string_view kInstaller =
    "declare\n"
    "  l_count pls_integer;\n"
    "begin\n"
    "  select count(*) into l_count from user_tables where table_name = 'ORDERS';\n"
    "  if l_count = 0 then\n"
    "    Execute Immediate 'create table orders (\n"
    "      order_no NUMBER(10) PRIMARY KEY,\n"
    "      memo     VARCHAR2(40) DEFAULT ''n/a; see notes'',\n"
    "      status   CHAR(1))';\n"
    "  end if;\n"
    "  EXECUTE IMMEDIATE q'{CREATE OR REPLACE TYPE tags_t AS TABLE OF VARCHAR2(30)}';\n"
    "  EXECUTE IMMEDIATE 'CREATE INDEX orders_ix ON orders (memo)';\n"
    "  EXECUTE IMMEDIATE 'CREATE TABLE ' || 'concatenated (x NUMBER)';\n"
    "  EXECUTE IMMEDIATE 'CREATE TABLE bound (x NUMBER) ' USING 1;\n"
    "END;\n/\n"
    "BEGIN EXECUTE IMMEDIATE nq'[CREATE TYPE point_t AS OBJECT (x NUMBER(3))]'; END;\n/\n"
    "CREATE PACKAGE BODY other AS PROCEDURE p IS BEGIN\n"
    "  EXECUTE IMMEDIATE 'CREATE TABLE in_body (x NUMBER)'; END; END;\n/\n";

INSTANTIATE_TEST_SUITE_P(
    TablesMadeInABlock, SourceSchemaTest,
    ::testing::Values(SchemaCase{
        "AreReadAsIfTheyStoodInTheScript",
        std::string(kInstaller) + "CREATE PACKAGE pkg AS\n"
                                  "  PROCEDURE p (a orders%ROWTYPE, b tags_t, c point_t);\n"
                                  "  PROCEDURE index_only (a orders_ix%ROWTYPE);\n"
                                  "  PROCEDURE joined (a concatenated%ROWTYPE);\n"
                                  "  PROCEDURE bound (a bound%ROWTYPE);\n"
                                  "  PROCEDURE body (a in_body%ROWTYPE);\n"
                                  "END;\n",
        "PROCEDURE P\n"
        "  A 250 in 0 0 0\n"
        "    ORDER_NO 2 in 22 10 0\n"
        "    MEMO 1 in 40 0 0\n"
        "    STATUS 96 in 1 0 0\n"
        "  B 108 TAGS_T(122 248) in 0 0 0\n"
        "    ELEMENT 1 in 30 0 0\n"
        "  C 108 POINT_T(108) in 0 0 0\n"
        "    X 2 in 22 3 0\n"
        "PROCEDURE INDEX_ONLY: test.sql:24:27: parameter A of INDEX_ONLY: ORDERS_IX%ROWTYPE: no "
        "input holds a table or cursor ORDERS_IX (did you mean ORDERS?); if the database supplies "
        "it, a stub script can declare it: CREATE TABLE ORDERS_IX (the columns that the sources "
        "name, with their types);\n"
        "PROCEDURE JOINED: test.sql:25:23: parameter A of JOINED: CONCATENATED%ROWTYPE: no input "
        "holds a table or cursor CONCATENATED; if the database supplies it, a stub script can "
        "declare it: CREATE TABLE CONCATENATED (the columns that the sources name, with their "
        "types);\n"
        "PROCEDURE BOUND: test.sql:26:22: parameter A of BOUND: BOUND%ROWTYPE: no input holds a "
        "table or cursor BOUND; if the database supplies it, a stub script can declare it: CREATE "
        "TABLE BOUND (the columns that the sources name, with their types);\n"
        "PROCEDURE BODY: test.sql:27:21: parameter A of BODY: IN_BODY%ROWTYPE: no input holds a "
        "table or cursor IN_BODY; if the database supplies it, a stub script can declare it: "
        "CREATE TABLE IN_BODY (the columns that the sources name, with their types);\n"}),
    caseName<SchemaCase>);

TEST(SourceBlockTest, PlacesOfAStatementInALiteralPointIntoTheLiteral) {
  auto database = SourceDatabase::parse(kInstaller, "install.sql");
  std::vector<std::string> places;
  // Lists the three objects that the blocks create, in the order of the script; the index, the
  // concatenated and bound statements and the package body add no name.
  for (const DefinedName& name : database->definedNames()) {
    places.push_back(utf8(name.name) + " " + name.place);
  }
  EXPECT_EQ(places, (std::vector<std::string>{"ORDERS install.sql:6:37", "TAGS_T install.sql:11:47",
                                              "POINT_T install.sql:17:41"}));

  struct Broken {
    std::string block;
    std::string message;
  };
  for (const Broken& broken : {
           Broken{"BEGIN\n  EXECUTE IMMEDIATE 'CREATE TABLE t (a NUMBER, )';\nEND;\n",
                  "install.sql:2:48: expected a column name, found ')'"},
           Broken{"BEGIN\n  EXECUTE IMMEDIATE 'CREATE TABLE t (n\xC3\xA9 NUMBER, )';\nEND;\n",
                  "install.sql:2:49: expected a column name, found ')'"},
           Broken{"BEGIN EXECUTE IMMEDIATE q'!CREATE TYPE t AS\n    OPAQUE!'; END;\n",
                  "install.sql:2:5: expected OBJECT, TABLE or VARRAY after AS in the type T, found "
                  "'OPAQUE'"},
       }) {
    // One matcher in ElementsAre demands exactly one error: a follow-up error about the rest of
    // the block would fail the test too.
    EXPECT_THAT(SourceDatabase::parse(broken.block, "install.sql")->tree().unitErrors,
                ::testing::ElementsAre(broken.message));
  }
}

// A table that cannot be parsed takes with it the packages that reach it
// through a view or a cursor's query, whose names the reader keeps apart.
TEST(SourceBrokenUnitTest, PackagesThatReachItThroughAViewOrACursorAreLeftOut) {
  // The comma before the closing parenthesis breaks STOCK. BY_VIEW reaches the table in two steps,
  // through STOCK_V, and BY_CURSOR in one, through its query, while APART names neither.
  auto database = SourceDatabase::parse(
      "CREATE TABLE stock (sku VARCHAR2(20), );\n"
      "CREATE VIEW stock_v AS SELECT sku FROM stock;\n"
      "CREATE PACKAGE by_view AS PROCEDURE p (a stock_v%ROWTYPE); END;\n/\n"
      "CREATE PACKAGE by_cursor AS CURSOR c IS SELECT sku FROM stock; END;\n/\n"
      "CREATE PACKAGE apart AS PROCEDURE q; END;\n/\n",
      "test.sql");

  std::vector<std::string> leftOut;
  for (const auto& [name, package] : database->tree().leftOutPackages) {
    leftOut.push_back(utf8(name) + ": " + package.why);
  }
  // BY_CURSOR comes first though it is later in the script: the expected order is that of the
  // names. The wording tells the two ways apart: "whose unit" if the package names the broken
  // table, "which needs the unit" if another object lies between. The place for the cursor is its
  // name C, 5:36, not the table in its query.
  EXPECT_EQ(leftOut,
            (std::vector<std::string>{
                "BY_CURSOR: it names STOCK (test.sql:5:36), whose unit at test.sql:1:1 could not "
                "be parsed",
                "BY_VIEW: it names STOCK_V (test.sql:3:42), which needs the unit at test.sql:1:1 "
                "that could not be parsed"}));
  // One broken unit does not fail the parse: a package that does not depend on it is described as
  // usual.
  EXPECT_EQ(outline(*database, u"APART"), "PROCEDURE Q\n");
}

// Every message is UTF-8, also of a variable's name in another encoding.
TEST(SourceBrokenUnitTest, UndefinedVariableInAnotherEncodingIsNamedByItsBytes) {
  // The bytes FF and FE occur in no valid UTF-8 text, so they cannot be copied into a message as
  // they are.
  auto database =
      SourceDatabase::parse("CREATE PACKAGE p AS PROCEDURE a (x &v\xFF\xFE); END;\n", "test.sql");

  // The doubled backslashes stand for one each: the message holds the four characters \xFF, not
  // the byte. Name and hint are escaped alike, and the place is that of the ampersand, column 36.
  EXPECT_THAT(database->tree().unitErrors,
              ::testing::ElementsAre(
                  "test.sql:1:36: the substitution variable v\\xFF\\xFE is never defined: give "
                  "it with --define v\\xFF\\xFE=VALUE, or with a line DEFINE v\\xFF\\xFE = VALUE "
                  "in a script read before it"));
}

TEST(SourceBrokenUnitTest, ConditionInAnotherEncodingIsWarnedOfByItsBytes) {
  auto database = SourceDatabase::parse(
      "CREATE PACKAGE p AS $IF \xFF\xFE $THEN PROCEDURE a; $END END;\n", "test.sql");

  // Only the beginning is pinned, up to "since": the place of $IF, column 21, and the escaped
  // bytes. The reason after it may be reworded freely, but a second warning would fail the test.
  EXPECT_THAT(database->warnings(),
              ::testing::ElementsAre(::testing::StartsWith(
                  "test.sql:1:21: $IF \\xFF\\xFE: the condition cannot be evaluated, since ")));
}

// ---- qualified names --------------------------------------------------------------

// A schema named by a CREATE (APP), one that no input names (SUPPLIED), and
// a package that qualifies its own types (UTIL).
constexpr std::string_view kQualifiers =
    "CREATE OR REPLACE TYPE App.point_t AS OBJECT (x NUMBER(5)) NOT FINAL;\n/\n"
    "CREATE TYPE number_table AS TABLE OF NUMBER;\n/\n"
    "CREATE TABLE stock (sku VARCHAR2(20));\n"
    "CREATE PACKAGE util AS TYPE number_table IS TABLE OF DATE INDEX BY PLS_INTEGER; END;\n/\n";

// The prefix makes APP a schema just by creating App.point_t in it, and objects created without a
// schema can be reached through it: app.number_table is the schema's table of NUMBER, "108
// NUMBER_TABLE(122 248)", while util.number_table is the package's table of DATE, "251". The
// second case puts the same names behind an unknown qualifier: none may bind to its unqualified
// namesake, or a wrong type would be described. An error within another object is placed there:
// 8:28 for the supertype of CIRCLE_T, 12:10 for the cursor, 10:25 for the view's SKU.
INSTANTIATE_TEST_SUITE_P(
    QualifiedNames, SourceSchemaTest,
    ::testing::Values(
        SchemaCase{
            "QualifierIsAPackageOrASchemaThatACreateNames",
            std::string(kQualifiers) +
                "CREATE PACKAGE pkg AS\n"
                "  CURSOR c IS SELECT sku FROM app.stock;\n"
                "  PROCEDURE p (a app.number_table, b util.number_table, c APP.UTIL.number_table,\n"
                "               d REF app.point_t, e app.stock.sku%TYPE, f app.pkg.c%ROWTYPE);\n"
                "END;\n",
            "PROCEDURE P\n"
            "  A 108 NUMBER_TABLE(122 248) in 0 0 0\n"
            "    ELEMENT 2 in 22 0 0\n"
            "  B 251 in 0 0 0\n"
            "     12 in 7 0 0\n"
            "  C 251 in 0 0 0\n"
            "     12 in 7 0 0\n"
            "  D 110 POINT_T in 0 0 0\n"
            "  E 1 in 20 0 0\n"
            "  F 250 in 0 0 0\n"
            "    SKU 1 in 20 0 0\n"},
        SchemaCase{
            "QualifierThatNoInputHoldsBindsNothing",
            std::string(kQualifiers) +
                "CREATE TYPE circle_t UNDER elsewhere.point_t (r NUMBER);\n/\n"
                "CREATE VIEW v AS SELECT sku FROM elsewhere.stock;\n"
                "CREATE PACKAGE pkg AS\n"
                "  CURSOR c IS SELECT sku FROM elsewhere.stock;\n"
                "  PROCEDURE tab (a supplied.number_table);\n"
                "  PROCEDURE ref (a REF supplied.point_t);\n"
                "  PROCEDURE col (a supplied.stock.sku%TYPE);\n"
                "  PROCEDURE pkg_type (a supplied.util.number_table);\n"
                "  PROCEDURE row (a supplied.stock%ROWTYPE);\n"
                "  PROCEDURE under (a circle_t);\n"
                "  PROCEDURE cur (a c%ROWTYPE);\n"
                "  PROCEDURE vw (a v.sku%TYPE);\n"
                "END;\n",
            "PROCEDURE TAB: test.sql:13:20: parameter A of TAB: SUPPLIED.NUMBER_TABLE: SUPPLIED is "
            "no package of the inputs and no schema that a CREATE of them names (if it is a "
            "schema, give --schema SUPPLIED); if the database supplies it, a stub script can "
            "declare it: CREATE PACKAGE SUPPLIED AS TYPE NUMBER_TABLE IS ...; END; for a package's "
            "type, CREATE TYPE SUPPLIED.NUMBER_TABLE AS OBJECT (stub NUMBER); for a schema's\n"
            "PROCEDURE REF: test.sql:14:20: parameter A of REF: REF SUPPLIED.POINT_T: SUPPLIED is "
            "no package of the inputs and no schema that a CREATE of them names (if it is a "
            "schema, give --schema SUPPLIED); if the database supplies it, a stub script can "
            "declare it: CREATE TYPE SUPPLIED.POINT_T AS OBJECT (stub NUMBER); (a collection: AS "
            "TABLE OF its element)\n"
            "PROCEDURE COL: test.sql:15:20: parameter A of COL: SUPPLIED.STOCK.SKU%TYPE: SUPPLIED "
            "is no package of the inputs and no schema that a CREATE of them names (if it is a "
            "schema, give --schema SUPPLIED); if the database supplies it, a stub script can "
            "declare it: CREATE TABLE SUPPLIED.STOCK (SKU type);\n"
            "PROCEDURE PKG_TYPE: test.sql:16:25: parameter A of PKG_TYPE: "
            "SUPPLIED.UTIL.NUMBER_TABLE: SUPPLIED is no package of the inputs and no schema that "
            "a CREATE of them names (if it is a schema, give --schema SUPPLIED)\n"
            "PROCEDURE ROW: test.sql:17:20: parameter A of ROW: SUPPLIED.STOCK%ROWTYPE: SUPPLIED "
            "is no package of the inputs and no schema that a CREATE of them names (if it is a "
            "schema, give --schema SUPPLIED); if the database supplies it, a stub script can "
            "declare it: CREATE TABLE SUPPLIED.STOCK (the columns that the sources name, with "
            "their types);\n"
            "PROCEDURE UNDER: test.sql:8:28: parameter A of UNDER: the supertype "
            "ELSEWHERE.POINT_T of CIRCLE_T: ELSEWHERE is no package of the inputs and no schema "
            "that a CREATE of them names (if it is a schema, give --schema ELSEWHERE)\n"
            "PROCEDURE CUR: test.sql:12:10: parameter A of CUR: cursor C selects from "
            "ELSEWHERE.STOCK, and ELSEWHERE is no package of the inputs and no schema that a "
            "CREATE of them names (if it is a schema, give --schema ELSEWHERE)\n"
            "PROCEDURE VW: test.sql:10:25: parameter A of VW: V.SKU%TYPE: the type of column SKU "
            "of view V cannot be told: it selects from ELSEWHERE.STOCK, and ELSEWHERE is no "
            "package of the inputs and no schema that a CREATE of them names (if it is a schema, "
            "give --schema ELSEWHERE)\n"}),
    caseName<SchemaCase>);

TEST(SourceQualifierTest, SchemaGivenWithTheSourcesQualifiesTheirNames) {
  // Neither CREATE carries a schema, so nothing in the script itself can make Supplied known.
  constexpr std::string_view kPackage =
      "CREATE TYPE number_table AS TABLE OF NUMBER;\n/\n"
      "CREATE PACKAGE pkg AS PROCEDURE p (a Supplied.Number_Table); END;\n";

  // The second argument lists schemas beyond those that a CREATE names. SUPPLIED is given in upper
  // case and matches Supplied in the source, so the qualified name finds NUMBER_TABLE, which is
  // created without a schema.
  auto database = SourceDatabase::parse({{"test.sql", kPackage}}, {u"SUPPLIED"});

  EXPECT_EQ(outline(*database, u"PKG"),
            "PROCEDURE P\n  A 108 NUMBER_TABLE(122 248) in 0 0 0\n    ELEMENT 2 in 22 0 0\n");
  // The same script without the schema: here the qualifier is unknown, which shows that the result
  // above is due to the argument and not to the script.
  EXPECT_THAT(outlineOf(kPackage), ::testing::HasSubstr("SUPPLIED is no package of the inputs"));
}

// ---- names that no input defines ---------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    UndefinedNames, SourceSchemaTest,
    ::testing::Values(SchemaCase{
        "SayWhatAStubWouldDeclareAndWhichNameWasMeant",
        "CREATE TABLE orders (order_no NUMBER, amount NUMBER);\n"
        "CREATE PACKAGE util AS TYPE rec IS RECORD (a NUMBER); END;\n/\n"
        "CREATE PACKAGE pkg AS\n"
        "  TYPE rec IS RECORD (a NUMBER);\n"
        "  PROCEDURE builtin (a Varcahr2(10));\n"
        "  PROCEDURE far (a xmltype);\n"
        "  PROCEDURE quoted (a \"Rec\");\n"
        "  PROCEDURE row (a order%ROWTYPE);\n"
        "  PROCEDURE col (a orders.amout%TYPE);\n"
        "  PROCEDURE pkg_type (a util.recc);\n"
        "  PROCEDURE qualifier (a utill.rec);\n"
        "END;\n",
        "PROCEDURE BUILTIN: test.sql:6:24: parameter A of BUILTIN: VARCAHR2 is not a type that any "
        "input defines (did you mean VARCHAR2?); if the database supplies it, a stub script can "
        "declare it: CREATE TYPE VARCAHR2 AS OBJECT (stub NUMBER); (a collection: AS TABLE OF its "
        "element)\n"
        "PROCEDURE FAR: test.sql:7:20: parameter A of FAR: XMLTYPE is not a type that any input "
        "defines; if the database supplies it, a stub script can declare it: CREATE TYPE XMLTYPE "
        "AS OBJECT (stub NUMBER); (a collection: AS TABLE OF its element)\n"
        "PROCEDURE QUOTED: test.sql:8:23: parameter A of QUOTED: Rec is not a type that any input "
        "defines (did you mean REC?); if the database supplies it, a stub script can declare it: "
        "CREATE TYPE \"Rec\" AS OBJECT (stub NUMBER); (a collection: AS TABLE OF its element)\n"
        "PROCEDURE ROW: test.sql:9:20: parameter A of ROW: ORDER%ROWTYPE: no input holds a table "
        "or "
        "cursor ORDER (did you mean ORDERS?); if the database supplies it, a stub script can "
        "declare it: CREATE TABLE ORDER (the columns that the sources name, with their types);\n"
        "PROCEDURE COL: test.sql:10:20: parameter A of COL: ORDERS.AMOUT%TYPE: table ORDERS has no "
        "column AMOUT (did you mean AMOUNT?)\n"
        "PROCEDURE PKG_TYPE: test.sql:11:25: parameter A of PKG_TYPE: package UTIL declares no "
        "type "
        "RECC (did you mean REC?)\n"
        "PROCEDURE QUALIFIER: test.sql:12:26: parameter A of QUALIFIER: UTILL.REC: UTILL is no "
        "package of the inputs and no schema that a CREATE of them names (did you mean UTIL?) (if "
        "it is a schema, give --schema UTILL); if the database supplies it, a stub script can "
        "declare it: CREATE PACKAGE UTILL AS TYPE REC IS ...; END; for a package's type, CREATE "
        "TYPE UTILL.REC AS OBJECT (stub NUMBER); for a schema's\n"}),
    caseName<SchemaCase>);

// The depth of the chain is the point: a reader that called itself once per view would need
// 200,000 nested calls, which can exhaust the stack and end the whole test program, not just fail
// this test. The walk from the last view back to the table must therefore not nest a call per
// view.
TEST(SourceViewTest, ViewsOfViewsAreReadWithoutRecursionAndAreNoPackages) {
  // The chain ends in a table with a single DATE column, so each view has just the column C, and
  // its type can only come from T, the far end.
  std::string source = "CREATE TABLE t (c DATE);\nCREATE VIEW v0 AS SELECT c FROM t;\n";
  constexpr int kViews = 200'000;
  for (int i = 1; i <= kViews; ++i) {
    source +=
        "CREATE VIEW v" + std::to_string(i) + " AS SELECT * FROM v" + std::to_string(i - 1) + ";\n";
  }
  // A asks for the row of the last view, which takes the whole chain; B enters near its foot, at
  // V7, with seven views between it and the table.
  source += "CREATE PACKAGE pkg AS PROCEDURE p (a v" + std::to_string(kViews) +
            "%ROWTYPE, b v7.c%TYPE); END;\n";
  auto database = SourceDatabase::parse(source, "test.sql");

  // Both end at T.C, a DATE, which shows as "12 in 7 0 0"; A has the level of the row, 250, above
  // it.
  EXPECT_EQ(outline(*database, u"PKG"),
            "PROCEDURE P\n  A 250 in 0 0 0\n    C 12 in 7 0 0\n  B 12 in 7 0 0\n");
  // The order is that of the script: T is at 0 and V0 at 1, so views are listed among the defined
  // names as tables are. at() throws if the list is too short, where [] would read past its end.
  EXPECT_EQ(database->definedNames().at(1).name, u"V0");
  std::u16string view = u"v7";
  try {
    database->describe(view);
    // Reached only if describe returns. Without it the test would then pass in silence, as the
    // check of the message stands in the catch block.
    ADD_FAILURE() << "described a view";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.detail(), "\"V7\" is a view; the sources describe packages and types");
  }
}

}  // namespace
}  // namespace codewiz::test
