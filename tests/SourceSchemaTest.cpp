// The source reader over the schema objects that packages lean on beyond
// types and tables: columns typed by the key they refer to.
#include <gtest/gtest.h>

#include <string>

#include "SourceOutline.h"
#include "source/SourceDatabase.h"

namespace codewiz::test {
namespace {

struct SchemaCase {
  std::string name;
  std::string source;   // schema objects and the package PKG
  std::string outline;  // the whole outline of PKG
};

class SourceSchemaTest : public ::testing::TestWithParam<SchemaCase> {};

TEST_P(SourceSchemaTest, DescribesThePackage) {
  EXPECT_EQ(outlineOf(GetParam().source), GetParam().outline) << GetParam().source;
}

// ---- columns typed by reference ---------------------------------------------

constexpr std::string_view kOwners =
    "CREATE TABLE owners (id NUMBER(9) PRIMARY KEY, name VARCHAR2(40));\n"
    "CREATE TABLE pairs (a NUMBER, b DATE, PRIMARY KEY (a, b));\n";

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

}  // namespace
}  // namespace codewiz::test
