// The Pelgra source reader: what it makes of scripts as people write them,
// the descriptions it gives, and what bad sources get.
#include "source/SourceDatabase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "SourceOutline.h"
#include "TestSupport.h"
#include "common/Text.h"
#include "describefile/DescribeFile.h"
#include "metadata/CombinedDatabase.h"
#include "model/LoadIssue.h"
#include "source/SourceError.h"
#include "wizard/Converter.h"
#include "wizard/GenerationOperation.h"

namespace codewiz::test {
namespace {

// A failure shows each case by its name, as the test's name does.
using test::PrintTo;

using namespace codewiz::source;

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// ---- the types of arguments ----------------------------------------------

struct TypeCase {
  // Google Test takes this as part of the test's name through caseName, so it has to be unique
  // within the list and may hold letters, digits and underscores only. Two cases with the same
  // name stop the test program while it registers its tests.
  std::string name;
  // Pasted unchanged between "a IN " and the closing parenthesis of the procedure, so it holds a
  // type alone: no mode, no default value and no semicolon. Letter case and inner spaces are free,
  // as in varchar2(30 CHAR).
  std::string written;  // the parameter's type
  // Written without the indent and the line end, which the test adds. The fields are the
  // argument's name, the type code, the name of a type referred to if there is one, the direction,
  // then size, precision and scale. NUMBER(12, 2) thus gives "A 2 in 22 12 2": code 2, size 22,
  // precision 12, scale 2.
  std::string entry;    // its line in the outline
};

// The schema that the types of the cases may name.
constexpr std::string_view kSchema = R"(
CREATE TYPE point_t AS OBJECT (x NUMBER, y NUMBER);
/
CREATE TABLE app.shops (shop_no NUMBER(6), label VARCHAR2(40 CHAR));
)";

// Has no state of its own: each case builds a source around its one type and parses it afresh, so
// cases may run alone and in any order.
class SourceTypeTest : public ::testing::TestWithParam<TypeCase> {};

// Puts the type under test on the single parameter A of the single procedure P, so the outline has
// exactly two lines and a difference can come from the type alone.
TEST_P(SourceTypeTest, GivesTheCodesOfTheDescribeFacility) {
  // The text ends with a "/" line, as a script for the command-line tool does. The package is
  // named pkg because outlineOf is called below without a package name.
  const std::string package =
      "CREATE PACKAGE pkg AS\n  PROCEDURE p (a IN " + GetParam().written + ");\nEND;\n/\n";
  // The schema goes before the package in every case, though only the %TYPE and REF cases name
  // something in it. The builtin types have to give the same codes with other units in front of
  // them.
  const std::string source = std::string(kSchema) + package;

  // Reading, describing and printing all happen in this one call. A type that could not be
  // resolved would show up in the text as a message in place of the entries, so it fails the
  // comparison below rather than passing unnoticed.
  const std::string outlined = outlineOf(source);

  // Compares the whole outline, not a part of it, so an extra argument or a second subprogram
  // fails too. The source is printed on failure because the case holds just a fragment of it.
  EXPECT_EQ(outlined, "PROCEDURE P\n  " + GetParam().entry + "\n") << source;
}

// Character types carry their length as the size, whether it is given in CHAR or byte. The NUMBER
// family has size 22 whatever the precision: NUMBER(9,-2) keeps the negative scale, NUMBER(*,0)
// gives precision 0 like a bare NUMBER, and INTEGER gives 38 while SMALLINT gives 0. A timestamp's
// digits go into the precision, 6 when none are written, but an interval's digits appear nowhere.
// With %TYPE the column's type is used: shops.label%TYPE gives size 40, with or without the schema
// app in front.
INSTANTIATE_TEST_SUITE_P(
    Builtin, SourceTypeTest,
    ::testing::Values(
        TypeCase{"Varchar2", "VARCHAR2", "A 1 in 0 0 0"},
        TypeCase{"Varchar2Sized", "VARCHAR2(30)", "A 1 in 30 0 0"},
        TypeCase{"Varchar2InChars", "varchar2(30 CHAR)", "A 1 in 30 0 0"},
        TypeCase{"Nvarchar2InBytes", "NVARCHAR2(12 byte)", "A 1 in 12 0 0"},
        TypeCase{"Varchar", "VARCHAR(5)", "A 9 in 5 0 0"},
        TypeCase{"String", "STRING(7)", "A 5 in 7 0 0"},
        TypeCase{"Char", "CHAR(3)", "A 96 in 3 0 0"}, TypeCase{"Nchar", "NCHAR", "A 96 in 0 0 0"},
        TypeCase{"Character", "CHARACTER(2)", "A 96 in 2 0 0"},
        TypeCase{"Long", "LONG", "A 8 in 0 0 0"}, TypeCase{"Raw", "RAW(16)", "A 23 in 16 0 0"},
        TypeCase{"LongRaw", "LONG RAW", "A 24 in 0 0 0"},
        TypeCase{"Number", "NUMBER", "A 2 in 22 0 0"},
        TypeCase{"NumberPrecision", "NUMBER(10)", "A 2 in 22 10 0"},
        TypeCase{"NumberScale", "NUMBER(12, 2)", "A 2 in 22 12 2"},
        TypeCase{"NumberAnyPrecision", "NUMBER(*,0)", "A 2 in 22 0 0"},
        TypeCase{"NumberNegativeScale", "NUMBER(9,-2)", "A 2 in 22 9 -2"},
        TypeCase{"Numeric", "NUMERIC(5,1)", "A 2 in 22 5 1"},
        TypeCase{"Integer", "INTEGER", "A 2 in 22 38 0"}, TypeCase{"Int", "INT", "A 2 in 22 38 0"},
        TypeCase{"Decimal", "DECIMAL(8,3)", "A 7 in 22 8 3"},
        TypeCase{"Dec", "DEC", "A 7 in 22 0 0"},
        TypeCase{"Smallint", "SMALLINT", "A 246 in 22 0 0"},
        TypeCase{"Float", "FLOAT", "A 4 in 22 0 0"},
        TypeCase{"FloatBinaryPrecision", "FLOAT(63)", "A 4 in 22 63 0"},
        TypeCase{"DoublePrecision", "DOUBLE PRECISION", "A 4 in 22 0 0"},
        TypeCase{"Real", "REAL", "A 21 in 22 0 0"},
        TypeCase{"PlsInteger", "PLS_INTEGER", "A 3 in 4 0 0"},
        TypeCase{"BinaryInteger", "BINARY_INTEGER", "A 3 in 4 0 0"},
        TypeCase{"Natural", "NATURAL", "A 3 in 4 0 0"},
        TypeCase{"Naturaln", "NATURALN", "A 3 in 4 0 0"},
        TypeCase{"Positive", "POSITIVE", "A 3 in 4 0 0"},
        TypeCase{"Positiven", "POSITIVEN", "A 3 in 4 0 0"},
        TypeCase{"Signtype", "SIGNTYPE", "A 3 in 4 0 0"},
        TypeCase{"SimpleInteger", "SIMPLE_INTEGER", "A 3 in 4 0 0"},
        TypeCase{"BinaryFloat", "BINARY_FLOAT", "A 100 in 4 0 0"},
        TypeCase{"BinaryDouble", "BINARY_DOUBLE", "A 101 in 8 0 0"},
        TypeCase{"Date", "DATE", "A 12 in 7 0 0"},
        TypeCase{"Timestamp", "TIMESTAMP", "A 187 in 0 6 0"},
        TypeCase{"TimestampPrecision", "TIMESTAMP(3)", "A 187 in 0 3 0"},
        TypeCase{"TimestampTimeZone", "TIMESTAMP(9) WITH TIME ZONE", "A 188 in 0 9 0"},
        TypeCase{"TimestampLocal", "TIMESTAMP WITH LOCAL TIME ZONE", "A 232 in 0 6 0"},
        TypeCase{"IntervalYear", "INTERVAL YEAR(2) TO MONTH", "A 189 in 0 0 0"},
        TypeCase{"IntervalDay", "INTERVAL DAY TO SECOND(3)", "A 190 in 0 0 0"},
        TypeCase{"Boolean", "BOOLEAN", "A 252 in 0 0 0"},
        TypeCase{"Clob", "CLOB", "A 112 in 0 0 0"}, TypeCase{"Nclob", "NCLOB", "A 112 in 0 0 0"},
        TypeCase{"Blob", "BLOB", "A 113 in 0 0 0"}, TypeCase{"Bfile", "BFILE", "A 114 in 0 0 0"},
        TypeCase{"Rowid", "ROWID", "A 104 in 0 0 0"},
        TypeCase{"Urowid", "UROWID", "A 104 in 0 0 0"},
        TypeCase{"SysRefcursor", "SYS_REFCURSOR", "A 102 in 0 0 0"},
        TypeCase{"CharacterSet", "VARCHAR2 CHARACTER SET ANY_CS", "A 1 in 0 0 0"},
        TypeCase{"ColumnType", "shops.label%TYPE", "A 1 in 40 0 0"},
        TypeCase{"ColumnTypeWithSchema", "app.shops.shop_no%TYPE", "A 2 in 22 6 0"},
        TypeCase{"ObjectRef", "REF point_t", "A 110 POINT_T in 0 0 0"}),
    caseName<TypeCase>);

// ---- composite types -------------------------------------------------------

struct CompositeCase {
  // Says which rule the case holds to, since the source may exercise several at once. It becomes
  // part of the test's name, so the limits on characters and uniqueness apply here too.
  std::string name;
  // Read under the file name test.sql, which shows in the one expected outline that holds a
  // message. Moving text within such a source moves the line and column that its outline expects.
  std::string source;   // schema objects and the package PKG with procedure P
  // Each level below an argument is indented by two more spaces, and an entry without a name
  // leaves its place empty, which gives one extra space before the code. A subprogram that cannot
  // be described has its message after its heading, as FUNCTION H does.
  std::string outline;  // the whole outline of PKG
};

// Takes a complete source and a complete outline from each case, whereas SourceTypeTest wraps a
// single parameter. A case can therefore define several units and several subprograms.
class SourceCompositeTest : public ::testing::TestWithParam<CompositeCase> {};

// The schema objects and the package are parsed as one source, so the case also shows that names
// in the package find the types, tables and other packages written around it.
TEST_P(SourceCompositeTest, DescribesTheStructureBelowTheArgument) {
  EXPECT_EQ(outlineOf(GetParam().source), GetParam().outline) << GetParam().source;
}

// Entries below an argument take the argument's direction: with "a OUT point_t" both X and Y are
// out. A collection of the schema is shown as 108 with its type's name and an ELEMENT below, while
// one of a package is 251 with a nameless element. A REF CURSOR has nothing below it, even with a
// RETURN type. A chain is followed to its end: c_limit%TYPE goes to price_t, to base.money_t, to
// NUMBER(12,2), so C is "2 in 22 12 2".
INSTANTIATE_TEST_SUITE_P(
    Named, SourceCompositeTest,
    ::testing::Values(
        CompositeCase{"ObjectType",
                      "CREATE TYPE point_t AS OBJECT (x NUMBER(5), y NUMBER(5),\n"
                      "  MEMBER FUNCTION norm RETURN NUMBER);\n/\n"
                      "CREATE PACKAGE pkg AS PROCEDURE p (a OUT point_t); END;\n/\n",
                      "PROCEDURE P\n"
                      "  A 108 POINT_T(108) out 0 0 0\n"
                      "    X 2 out 22 5 0\n"
                      "    Y 2 out 22 5 0\n"},
        CompositeCase{"SubtypeOfAnObjectTypeHasTheAttributesOfBothSupertypeFirst",
                      "CREATE TYPE shape_t AS OBJECT (label VARCHAR2(10)) NOT FINAL;\n/\n"
                      "CREATE TYPE circle_t UNDER shape_t (radius NUMBER);\n/\n"
                      "CREATE PACKAGE pkg AS PROCEDURE p (a circle_t); END;\n",
                      "PROCEDURE P\n"
                      "  A 108 CIRCLE_T(108) in 0 0 0\n"
                      "    LABEL 1 in 10 0 0\n"
                      "    RADIUS 2 in 22 0 0\n"},
        CompositeCase{"SchemaTableAndVarray",
                      "CREATE TYPE names_t AS TABLE OF VARCHAR2(30);\n/\n"
                      "CREATE OR REPLACE TYPE codes_t IS VARYING ARRAY(4) OF CHAR(2);\n/\n"
                      "CREATE PACKAGE pkg AS PROCEDURE p (a names_t, b IN OUT codes_t); END;\n",
                      "PROCEDURE P\n"
                      "  A 108 NAMES_T(122 248) in 0 0 0\n"
                      "    ELEMENT 1 in 30 0 0\n"
                      "  B 108 CODES_T(122 247) in/out 0 0 0\n"
                      "    ELEMENT 96 in/out 2 0 0\n"},
        CompositeCase{
            "PackageRecordIndexByTableVarrayAndRefCursor",
            "CREATE PACKAGE pkg AS\n"
            "  TYPE pair_t IS RECORD (k VARCHAR2(8) NOT NULL := 'x', v NUMBER DEFAULT 0);\n"
            "  TYPE map_t IS TABLE OF pair_t INDEX BY VARCHAR2(8);\n"
            "  TYPE list_t IS TABLE OF DATE;\n"
            "  TYPE few_t IS VARRAY(3) OF BOOLEAN;\n"
            "  TYPE rows_t IS REF CURSOR RETURN pair_t;\n"
            "  PROCEDURE p (a map_t, b list_t, c few_t, d OUT rows_t);\n"
            "END pkg;\n",
            "PROCEDURE P\n"
            "  A 251 in 0 0 0\n"
            "     250 in 0 0 0\n"
            "      K 1 in 8 0 0\n"
            "      V 2 in 22 0 0\n"
            "  B 251 in 0 0 0\n"
            "     12 in 7 0 0\n"
            "  C 251 in 0 0 0\n"
            "     252 in 0 0 0\n"
            "  D 102 out 0 0 0\n"},
        CompositeCase{
            "RowTypesOfATableAndOfCursors",
            "CREATE GLOBAL TEMPORARY TABLE app.stock (\n"
            "  sku VARCHAR2(20) PRIMARY KEY, qty NUMBER(9) DEFAULT 0 NOT NULL,\n"
            "  total AS (qty * 2), CONSTRAINT stock_ck CHECK (qty >= 0)\n"
            ") ON COMMIT PRESERVE ROWS;\n"
            "CREATE PACKAGE pkg AS\n"
            "  CURSOR c_all IS SELECT * FROM stock;\n"
            "  CURSOR c_some IS SELECT s.qty AS amount, sku FROM app.stock s WHERE 1 = 1;\n"
            "  CURSOR c_typed RETURN stock%ROWTYPE IS SELECT * FROM stock;\n"
            "  CURSOR c_like_some RETURN c_some%ROWTYPE IS SELECT qty, sku FROM stock;\n"
            "  PROCEDURE p (a stock%ROWTYPE, b c_all%ROWTYPE, c c_some%ROWTYPE,\n"
            "               d pkg.c_typed%ROWTYPE, e c_like_some%ROWTYPE);\n"
            "END;\n",
            "PROCEDURE P\n"
            "  A 250 in 0 0 0\n"
            "    SKU 1 in 20 0 0\n"
            "    QTY 2 in 22 9 0\n"
            "  B 250 in 0 0 0\n"
            "    SKU 1 in 20 0 0\n"
            "    QTY 2 in 22 9 0\n"
            "  C 250 in 0 0 0\n"
            "    AMOUNT 2 in 22 9 0\n"
            "    SKU 1 in 20 0 0\n"
            "  D 250 in 0 0 0\n"
            "    SKU 1 in 20 0 0\n"
            "    QTY 2 in 22 9 0\n"
            "  E 250 in 0 0 0\n"
            "    AMOUNT 2 in 22 9 0\n"
            "    SKU 1 in 20 0 0\n"},
        CompositeCase{"SubtypesTypeOfVariablesAndTypesOfOtherPackages",
                      "CREATE PACKAGE app.base AS\n"
                      "  SUBTYPE money_t IS NUMBER(12,2) NOT NULL RANGE 0 .. 1e9;\n"
                      "  TYPE ids_t IS TABLE OF PLS_INTEGER INDEX BY PLS_INTEGER;\n"
                      "  g_rate money_t := 1;\n"
                      "  g_code VARCHAR2(17);\n"
                      "END base;\n/\n"
                      "CREATE PACKAGE pkg AS\n"
                      "  SUBTYPE price_t IS base.money_t;\n"
                      "  c_limit CONSTANT price_t := 100;\n"
                      "  PROCEDURE p (a price_t, b base.g_rate%TYPE, c c_limit%TYPE,\n"
                      "               d app.base.ids_t, e app.base.g_code%TYPE);\n"
                      "END;\n",
                      "PROCEDURE P\n"
                      "  A 2 in 22 12 2\n"
                      "  B 2 in 22 12 2\n"
                      "  C 2 in 22 12 2\n"
                      "  D 251 in 0 0 0\n"
                      "     3 in 4 0 0\n"
                      "  E 1 in 17 0 0\n"},
        CompositeCase{"QuotedNamesKeepTheirCaseAndUnquotedOnesAreUpperCased",
                      "create type \"Geo Point\" as object (\"lat\" number, Lon number);\n/\n"
                      "create package \"MixedPkg\" as\n"
                      "  procedure \"doIt\" (\"inValue\" \"Geo Point\", other in Varchar2);\n"
                      "end \"MixedPkg\";\n"
                      "create package pkg as procedure p (a \"Geo Point\"); end;\n",
                      "PROCEDURE P\n"
                      "  A 108 Geo Point(108) in 0 0 0\n"
                      "    lat 2 in 22 0 0\n"
                      "    LON 2 in 22 0 0\n"},
        CompositeCase{"SchemaOfTheScriptToolsSubstitutionVariable",
                      "CREATE TYPE &&owner..point_t AS OBJECT (x NUMBER);\n/\n"
                      "CREATE PACKAGE &owner..pkg AS PROCEDURE p (a &&owner..point_t); END;\n",
                      "PROCEDURE P\n"
                      "  A 108 POINT_T(108) in 0 0 0\n"
                      "    X 2 in 22 0 0\n"},
        CompositeCase{"FunctionsReturnValueComesFirstWithoutNameAsOut",
                      "CREATE PACKAGE pkg AS\n"
                      "  FUNCTION f (a IN NUMBER) RETURN VARCHAR2 DETERMINISTIC;\n"
                      "  FUNCTION g RETURN DATE RESULT_CACHE RELIES_ON (dual) PARALLEL_ENABLE;\n"
                      "  FUNCTION h RETURN BOOLEAN ACCESSIBLE BY (PACKAGE other);\n"
                      "END;\n",
                      "FUNCTION F\n"
                      "   1 out 0 0 0\n"
                      "  A 2 in 22 0 0\n"
                      "FUNCTION G\n"
                      "   12 out 7 0 0\n"
                      "FUNCTION H: test.sql:4:29: H is ACCESSIBLE BY (PACKAGE other): only those "
                      "units may call it, and the wrapper's anonymous block is none of them\n"}),
    caseName<CompositeCase>);

// ---- a script as a team keeps it -------------------------------------------

// Everything that real scripts hold around and inside a package specification:
// the tool's commands, comments everywhere, a body in the same
// file with nested blocks, strings that hold ";" and "/", q-quoting,
// conditional compilation, any letter case.
constexpr std::string_view kRealScript =
    R"(REM ***************************************************************
REM  billing.sql -- installs the billing package. Don't run it twice!
REM ***************************************************************
SET ECHO OFF
SET DEFINE OFF
SPOOL billing.log
PROMPT Installing billing; this takes a moment ...
WHENEVER SQLERROR EXIT SQL.SQLCODE
@@grants.sql

-- the table the package reads
create table invoices (
  invoice_no  number(12) not null,  -- from the sequence
  memo        varchar2(500 char) default 'n/a; see "notes"',
  issued_at   timestamp(3) with local time zone
) tablespace users;

ALTER TABLE invoices ADD CONSTRAINT invoices_pk PRIMARY KEY (invoice_no);

CREATE OR REPLACE EDITIONABLE PACKAGE app.Billing
  AUTHID CURRENT_USER
IS
  PRAGMA SERIALLY_REUSABLE;
  /* The version, for support: 'not a string; really' */
  c_version CONSTANT VARCHAR2(10) := '2.1/b';
  e_locked  EXCEPTION;
  PRAGMA EXCEPTION_INIT (e_locked, -54);
  g_memo    invoices.memo%TYPE;

  TYPE line_t IS RECORD (
    sku    VARCHAR2(20),
    amount NUMBER(10,2) := ROUND(0.5 * (1 + 2), 1)
  );
  TYPE lines_t IS TABLE OF line_t INDEX BY PLS_INTEGER;

  CURSOR c_recent (p_days IN PLS_INTEGER DEFAULT 7) IS
    SELECT invoice_no, memo FROM invoices WHERE issued_at > SYSTIMESTAMP - p_days;

  $IF $$debug_build $THEN
  PROCEDURE trace (p_text IN VARCHAR2);
  $ELSE
  PROCEDURE trace (p_text IN VARCHAR2, p_level IN PLS_INTEGER := 1);
  $END

  -- Overloads: by number and by memo.
  PROCEDURE void_invoice (p_invoice_no IN invoices.invoice_no%TYPE);
  procedure Void_Invoice (
    p_memo    in     g_memo%type := q'{can't say; /maybe/}',  -- a q-quoted default
    p_lines   in out nocopy lines_t,
    p_when    in     date default to_date('2024-01-01', 'YYYY-MM-DD')
  );
  FUNCTION total (p_lines IN lines_t) RETURN NUMBER DETERMINISTIC;
END Billing;
/
show errors

CREATE OR REPLACE PACKAGE BODY app.billing IS
  PROCEDURE trace (p_text IN VARCHAR2, p_level IN PLS_INTEGER := 1) IS
  BEGIN
    IF p_level > 0 THEN
      dbms_output.put_line('trace: ' || p_text || '; end;');
    END IF;
  END trace;

  PROCEDURE void_invoice (p_invoice_no IN invoices.invoice_no%TYPE) IS
    l_count PLS_INTEGER;
    PROCEDURE log_it IS BEGIN trace('voided'); END;
  BEGIN
    FOR r IN (SELECT * FROM invoices WHERE invoice_no = p_invoice_no) LOOP
      CASE WHEN r.memo IS NULL THEN l_count := 0; ELSE l_count := 1; END CASE;
      l_count := CASE l_count WHEN 0 THEN 1 ELSE 2 END;
    END LOOP;
    BEGIN
      DELETE FROM invoices WHERE invoice_no = p_invoice_no;
    EXCEPTION
      WHEN e_locked THEN NULL;
    END;
    log_it;
  END void_invoice;

  PROCEDURE void_invoice (p_memo IN VARCHAR2 := NULL, p_lines IN OUT NOCOPY lines_t,
                          p_when IN DATE DEFAULT SYSDATE) IS
  BEGIN
    NULL;
  END;

  FUNCTION total (p_lines IN lines_t) RETURN NUMBER IS
    l_sum NUMBER := 0;
  BEGIN
    FOR i IN 1 .. p_lines.COUNT LOOP
      l_sum := l_sum + p_lines(i).amount;
    END LOOP;
    RETURN l_sum;
  END total;
BEGIN
  g_memo := q'[initialised; /]';
END billing;
/
SHOW ERRORS PACKAGE BODY billing

CREATE OR REPLACE TRIGGER invoices_bi BEFORE INSERT ON invoices FOR EACH ROW
BEGIN
  IF :new.memo IS NULL THEN :new.memo := 'none'; END IF;
END;
/
GRANT EXECUTE ON billing TO shop;
exit
)";

// What the script above comes to. DEBUG_BUILD is not set, so TRACE is the version of the $ELSE
// branch, with P_LEVEL. P_MEMO goes from g_memo%type to invoices.memo%TYPE to varchar2(500 char),
// hence size 500. Both overloads of VOID_INVOICE are listed in the order written. The body, the
// trigger and the tool's commands add nothing. A change to a declaration in the script needs its
// counterpart here.
constexpr std::string_view kRealScriptOutline = R"(PROCEDURE TRACE
  P_TEXT 1 in 0 0 0
  P_LEVEL 3 in 4 0 0
PROCEDURE VOID_INVOICE
  P_INVOICE_NO 2 in 22 12 0
PROCEDURE VOID_INVOICE
  P_MEMO 1 in 500 0 0
  P_LINES 251 in/out 0 0 0
     250 in/out 0 0 0
      SKU 1 in/out 20 0 0
      AMOUNT 2 in/out 22 10 2
  P_WHEN 12 in 7 0 0
FUNCTION TOTAL
   2 out 22 0 0
  P_LINES 251 in 0 0 0
     250 in 0 0 0
      SKU 1 in 20 0 0
      AMOUNT 2 in 22 10 2
)";

// Puts a carriage return before each line feed, so "a\nb", three bytes, becomes "a\r\nb", four. It
// does not look for one that is already there: text that has CR LF would end up with two carriage
// returns, so pass it text with bare line feeds.
std::string withCrLf(std::string_view text) {
  std::string crlf;
  for (char c : text) {
    if (c == '\n') {
      crlf += '\r';
    }
    crlf += c;
  }
  return crlf;
}

// The name is given here because the package is not PKG. It is written app.Billing without quotes,
// so it is known as BILLING, and the schema in front is not part of the name to look up.
TEST(SourceScriptTest, RealScriptGivesEveryDeclaredSubprogram) {
  EXPECT_EQ(outlineOf(kRealScript, u"BILLING"), kRealScriptOutline);
}

// Runs the same script in two more encodings of the same text against the same outline, so a
// reader that took a carriage return for part of a word, or did not see "/" followed by one as a
// line of its own, would fail here.
TEST(SourceScriptTest, LineEndsAndByteOrderMarkChangeNothing) {
  // Kept in a variable because the second check puts the byte order mark in front of this very
  // text, which tests the mark and the CR LF line ends together.
  const std::string crlf = withCrLf(kRealScript);
  EXPECT_EQ(outlineOf(crlf, u"BILLING"), kRealScriptOutline);
  // The three bytes are the UTF-8 byte order mark. If they were taken as part of the first word,
  // REM would not be known as a remark. The package's name is in lower case here to show that the
  // lookup does not depend on letter case.
  EXPECT_EQ(outlineOf("\xEF\xBB\xBF" + crlf, u"billing"), kRealScriptOutline);
}

// Each unit before a package is there to be mistaken for its beginning or to swallow it. In the
// first, END IF closes the IF, the next END the procedure and the last one the body; a reader that
// counted END IF as the end of a block would stop too early and read the rest as something else.
TEST(SourceScriptTest, UnitsEndedBySemicolonsAloneAreFoundToo) {
  // No "/" lines: a body, a standalone function and a trigger end at the ";"
  // after the END of their outermost block.
  constexpr std::string_view kScript =
      "CREATE PACKAGE BODY pkg AS PROCEDURE p IS BEGIN IF 1 = 1 THEN NULL; END IF; END; END;\n"
      "CREATE FUNCTION f RETURN NUMBER IS x NUMBER; BEGIN LOOP EXIT; END LOOP; RETURN 1; END;\n"
      "CREATE FUNCTION ext (x VARCHAR2) RETURN NUMBER AS LANGUAGE C NAME \"ext\" LIBRARY lib;\n"
      "CREATE TRIGGER t AFTER LOGON ON DATABASE DECLARE n NUMBER; BEGIN NULL; END;\n"
      "DECLARE x NUMBER; BEGIN BEGIN NULL; END; END;\n"
      "BEGIN NULL; END;\n"
      "CREATE PACKAGE pkg AS PROCEDURE p; END;\n"
      "CREATE TYPE forward_t;\n"
      "CREATE AND COMPILE JAVA SOURCE NAMED \"Hello\" AS public class Hello { int x; }\n/\n"
      "CREATE TYPE BODY shape_t AS MEMBER FUNCTION area RETURN NUMBER IS BEGIN RETURN 0; END;"
      " END;\n"
      "CREATE PACKAGE other AS FUNCTION g RETURN NUMBER; END;\n"
      "CREATE TABLE copy (a, b) AS SELECT x, y FROM t;\n";

  // All units go in as one file, since the point is where one stops and the next starts. A mistake
  // in any of them would carry over into the units that are checked below.
  auto database = SourceDatabase::parse(kScript);

  // The name pkg occurs twice, first on a package body and later on the specification. The outline
  // has to come from the specification, which is reached only if the function, the trigger and the
  // two anonymous blocks before it ended where they should.
  EXPECT_EQ(outline(*database, u"PKG"), "PROCEDURE P\n");
  // The column list (a, b) gives names without types, as CREATE TABLE ... AS SELECT allows, so
  // there is no column to describe. The table itself is still recorded, under its upper-cased
  // name.
  EXPECT_TRUE(database->tree().tables.at(u"COPY").columns.empty());
  // OTHER stands after the Java source and the type body. The Java text holds semicolons and
  // braces of its own and is closed by the "/" line, and the type body needs two ENDs, one for its
  // function and one for itself.
  EXPECT_EQ(outline(*database, u"OTHER"), "FUNCTION G\n   2 out 22 0 0\n");
}

// ---- conditional compilation ---------------------------------------------

struct ConditionCase {
  // States the rule in words, as the conditions in one case often have different results. It has
  // to be unique across this list, as it names the test.
  std::string name;
  // The value is the text as given on the command line, and its form decides its kind: true and
  // FALSE are Booleans, 2 is a number, 'prod' and eu are both text. The name is either that of an
  // inquiry, as in trace_level, or PACKAGE.CONSTANT, as in ext_config.c_self_test, and letter case
  // does not matter.
  std::vector<std::pair<std::string, std::string>> flags;  // --flag NAME=VALUE
  // Read as test.sql, the name that the warnings begin with. A case that uses withOptions has the
  // package of constants in front of its own text, which shifts the line numbers.
  std::string source;
  // The subprograms are listed in source order. Each condition guards a procedure with a telling
  // name, so the names in the outline are the list of branches that were taken.
  std::string outline;                // of package PKG
  // Compared as a whole and in order. An empty list therefore means that the reader must not warn,
  // not that warnings are ignored.
  std::vector<std::string> warnings;  // the reader's
};

// Each case brings its own flags, so settings are built anew for each parse and no flag carries
// over from one case to the next.
class ConditionTest : public ::testing::TestWithParam<ConditionCase> {};

// Turns the case's pairs into the settings that parse takes. Both ConditionTest and
// RefusedConditionTest use it.
SourceSettings settingsWith(const std::vector<std::pair<std::string, std::string>>& flags) {
  SourceSettings settings;
  for (const auto& [name, value] : flags) {
    // EXPECT and not ASSERT, because an ASSERT needs a function that returns nothing. A flag that
    // is refused is reported by its name, the others are still set, and the test then goes on with
    // incomplete settings.
    EXPECT_TRUE(settings.flags.set(name, value)) << name;
  }
  return settings;
}

// A branch that is not taken has to vanish and one that is taken has to be read like any other
// text; the outline shows both at once.
TEST_P(ConditionTest, TakesTheBranchThatTheDatabaseTakes) {
  // The file name matters here, as each expected warning starts with test.sql and its line and
  // column.
  const auto database =
      SourceDatabase::parse(GetParam().source, "test.sql", settingsWith(GetParam().flags));

  // Checked before the warnings so that, with a failure in both, the wrongly taken branch is shown
  // first. Neither check stops the test.
  EXPECT_EQ(outline(*database, u"PKG"), GetParam().outline);
  EXPECT_EQ(database->warnings(), GetParam().warnings);
}

// The package of constants that the conditions of the cases may name.
constexpr std::string_view kBuildOptions = R"(
create or replace package Build_Options authid definer as
  c_debug      CONSTANT BOOLEAN := false;
  c_level      constant pls_integer := 2;   -- 1 quiet, 2 normal, 3 chatty
  c_chatty     CONSTANT BOOLEAN := c_level >= 3 OR build_options.c_debug;
  c_label      CONSTANT VARCHAR2(10) := 'two';
  c_started    CONSTANT BOOLEAN := SYSDATE > DATE '2020-01-01';
  g_counter    PLS_INTEGER := 0;
END build_options;
/
)";

std::string withOptions(std::string_view package) {
  return std::string(kBuildOptions) + std::string(package);
}

// An unset inquiry is NULL and follows three-valued logic: NULL OR TRUE is TRUE, NULL AND FALSE is
// FALSE, so its NOT is TRUE, but $$x = $$x stays NULL and its branch is not taken. A constant may
// depend on others: c_chatty is 2 >= 3 OR false, so CALM is read. What cannot be evaluated takes
// its branch with a warning, unless the known part settles the result. In the case cut short,
// "caf", the odd byte and the space make 5 characters, and 195 of the x fill up 200.
INSTANTIATE_TEST_SUITE_P(
    Conditions, ConditionTest,
    ::testing::Values(
        ConditionCase{"InquiryThatIsNotSetIsNullSoItsBranchIsNotTaken",
                      {},
                      "CREATE PACKAGE pkg AS\n"
                      "  $IF $$Debug $THEN PROCEDURE dump_state; $END\n"
                      "  $if not $$debug $then procedure not_debug; $end\n"
                      "  $IF $$debug IS NULL $THEN\n    PROCEDURE plain;\n  $END\n"
                      "  PROCEDURE always;\nEND;\n",
                      "PROCEDURE PLAIN\nPROCEDURE ALWAYS\n",
                      {}},
        ConditionCase{"FlagSetsTheInquiryInAnyLetterCase",
                      {{"DEBUG", "true"}},
                      "CREATE PACKAGE pkg AS\n"
                      "  $IF $$debug $THEN PROCEDURE dump_state; $END\n"
                      "  $IF NOT $$Debug $THEN PROCEDURE not_debug; $END\n"
                      "  PROCEDURE always;\nEND;\n",
                      "PROCEDURE DUMP_STATE\nPROCEDURE ALWAYS\n",
                      {}},
        ConditionCase{
            "ElsifAndElseByAnIntegerFlag",
            {{"trace_level", "2"}},
            "CREATE PACKAGE pkg AS\n"
            "  $IF $$trace_level > 2 $THEN PROCEDURE chatty;\n"
            "  $ELSIF $$trace_level = 2 $THEN PROCEDURE normal;\n"
            "  $ELSIF $$trace_level >= 0 $THEN PROCEDURE never_reached;\n"
            "  $ELSE PROCEDURE quiet;\n  $END\n"
            "  $IF $$trace_level <> 2 OR $$trace_level != 2 $THEN PROCEDURE other; $END\n"
            "  $IF $$unset_level < 2 $THEN PROCEDURE lower; $ELSE PROCEDURE by_else; $END\n"
            "END;\n",
            "PROCEDURE NORMAL\nPROCEDURE BY_ELSE\n",
            {}},
        ConditionCase{"NullFollowsThreeValuedLogic",
                      {},
                      "CREATE PACKAGE pkg AS\n"
                      "  $IF $$x OR TRUE $THEN PROCEDURE or_true; $END\n"
                      "  $IF $$x AND TRUE $THEN PROCEDURE and_true; $END\n"
                      "  $IF NOT ($$x AND FALSE) $THEN PROCEDURE not_and_false; $END\n"
                      "  $IF $$x = $$x $THEN PROCEDURE null_equals_null; $END\n"
                      "  $IF $$x IS NOT NULL $THEN PROCEDURE not_null; $ELSE PROCEDURE is_null; "
                      "$END\n"
                      "  $IF NULL $THEN PROCEDURE literal_null; $END\n"
                      "  $IF (((TRUE))) AND -1 < 0 $THEN PROCEDURE parentheses; $END\n"
                      "END;\n",
                      "PROCEDURE OR_TRUE\nPROCEDURE NOT_AND_FALSE\nPROCEDURE IS_NULL\n"
                      "PROCEDURE PARENTHESES\n",
                      {}},
        ConditionCase{"TextFlagComparedWithALiteral",
                      {{"env", "'prod'"}, {"region", "eu"}},
                      "CREATE PACKAGE pkg AS\n"
                      "  $IF $$env = 'prod' AND $$region = 'eu' $THEN PROCEDURE prod_eu; $END\n"
                      "  $IF $$env = 'test' $THEN PROCEDURE test_only; $END\n"
                      "END;\n",
                      "PROCEDURE PROD_EU\n",
                      {}},
        ConditionCase{
            "ConstantsOfAPackageOfTheInputs",
            {},
            withOptions("CREATE PACKAGE pkg AS\n"
                        "  $IF build_options.c_debug $THEN PROCEDURE debug_only; $END\n"
                        "  $IF Build_Options.C_Level = 2 $THEN PROCEDURE level_two; $END\n"
                        "  $IF app.build_options.c_chatty $THEN PROCEDURE chatty;\n"
                        "  $ELSE PROCEDURE calm; $END\n"
                        "END;\n"),
            "PROCEDURE LEVEL_TWO\nPROCEDURE CALM\n",
            {}},
        ConditionCase{"PackageOfConstantsReadLaterIsReadFirst",
                      {},
                      "CREATE PACKAGE pkg AS\n"
                      "  $IF build_options.c_level = 2 $THEN PROCEDURE level_two; $END\n"
                      "END;\n/\n" +
                          std::string(kBuildOptions),
                      "PROCEDURE LEVEL_TWO\n",
                      {}},
        ConditionCase{"FlagDecidesAConstantThatNoInputHolds",
                      {{"ext_config.c_self_test", "FALSE"}, {"Flags.On", "true"}},
                      "CREATE PACKAGE pkg AS\n"
                      "  $IF ext_config.c_self_test $THEN PROCEDURE self_test; $END\n"
                      "  $IF \"Flags\".on $THEN PROCEDURE always; $END\nEND;\n",
                      "PROCEDURE ALWAYS\n",
                      {}},
        ConditionCase{
            "WhatCannotBeEvaluatedTakesItsBranchWithAWarning",
            {},
            withOptions(
                "CREATE PACKAGE pkg AS\n"
                "  $IF dbms_db_version.ver_le_12 $THEN\n    PROCEDURE old_only;\n"
                "  $ELSIF dbms_db_version.ver_le_19 $THEN\n    PROCEDURE middle_only;\n"
                "  $ELSE\n    PROCEDURE newest;\n  $END\n"
                "  $IF FALSE $THEN PROCEDURE no; $ELSIF build_options.c_started $THEN "
                "PROCEDURE started; $END\n"
                "  $IF build_options.g_counter = 0 OR build_options.c_nothing $THEN PROCEDURE "
                "counter; $END\n"
                "  $IF c_level > 1 $THEN PROCEDURE bare_name; $END\n"
                "  $IF \"ext\".\"Flags\".on $THEN PROCEDURE quoted; $END\n"
                "END;\n"),
            "PROCEDURE OLD_ONLY\nPROCEDURE STARTED\nPROCEDURE COUNTER\nPROCEDURE BARE_NAME\n"
            "PROCEDURE QUOTED\n",
            {"test.sql:12:3: $IF dbms_db_version.ver_le_12: the condition cannot be evaluated, "
             "since no input holds package DBMS_DB_VERSION; its branch is taken (--flag "
             "DBMS_DB_VERSION.VER_LE_12=VALUE decides it)",
             "test.sql:19:33: $ELSIF build_options.c_started: the condition cannot be evaluated, "
             "since BUILD_OPTIONS.C_STARTED is no BOOLEAN or PLS_INTEGER constant whose value is "
             "known here; its branch is taken (--flag BUILD_OPTIONS.C_STARTED=VALUE decides it)",
             "test.sql:20:3: $IF build_options.g_counter = 0 OR build_options.c_nothing: the "
             "condition cannot be evaluated, since BUILD_OPTIONS.G_COUNTER is no BOOLEAN or "
             "PLS_INTEGER constant whose value is known here; its branch is taken (--flag "
             "BUILD_OPTIONS.G_COUNTER=VALUE decides it)",
             "test.sql:21:3: $IF c_level > 1: the condition cannot be evaluated, since C_LEVEL is "
             "neither an inquiry directive ($$NAME) nor a constant of a package "
             "(PACKAGE.CONSTANT); its branch is taken",
             "test.sql:22:3: $IF \"ext\".\"Flags\".on: the condition cannot be evaluated, since "
             "no input holds package Flags; its branch is taken (--flag Flags.ON=VALUE decides "
             "it)"}},
        ConditionCase{
            "WhatIsKnownDecidesDespiteTheUnknown",
            {},
            "CREATE PACKAGE pkg AS\n"
            "  $IF $$self_test AND ext_config.c_self_test $THEN PROCEDURE self_test; $END\n"
            "  $IF ext_config.c_on OR TRUE $THEN PROCEDURE surely; $END\n"
            "  $IF ext_config.c_level IS NULL AND FALSE $THEN PROCEDURE never; $END\n"
            "END;\n",
            "PROCEDURE SURELY\n",
            {}},
        ConditionCase{"NestedConditionsAndBranchesThatAreNotTakenAreNotEvaluated",
                      {{"outer", "TRUE"}},
                      "CREATE PACKAGE pkg AS\n"
                      "  $IF $$outer $THEN\n"
                      "    $IF $$inner $THEN PROCEDURE inner; $ELSE PROCEDURE outer_only; $END\n"
                      "    PROCEDURE after_inner;\n"
                      "  $ELSIF unknown_pkg.c_x $THEN PROCEDURE not_evaluated;\n"
                      "  $ELSE $IF other_pkg.c_y $THEN PROCEDURE nor_this; $END\n"
                      "  $END\n"
                      "  $IF FALSE $THEN $ERROR 'not in a branch that is taken' $END $END\n"
                      "END;\n",
                      "PROCEDURE OUTER_ONLY\nPROCEDURE AFTER_INNER\n",
                      {}},
        ConditionCase{"ConditionThatHoldsBytesOfNoUtf8IsShownCutShort",
                      {},
                      "CREATE PACKAGE pkg AS\n  $IF caf\xE9 " + std::string(300, 'x') +
                          " $THEN PROCEDURE p; $END\nEND;\n",
                      "PROCEDURE P\n",
                      {"test.sql:2:3: $IF caf\\xE9 " + std::string(195, 'x') +
                       " ...: the condition cannot be evaluated, since it is no static expression "
                       "that the reader knows (at '" +
                       std::string(40, 'x') + "'); its branch is taken"}},
        ConditionCase{"ConditionsOutsideWhatIsReadAreNotWarnedOf",
                      {},
                      "CREATE PACKAGE BODY pkg AS\n"
                      "  $IF unknown_pkg.c_x $THEN PROCEDURE p IS BEGIN NULL; END; $END\n"
                      "  $IF TRUE $THEN $ERROR 'the body is not read' $END $END\n"
                      "END;\n/\n"
                      "CREATE PACKAGE pkg AS PROCEDURE p; END;\n",
                      "PROCEDURE P\n",
                      {}}),
    caseName<ConditionCase>);

// Like ConditionCase, but for sources in which the whole unit is refused, so there is a message
// where the other has an outline and warnings.
struct RefusedConditionCase {
  // Also the name of the test, so it follows the same limits as in the other lists.
  std::string name;
  // Some refusals need a flag of the wrong kind: with level set to 3, "$IF $$level" is a number
  // where a Boolean is needed. Left empty, the same condition would be NULL and merely not taken.
  std::vector<std::pair<std::string, std::string>> flags;
  // Holds one package with one mistake, or with a second one that follows from the first and must
  // not be reported.
  std::string source;
  // The complete text with its place, which is the start of the directive at fault and not of the
  // value inside it: "$IF FALSE $THEN PROCEDURE a; " fills columns 3 to 31, so the $ELSIF after it
  // is reported at column 32.
  std::string message;
};

// What reading said: a line for each unit refused, then each warning with
// "warning: " before it.
std::vector<std::string> readingMessagesOf(const SourceDatabase& database) {
  // A copy, since the warnings are appended to it while the database is const. All errors come
  // before all warnings, whatever their places in the source, and the expectations of the tests
  // rely on that order.
  std::vector<std::string> lines = database.tree().unitErrors;
  for (const std::string& warning : database.warnings()) {
    // The mark keeps the two kinds apart in one list: a test that expects an error fails when the
    // same text comes as a warning.
    lines.push_back("warning: " + warning);
  }
  return lines;
}

// Gives one string for each name, such as "T2 a.sql:3:13", so that a test can compare names,
// places and order with a single matcher and have them printed readably when they differ.
std::vector<std::string> definedNamesOf(const SourceDatabase& database) {
  std::vector<std::string> names;
  for (const DefinedName& name : database.definedNames()) {
    // Names are held as UTF-16 and are converted here; the place is text already, with file, line
    // and column.
    names.push_back(utf8(name.name) + " " + name.place);
  }
  return names;
}

// Shares settingsWith with ConditionTest, but expects the unit to fail, so no outline is asked
// for.
class RefusedConditionTest : public ::testing::TestWithParam<RefusedConditionCase> {};

// A condition that the database would refuse is an error, in contrast to one that merely cannot be
// evaluated here, which is a warning and takes its branch.
TEST_P(RefusedConditionTest, IsAnErrorWithItsPlace) {
  const auto database =
      SourceDatabase::parse(GetParam().source, "test.sql", settingsWith(GetParam().flags));

  // ElementsAre with one matcher demands exactly one error. In the case
  // ErrorComesBeforeWhatFollowsFromIt the branch also holds a PROCEDURE without a name, and a
  // second message about it would fail here.
  EXPECT_THAT(database->tree().unitErrors, ::testing::ElementsAre(GetParam().message));
}

// An $ERROR that is one string is shown without its quotes, as in "give $$version", where the text
// inside the string is not replaced. One that is an expression is shown as it was written, with
// the doubled quote in it''s and the inquiry's name rather than its value.
INSTANTIATE_TEST_SUITE_P(
    Conditions, RefusedConditionTest,
    ::testing::Values(
        RefusedConditionCase{"ErrorDirectiveInABranchThatIsTaken",
                             {{"version", "1"}},
                             "CREATE PACKAGE pkg AS\n"
                             "  $IF $$version < 2 $THEN\n"
                             "    $ERROR 'needs version 2 or later; it''s ' || $$version $END\n"
                             "  $END\n"
                             "  PROCEDURE p;\nEND;\n",
                             "test.sql:3:5: $ERROR in a branch that is taken: 'needs version 2 or "
                             "later; it''s ' || $$version"},
        RefusedConditionCase{"ErrorDirectiveOfOneString",
                             {},
                             "CREATE PACKAGE pkg AS\n  $IF $$version IS NULL $THEN "
                             "$error 'give $$version' $end $end\n  PROCEDURE p;\nEND;\n",
                             "test.sql:2:31: $ERROR in a branch that is taken: give $$version"},
        RefusedConditionCase{"ConditionThatIsNoBoolean",
                             {{"level", "3"}},
                             "CREATE PACKAGE pkg AS\n  $IF $$level $THEN PROCEDURE p; $END\nEND;\n",
                             "test.sql:2:3: $IF $$level: the database refuses this condition: it "
                             "is the number 3, not a Boolean"},
        RefusedConditionCase{"ComparisonOfABooleanWithANumber",
                             {{"debug", "TRUE"}},
                             "CREATE PACKAGE pkg AS\n  $IF FALSE $THEN PROCEDURE a; $ELSIF $$debug "
                             "= 1 $THEN PROCEDURE p; $END\nEND;\n",
                             "test.sql:2:32: $ELSIF $$debug = 1: the database refuses this "
                             "condition: cannot compare a Boolean with the number 1"},
        RefusedConditionCase{"AndOfText",
                             {{"env", "prod"}},
                             "CREATE PACKAGE pkg AS\n  $IF $$env AND TRUE $THEN PROCEDURE p; "
                             "$END\nEND;\n",
                             "test.sql:2:3: $IF $$env AND TRUE: the database refuses this "
                             "condition: AND takes Boolean values, not the text 'prod'"},
        RefusedConditionCase{"ErrorComesBeforeWhatFollowsFromIt",
                             {},
                             "CREATE PACKAGE pkg AS\n  $IF TRUE $THEN $ERROR 'unsupported' $END "
                             "PROCEDURE $END\nEND;\n",
                             "test.sql:2:18: $ERROR in a branch that is taken: unsupported"}),
    caseName<RefusedConditionCase>);

// ---- described objects ------------------------------------------------------

TEST(SourceDatabaseTest, NamedTypesAreDescribedOnceAndTablesNotAtAll) {
  // A_T is reached in two ways, by name for the argument ONE and through the column's type
  // t.c%TYPE for TWO. Both have to lead to the same description.
  auto database = SourceDatabase::parse(
      "CREATE TYPE a_t AS OBJECT (x NUMBER);\n/\n"
      "CREATE TABLE t (c a_t);\n"
      "CREATE PACKAGE pkg AS PROCEDURE p (one a_t, two t.c%TYPE); END;\n");

  // Lower case on purpose: the type was created as a_t without quotes and is known as A_T, and the
  // lookup has to find it from either spelling.
  std::u16string name = u"a_t";
  auto type = database->describe(name);
  EXPECT_EQ(type->type(), 6);
  // The same 108 that the outlines show for an object type, as in "A 108 POINT_T(108)"; here it is
  // read from the described type itself and not from an argument that uses it.
  EXPECT_EQ(toInt32(readAttribute(*type, u"TypeCode")), 108);

  // Both arguments refer to one description of A_T.
  name = u"PKG";
  // Goes down from the package to its list of subprograms; the first entry of that list is P,
  // whose list of arguments is taken next. A missing step fails at this point instead of in the
  // comparison further down.
  auto subprograms = toMetadataObject(readAttribute(*database->describe(name), u"Subprograms"));
  auto arguments = toMetadataObject(
      readAttribute(*toMetadataObject(subprograms->attribute(0)->value()), u"Arguments"));
  // Follows an argument to the type that it refers to and gives that object's identity. Comparing
  // identities and not contents is the point: two equal copies of A_T would look alike in an
  // outline but fail here.
  auto refOf = [&](std::int32_t position) {
    auto entry = toMetadataObject(arguments->attribute(position)->value());
    return toMetadataObject(readAttribute(*entry, u"RefTDO"))->identity();
  };
  // P is a procedure, so there is no return value in front and positions 0 and 1 are ONE and TWO.
  // For a function, position 0 would be the return value.
  EXPECT_EQ(refOf(0), refOf(1));

  // T was read, and its column served to resolve TWO, yet asking for it fails in the same way as
  // for NOTHING, which no source defines. Tables take part in resolving types without being
  // objects that can be described.
  name = u"T";
  EXPECT_THROW(database->describe(name), Failure);
  name = u"NOTHING";
  EXPECT_THROW(database->describe(name), Failure);
}

// ---- sources that cannot be read ---------------------------------------------

struct BadSourceCase {
  // Names the mistake, not the message, so the wording of a message can change without the test's
  // name changing.
  std::string name;
  // Stands alone in second.sql, so its lines and columns count from its own beginning. It may
  // clash with the table TAKEN, which first.sql defines.
  std::string source;
  // The whole message, place included. The column is where the reader found what it did not
  // expect, which is often just after the mistake: with a missing semicolon it is the start of the
  // next declaration.
  std::string message;
};

// Each case is one unit, or a few, that yields exactly one message when read after a well-formed
// file.
class BadSourceTest : public ::testing::TestWithParam<BadSourceCase> {};

// The first file makes a name known before the case is read. It also checks that a mistake is
// placed in the file that holds it, and that the well-formed file brings no message.
TEST_P(BadSourceTest, IsRefusedWithItsPlace) {
  const auto database = SourceDatabase::parse(
      {{"first.sql", "CREATE TABLE taken (c NUMBER);\n"}, {"second.sql", GetParam().source}});

  // Looks at errors and warnings together, so a case also fails when the reader adds a warning to
  // the error, or reports the rest of a broken unit as further mistakes.
  EXPECT_THAT(readingMessagesOf(*database), ::testing::ElementsAre(GetParam().message));
}

// Columns count characters. In AfterCharactersOfSeveralBytes the word object is the 82nd character
// but the 87th byte: the two characters of two bytes add one byte each, the one of four bytes adds
// three, and the byte that is no UTF-8 counts as one character. A byte that cannot be shown
// appears in a message as \xDF or \x00. NulByteInAParameter gives its length, 47, since a string
// made from the literal alone would end at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Units, BadSourceTest,
    ::testing::Values(
        BadSourceCase{"FunctionWithoutReturn",
                      "CREATE PACKAGE p AS\n  FUNCTION f (a NUMBER);\nEND;",
                      "second.sql:2:24: expected RETURN after the parameters of function F, "
                      "found ';'"},
        BadSourceCase{"MissingSemicolon",
                      "CREATE PACKAGE p AS\n  PROCEDURE a\n  PROCEDURE b;\nEND;",
                      "second.sql:3:3: expected ';' at the end of the declaration of A, found "
                      "'PROCEDURE'"},
        BadSourceCase{"PackageThatNeverEnds", "CREATE PACKAGE p AS\n  PROCEDURE a;\n/\n",
                      "second.sql:3:1: expected a declaration or END of package P, found a line "
                      "\"/\" that ends the unit"},
        BadSourceCase{"ParameterListCutShort", "create package p as procedure a (x number, y date",
                      "second.sql:1:50: expected ',' or ')' after parameter Y, found end of input"},
        BadSourceCase{"UnknownKindOfType", "CREATE PACKAGE p AS TYPE t IS OBJECT (a NUMBER); END;",
                      "second.sql:1:31: expected RECORD, TABLE, VARRAY or REF CURSOR after TYPE T "
                      "IS, found 'OBJECT'"},
        BadSourceCase{"UnterminatedString",
                      "CREATE PACKAGE p AS PROCEDURE a (x VARCHAR2 := 'open); END;",
                      "second.sql:1:48: expected ',' or ')' after a default value, found a string "
                      "or quoted name that is never closed"},
        BadSourceCase{"PackageWithoutIs", "CREATE PACKAGE p; CREATE PACKAGE q AS END;",
                      "second.sql:1:17: expected IS or AS after the name of package P, found ';'"},
        // The byte order mark is no column of the first line.
        BadSourceCase{"AfterAByteOrderMark",
                      "\xEF\xBB\xBF"
                      "CREATE PACKAGE p; CREATE PACKAGE q AS END;",
                      "second.sql:1:17: expected IS or AS after the name of package P, found ';'"},
        // Columns count characters: two of two and four bytes in a string, one in a
        // comment, a byte of no UTF-8 and a tab, one each.
        BadSourceCase{"AfterCharactersOfSeveralBytes",
                      "create package p as /* caf\xC3\xA9, stra\xDF"
                      "e */ c constant varchar2(9) := '\xC3\xA9\xF0\x9F\x98\x80';\ttype t is "
                      "object (a number); end;",
                      "second.sql:1:82: expected RECORD, TABLE, VARRAY or REF CURSOR after TYPE T "
                      "IS, found 'object'"},
        BadSourceCase{"TypeOfUnknownKind", "CREATE TYPE t AS OPAQUE VARYING (*) USING LIBRARY x;",
                      "second.sql:1:18: expected OBJECT, TABLE or VARRAY after AS in the type T, "
                      "found 'OPAQUE'"},
        BadSourceCase{"TableColumnWithoutType", "CREATE TABLE t (a NUMBER, );",
                      "second.sql:1:27: expected a column name, found ')'"},
        BadSourceCase{"NameInAnotherEncoding",
                      "CREATE PACKAGE p AS PROCEDURE stra\xDF"
                      "e; END;",
                      "second.sql:1:31: expected a name in UTF-8 (this one holds bytes that are "
                      "not), found 'stra\\xDFe'"},
        BadSourceCase{"NulByteInAParameter",
                      std::string("CREATE PACKAGE p AS PROCEDURE a (x\0 NUMBER); END;", 47),
                      "second.sql:1:35: expected a type, found '\\x00'"},
        BadSourceCase{"TwiceInOnePackage",
                      "CREATE PACKAGE p AS\n  SUBTYPE s IS NUMBER;\n  s DATE;\nEND;",
                      "second.sql:3:3: S is already declared in package P at second.sql:2:11"},
        BadSourceCase{"NameThatAnotherFileDefines",
                      "\n  CREATE OR REPLACE TYPE Taken AS OBJECT (x DATE);",
                      "second.sql:2:26: TAKEN is already defined at first.sql:1:14 as a table, "
                      "and a type cannot replace it"},
        // Nothing of a subprogram's declaration is passed over.
        BadSourceCase{"ParenthesisMissingBeforeTheParameters",
                      "CREATE PACKAGE p AS\n  PROCEDURE q p_a IN NUMBER);\nEND;",
                      "second.sql:2:15: expected '(' and its parameters, or ';', after procedure "
                      "Q, found 'p_a'"},
        BadSourceCase{"ProcedureWithAReturnType",
                      "CREATE PACKAGE p AS\n  PROCEDURE p (x IN NUMBER) RETURN NUMBER;\nEND;",
                      "second.sql:2:29: expected ';' at the end of the declaration of procedure P "
                      "(RETURN makes a function: write FUNCTION), found 'RETURN'"},
        BadSourceCase{"ClauseMisspelt",
                      "create package p as\n  function f return number determinstic;\nend;",
                      "second.sql:2:28: expected ';' at the end of the declaration of F, found "
                      "'determinstic'"},
        BadSourceCase{"ClauseOfAFunctionOnAProcedure",
                      "CREATE PACKAGE p AS PROCEDURE q (a NUMBER) DETERMINISTIC; END;",
                      "second.sql:1:44: expected ';' at the end of the declaration of Q, found "
                      "'DETERMINISTIC'"},
        BadSourceCase{"WordsAfterACollectionType",
                      "CREATE PACKAGE p AS\n  TYPE t IS TABLE OF NUMBER INDEXBY PLS_INTEGER;\nEND;",
                      "second.sql:2:29: expected ';' at the end of the declaration of type T, "
                      "found 'INDEXBY'"},
        BadSourceCase{"CreateOfANameThatIsTaken", "create table TAKEN (d DATE);",
                      "second.sql:1:14: TAKEN is already defined at first.sql:1:14; CREATE "
                      "refuses a name that is taken (CREATE OR REPLACE replaces it)"}),
    caseName<BadSourceCase>);

// A long line of characters of several bytes costs no count from its start
// for each token.
TEST(BadSourceTest, AColumnFarAlongALongLineCountsCharacters) {
  // The text up to and including the opening quote is 47 characters long; the expected column is
  // built on that number.
  std::string line = "CREATE PACKAGE p AS c CONSTANT VARCHAR2(9) := '";
  // Adds two characters in six bytes each time, so the line gains 200,000 characters and 600,000
  // bytes. Counting each token's column from the start of the line would have to pass over all of
  // them again for each token after the string.
  for (int i = 0; i < 100000; ++i) {
    line += "\xC3\xA9\xF0\x9F\x98\x80";
  }
  // From the closing quote to the word OBJECT it is 14 characters: 47 + 200000 + 14 = 200061, the
  // expected column. Counted in bytes it would be 600061.
  line += "'; TYPE t IS OBJECT (a NUMBER); END;";
  const auto database = SourceDatabase::parse(line, "long.sql");

  EXPECT_THAT(
      readingMessagesOf(*database),
      ::testing::ElementsAre(
          "long.sql:1:200061: expected RECORD, TABLE, VARRAY or REF CURSOR after TYPE T IS, "
          "found 'OBJECT'"));
}

// ---- declarations that are passed over ----------------------------------------------

TEST(PassedOverTest, EveryClauseOfASubprogramIsRead) {
  // Holds the clauses that may follow a function's return type or a procedure's parameters, in
  // several orders and letter cases. The cases of BadSourceTest show the other side: a misspelt
  // clause, or one that belongs to a function but stands on a procedure, is refused.
  const auto database = SourceDatabase::parse(
      "CREATE PACKAGE pkg AUTHID CURRENT_USER AS\n"
      "  FUNCTION a (x NUMBER) RETURN NUMBER DETERMINISTIC PARALLEL_ENABLE (PARTITION x BY ANY)\n"
      "    RESULT_CACHE RELIES_ON (orders, lines);\n"
      "  function b return number Result_Cache Deterministic;\n"
      "  FUNCTION c (v VARCHAR2) RETURN VARCHAR2 SQL_MACRO(SCALAR);\n"
      "  FUNCTION d (v NUMBER) RETURN NUMBER AGGREGATE USING app.sum_t;\n"
      "  PROCEDURE e (x IN NUMBER) DEFAULT COLLATION USING_NLS_COMP;\n"
      "END;",
      "test.sql");

  // An empty list is the real check: a clause that was not understood would be reported as a
  // missing ';'. The outline alone would not tell that anything was said.
  EXPECT_THAT(readingMessagesOf(*database), ::testing::IsEmpty());
  // The clauses leave no trace here: A and D look like functions without any. The return value
  // comes first, without a name, and then the parameters.
  EXPECT_EQ(outline(*database, u"PKG"),
            "FUNCTION A\n   2 out 22 0 0\n  X 2 in 22 0 0\nFUNCTION B\n   2 out 22 0 0\n"
            "FUNCTION C\n   1 out 0 0 0\n  V 1 in 0 0 0\nFUNCTION D\n   2 out 22 0 0\n"
            "  V 2 in 22 0 0\nPROCEDURE E\n  X 2 in 22 0 0\n");
}

struct PassedOverCase {
  std::string name;
  std::string declaration;  // in the package PKG, before its procedure OK
  // Holds the prefix "warning: " that readingMessagesOf adds, so the case also requires that it is
  // not an error.
  std::string warning;      // none when empty
};

// The counterpart of BadSourceTest: there a mistake costs the whole unit, here it costs one
// declaration.
class PassedOverTest : public ::testing::TestWithParam<PassedOverCase> {};

// A declaration that reads as none, or whose type no input defines, is
// never passed over in silence; the package's subprograms are still read.
TEST_P(PassedOverTest, IsAWarningNamingItAndWhere) {
  // The table ORDERS is there for the cases that refer to its column or its row. The procedure OK
  // follows the declaration, so the outline tells whether reading went on at the right place.
  const auto database =
      SourceDatabase::parse("CREATE TABLE orders (order_no NUMBER);\nCREATE PACKAGE pkg AS\n" +
                                GetParam().declaration + "\n  PROCEDURE ok;\nEND;",
                            "pkg.sql");

  // An empty text has to become an empty list. A list that held one empty string would expect a
  // message without words, and the case WellFormedDeclarations would fail.
  EXPECT_EQ(readingMessagesOf(*database), GetParam().warning.empty()
                                              ? std::vector<std::string>{}
                                              : std::vector<std::string>{GetParam().warning});
  // The declaration must not show up among the subprograms, not even the misspelt FUNCTON, and OK
  // must not be lost with it.
  EXPECT_EQ(outline(*database, u"PKG"), "PROCEDURE OK\n");
}

// A misspelt keyword reads as the name of a variable, and the word after it as its type. With
// FUNCTON, the RETURN that follows cannot belong to a variable, so it is no declaration at all;
// PROCEDRUE purge (p_days NUMBER) does read as a variable of an unknown type. A similar word that
// is known is offered: ORDER_NO for ORDER_ID, but nothing for ORDR_T. The last case has ';' and
// '/' inside a string, where they end nothing.
INSTANTIATE_TEST_SUITE_P(
    Declarations, PassedOverTest,
    ::testing::Values(
        PassedOverCase{"FunctionMisspelt", "  FUNCTON order_count RETURN NUMBER;",
                       "warning: pkg.sql:3:3: FUNCTON reads as no declaration ('RETURN' cannot "
                       "follow its type ORDER_COUNT); it is passed over (did you mean "
                       "FUNCTION?)"},
        // Read as a variable of type PURGE (p_days NUMBER), which no input defines.
        PassedOverCase{"ProcedureMisspeltWithItsParameters", "  PROCEDRUE purge (p_days NUMBER);",
                       "warning: pkg.sql:3:3: the variable PROCEDRUE of package PKG: PURGE is not "
                       "a type that any input defines; if the database supplies it, a stub "
                       "script can declare it: CREATE TYPE PURGE AS OBJECT (stub NUMBER); (a "
                       "collection: AS TABLE OF its element) (did you mean PROCEDURE?)"},
        PassedOverCase{"TypeOfAVariableThatNoInputDefines", "  g_last   ordr_t;",
                       "warning: pkg.sql:3:3: the variable G_LAST of package PKG: ORDR_T is not "
                       "a type that any input defines; if the database supplies it, a stub "
                       "script can declare it: CREATE TYPE ORDR_T AS OBJECT (stub NUMBER); (a "
                       "collection: AS TABLE OF its element)"},
        PassedOverCase{"ColumnOfAConstantThatTheTableLacks",
                       "  c_first CONSTANT orders.order_id%TYPE := 1;",
                       "warning: pkg.sql:3:3: the variable C_FIRST of package PKG: "
                       "ORDERS.ORDER_ID%TYPE: table ORDERS has no column ORDER_ID (did you mean "
                       "ORDER_NO?)"},
        PassedOverCase{"ExceptionWithMoreWords", "  e_gone EXCEPTION INIT;",
                       "warning: pkg.sql:3:3: E_GONE reads as no declaration ('INIT' cannot "
                       "follow its name); it is passed over"},
        PassedOverCase{"WellFormedDeclarations",
                       "  e_gone   EXCEPTION;\n  PRAGMA EXCEPTION_INIT (e_gone, -20001);\n"
                       "  g_count  PLS_INTEGER NOT NULL := 0;\n"
                       "  c_sep    CONSTANT VARCHAR2(3) DEFAULT ';/;';\n"
                       "  g_order  orders.order_no%TYPE;\n  g_row orders%ROWTYPE;",
                       ""}),
    caseName<PassedOverCase>);

// ---- reading on after a unit that cannot be parsed ---------------------------------

struct RecoveryCase {
  // Tells how the broken unit ends or where its semicolon stands, since that decides where the
  // reader picks up again.
  std::string name;
  std::string broken;  // a unit that cannot be parsed, as scripts end it
  // The only message expected. A broken unit that the reader left too early would give a second
  // one, about its own remaining text.
  std::string message;
};

// Google Test puts the prefix Units/ before the name of the suite with the cases, so the plain
// TEST of the same name further down is a suite of its own.
class RecoveryTest : public ::testing::TestWithParam<RecoveryCase> {};

// The unit after it is read, however the broken one ends; so is the one
// before.
TEST_P(RecoveryTest, ReadsTheUnitsAfterTheBrokenOne) {
  // The next unit begins after an indent and in mixed case, so finding it must not depend on a
  // CREATE in column 1 or in capitals. For a broken unit of one line it starts at 4:3, the place
  // that ParameterListCutShortByTheNextCreate expects.
  const std::string source =
      "create or replace package BEFORE as procedure a; end;\n/\n" + GetParam().broken +
      "\n  Create Package after_it AS\n    Procedure b;\n  End after_it;\n/\n";
  const auto database = SourceDatabase::parse(source, "s.sql");

  // Exactly one message, so neither the rest of the broken unit nor the two packages around it may
  // add any.
  EXPECT_THAT(readingMessagesOf(*database), ::testing::ElementsAre(GetParam().message));
  // Fails if the broken unit took the start of the next one with it. The package before it is
  // checked as well, since a failure later in the file must not undo what was read.
  EXPECT_EQ(outline(*database, u"AFTER_IT"), "PROCEDURE B\n");
  EXPECT_EQ(outline(*database, u"BEFORE"), "PROCEDURE A\n");
}

INSTANTIATE_TEST_SUITE_P(
    Units, RecoveryTest,
    ::testing::Values(
        RecoveryCase{"PackageEndedByItsSlashLine",
                     "CREATE PACKAGE broken AS\n  PROCEDURE x (a NUMBER\n  PROCEDURE y;\nEND;\n/",
                     "s.sql:5:3: expected ',' or ')' after parameter A, found 'PROCEDURE'"},
        RecoveryCase{"PackageEndedByEndAndSemicolonAlone",
                     "CREATE PACKAGE broken AS\n  PROCEDURE x;;\n  PROCEDURE y;\nEND broken;",
                     "s.sql:4:15: expected a declaration or END of package BROKEN, found ';'"},
        RecoveryCase{"PackageWhoseEndLacksItsSemicolon",
                     "CREATE PACKAGE broken AS\n  PROCEDURE x;\nEND broken",
                     "s.sql:6:3: expected ';' after END of package BROKEN, found 'Create'"},
        RecoveryCase{"PackageWithoutIsEndsAtItsSemicolon", "create package broken;",
                     "s.sql:3:22: expected IS or AS after the name of package BROKEN, found ';'"},
        RecoveryCase{"TypeOfAnUnknownKind",
                     "CREATE TYPE broken AS OPAQUE VARYING (*) USING LIBRARY x;\n/",
                     "s.sql:3:23: expected OBJECT, TABLE or VARRAY after AS in the type BROKEN, "
                     "found 'OPAQUE'"},
        RecoveryCase{"TableWhoseParenthesisIsNeverClosed",
                     "CREATE TABLE broken (a VARCHAR2(30, b DATE;",
                     "s.sql:3:43: expected ')' after the size of the type, found ';'"},
        RecoveryCase{"TwiceInOnePackage",
                     "CREATE PACKAGE broken AS\n  x NUMBER;\n  x DATE;\n  PROCEDURE p;\nEND;",
                     "s.sql:5:3: X is already declared in package BROKEN at s.sql:4:3"},
        RecoveryCase{"ParameterListCutShortByTheNextCreate",
                     "CREATE PACKAGE broken AS PROCEDURE x (",
                     "s.sql:4:3: expected a parameter name, found 'Create'"},
        // A ';' ends the declaration inside the parentheses of a size or a
        // clause; in a list's item only outside the item's own parentheses;
        // in a value it ends the value, and inside its parentheses nothing.
        RecoveryCase{"SemicolonEndsAMemberOfAnObject",
                     "create type broken as object (\n  a number,\n"
                     "  member function f return number; -- the body's habit\n);\n/",
                     "s.sql:5:34: expected ',' or ')', found ';'"},
        RecoveryCase{"SemicolonInAColumnCheckIsPassedOver",
                     "CREATE TABLE broken (a NUMBER Check (a > 0; b DATE);",
                     "s.sql:3:52: expected ',' or ')', found ';'"},
        RecoveryCase{"SemicolonInADefaultValueIsPassedOver",
                     "create package broken is\n  procedure x (a number default nvl(1; 2);\nend;",
                     "s.sql:4:42: expected ',' or ')' after parameter A, found ';'"},
        RecoveryCase{"SemicolonInTheSizeOfAVarray",
                     "CREATE PACKAGE broken AS\n  TYPE t IS VARRAY (10; PROCEDURE y;\nEND;",
                     "s.sql:4:23: expected ')', found ';'"},
        RecoveryCase{"SemicolonInAClauseOfAFunction",
                     "CREATE PACKAGE broken AS\n  FUNCTION f RETURN NUMBER Parallel_Enable "
                     "(PARTITION p BY ANY;\nEND;",
                     "s.sql:4:63: expected ')', found ';'"},
        RecoveryCase{
            "ConstantWhoseParenthesisIsNeverClosed",
            "CREATE PACKAGE broken AS\n  c CONSTANT BOOLEAN := (TRUE;\n  PROCEDURE y;\nEND;\n/",
            "s.sql:7:1: expected ';', found a line \"/\" that ends the unit"},
        RecoveryCase{"ViewWithoutItsQuery",
                     "create or replace view broken (a, b)\n  sharing = metadata "
                     "(x) bequeath definer;",
                     "s.sql:4:42: expected AS and the query of view BROKEN, found ';'"}),
    caseName<RecoveryCase>);

// Two files with one broken unit each, the first in one and the last in the other, so reading has
// to go on both within a file and from one file to the next.
TEST(RecoveryTest, EveryBrokenUnitIsReported) {
  // T2 is defined in a.sql after the broken T1 and used by the package in b.sql before the broken
  // table, so the name has to be found across the files although each of them has an error.
  const auto database = SourceDatabase::parse(
      {{"a.sql", "CREATE TYPE t1 AS OBJECT (x);\n/\nCREATE TYPE t2 AS OBJECT (y NUMBER);\n/\n"},
       {"b.sql",
        "CREATE PACKAGE p AS PROCEDURE q (x t2); END;\n/\nCREATE TABLE u (a NUMBER,, b DATE);\n"}});

  // The messages come in the order in which the files were given, each under its own file's name.
  // P causes none, as T2 was read.
  EXPECT_THAT(readingMessagesOf(*database),
              ::testing::ElementsAre("a.sql:1:28: expected a type, found ')'",
                                     "b.sql:3:26: expected a column name, found ','"));
  // The type T1 and the table U could not be parsed and are not among the names. The places are
  // those of the names themselves, not of the CREATE.
  EXPECT_THAT(definedNamesOf(*database), ::testing::ElementsAre("T2 a.sql:3:13", "P b.sql:1:16"));
}

// ---- what a broken unit takes with it ---------------------------------------------

// The types, tables and packages of a schema in which one unit cannot be parsed.
constexpr std::string_view kSchemaWithABrokenType = R"(
CREATE OR REPLACE TYPE order_t AS OBJECT (order_no NUMBER, placed DATE
/
CREATE OR REPLACE TYPE order_list_t AS TABLE OF order_t;
/
CREATE TABLE orders (order_no NUMBER, item order_t);
/
create or replace package billing as
  procedure bill (p_orders in order_list_t);
end billing;
/
create or replace package shipping as
  cursor c_orders is select * from app.orders;
  procedure ship (p_order_no in number);
end shipping;
/
CREATE OR REPLACE PACKAGE stock AS
  TYPE order_t IS RECORD (qty NUMBER);  -- its own, not the schema's
  PROCEDURE count_stock (p_order order_t, p_day billing.last_day%TYPE);
END stock;
/
CREATE OR REPLACE PACKAGE notes AS
  PROCEDURE note (p_text VARCHAR2);
END notes;
/
)";

// One unclosed parenthesis in ORDER_T reaches other units through the names they use: ORDER_LIST_T
// and from there BILLING, the table ORDERS and from there SHIPPING, and by way of BILLING also
// STOCK. NOTES uses none of them.
TEST(BrokenUnitTest, PackagesThatNeedItAreLeftOutAndTheOthersDescribed) {
  // The raw string starts with an empty line, so the broken type is at schema.sql:2:1. The places
  // in the reasons below count from there.
  const auto database = SourceDatabase::parse(kSchemaWithABrokenType, "schema.sql");

  // Just the cause is reported as an error. The packages that are lost because of it are no errors
  // in themselves; each has its reason, which has to be asked for.
  EXPECT_THAT(
      readingMessagesOf(*database),
      ::testing::ElementsAre("schema.sql:3:1: expected ',' or ')' in the attributes of type "
                             "ORDER_T, found a line \"/\" that "
                             "ends the unit"));
  // Gives the reason, or the word "described" when there is none, so that a package that is kept
  // and one that is left out can be checked in the same way.
  const auto why = [&](std::u16string name) {
    return database->leftOutBecause(name).value_or("described");
  };
  // The reason names the first link, ORDER_LIST_T, with the place where the package uses it, and
  // then the unit at the far end of the chain, which is the one to repair. The name is asked for
  // in lower case here.
  EXPECT_EQ(why(u"billing"),
            "it names ORDER_LIST_T (schema.sql:9:31), which needs the unit at schema.sql:2:1 that "
            "could not be parsed");
  // The link is the cursor, although no subprogram uses it: its query selects from app.orders,
  // whose column ITEM has the broken type. The place 13:10 is the cursor's name.
  EXPECT_EQ(why(u"SHIPPING"),
            "it names ORDERS (schema.sql:13:10), which needs the unit at schema.sql:2:1 that "
            "could not be parsed");
  // STOCK declares a record ORDER_T of its own, which hides the broken type of the schema, so that
  // parameter is no reason. What takes the package out is billing.last_day%TYPE, as BILLING is
  // itself left out.
  EXPECT_EQ(why(u"STOCK"),
            "it names BILLING (schema.sql:19:49), which needs the unit at "
            "schema.sql:2:1 that could not be parsed");
  EXPECT_EQ(why(u"NOTES"), "described");
  // Being independent is not enough if the text was lost, so the contents are checked too.
  EXPECT_EQ(outline(*database, u"NOTES"), "PROCEDURE NOTE\n  P_TEXT 1 in 0 0 0\n");
  std::u16string billing = u"BILLING";
  // Asking for a package that is left out fails instead of giving a description with gaps.
  EXPECT_THROW(database->describe(billing), Failure);
}

// Covers the direct case and one step from it: ORDERS cannot be parsed itself, and USERS names a
// type of ORDERS.
TEST(BrokenUnitTest, APackageWhoseOwnUnitIsBrokenIsLeftOutSayingSo) {
  const auto database = SourceDatabase::parse(
      "CREATE PACKAGE orders AS\n  PROCEDURE a (x NUMBER;\nEND;\n/\n"
      "CREATE PACKAGE users AS PROCEDURE b (x orders.t); END;\n",
      "o.sql");

  // There is no name to blame here, so the reason has the place of the unit alone, the start of
  // its CREATE.
  EXPECT_EQ(database->leftOutBecause(u"orders").value_or(""),
            "its unit at o.sql:1:1 could not be parsed");
  // The wording differs from that for a longer chain: "whose unit" says that ORDERS itself is
  // broken, where "which needs the unit" would say that something behind it is. The place 5:40 is
  // the word orders in the parameter.
  EXPECT_EQ(database->leftOutBecause(u"USERS").value_or(""),
            "it names ORDERS (o.sql:5:40), whose unit at o.sql:1:1 could not be parsed");
  // Listed still, so that a run over every package reports them.
  EXPECT_THAT(definedNamesOf(*database),
              ::testing::ElementsAre("ORDERS o.sql:1:1", "USERS o.sql:5:16"));
}

// Each file with what it defines in the order written, a package left out
// too; a file that defines nothing is there all the same.
TEST(SourceFilesTest, HoldWhatEachFileDefinesInItsOrder) {
  // The third name holds a colon, the character that separates a file from its line in a place. It
  // has to come back whole, and its objects must not be counted with those of desk.sql.
  const auto database =
      SourceDatabase::parse({{"desk.sql",
                              "CREATE TYPE point_t AS OBJECT (x NUMBER);\n/\n"
                              "create or replace package Desk as procedure Open_Desk; end;\n/\n"
                              "create table Orders (id number);\n"},
                             {"notes.sql", "-- nothing but a remark\n"},
                             {"desk.sql:old",
                              "CREATE PACKAGE broken AS PROCEDURE x (; END;\n/\n"
                              "CREATE VIEW open_orders AS SELECT id FROM orders;\n"}});

  // Each file is put into one line of text so that its name, its objects and their order are
  // compared together.
  std::vector<std::string> files;
  for (const DescribedFile& file : database->files()) {
    // The colon is added even if no name follows, so a file without definitions gives "notes.sql:"
    // and cannot be confused with one that is missing.
    std::string line = file.name + ":";
    for (const std::u16string& name : file.objectNames)
      line += " " + utf8(name);
    files.push_back(line);
  }
  // Tables and views are listed here along with types and packages, and so is BROKEN, whose unit
  // could not be parsed. Names are as the database holds them, upper-cased, not as written.
  EXPECT_THAT(files, ::testing::ElementsAre("desk.sql: POINT_T DESK ORDERS",
                                            "notes.sql:", "desk.sql:old: BROKEN OPEN_ORDERS"));
}

// ---- units that replace others ------------------------------------------------------

struct ReplacementCase {
  // Says what becomes of the earlier unit, which is what the outline then proves.
  std::string name;
  // Read as one.sql, before the second. Usually kNumbers, whose package P uses the type NUMBERS_T,
  // so a change to the type shows in the outline of P.
  std::string first;
  // Read as two.sql. It repeats, replaces or collides with something from the first file.
  std::string second;
  // Errors and warnings as readingMessagesOf gives them, in full. Empty when the second definition
  // is to be accepted without a word.
  std::vector<std::string> messages;
  // One field holds either result, because the test turns a failure to describe P into its text.
  std::string outline;  // of the package P, or why it cannot be described
};

// The two texts are given as separate files since the messages name both places, that of the later
// definition and that of the earlier one.
class ReplacementTest : public ::testing::TestWithParam<ReplacementCase> {};

// Checks what is said and what stands afterwards, since each can be wrong without the other: the
// right type might win without a warning, or the warning be given and the wrong type be used.
TEST_P(ReplacementTest, FollowsWhatTheDatabaseDoes) {
  const auto database =
      SourceDatabase::parse({{"one.sql", GetParam().first}, {"two.sql", GetParam().second}});

  EXPECT_EQ(readingMessagesOf(*database), GetParam().messages);
  // Declared outside the try block, so that it can be filled from either branch and compared once
  // at the end.
  std::string described;
  try {
    described = outline(*database, u"P");
  } catch (const Failure& failure) {
    // Takes the failure's own text, which for a package that is left out holds the reason. Just
    // Failure is caught here; any other exception fails the test.
    described = failure.detail();
  }
  EXPECT_EQ(described, GetParam().outline);
}

// NUMBERS_T is at 1:24, P at 3:27 and the use of the type in P at 3:47, and the messages of the
// cases hold these places, so the text cannot be moved without changing them.
const std::string kNumbers =
    "CREATE OR REPLACE TYPE numbers_t AS TABLE OF NUMBER;\n/\n"
    "CREATE OR REPLACE PACKAGE p AS PROCEDURE a (x numbers_t); END p;\n/\n";

// With OR REPLACE the later unit stands if it is of the same kind, and a warning is given unless
// both consist of the same tokens: comments, line breaks and letter case do not count as a
// difference. Without it, CREATE is refused and the first stands. A broken unit follows the same
// rule: with OR REPLACE it displaces the old type and takes P with it, without it the old type
// remains. A unit that is itself broken can be replaced without a warning.
INSTANTIATE_TEST_SUITE_P(
    Units, ReplacementTest,
    ::testing::Values(
        ReplacementCase{"SameTokensSayNothing",
                        kNumbers,
                        "-- the module's own copy\ncreate or replace type NUMBERS_T as\n"
                        "  table of number\n/\n",
                        {},
                        "PROCEDURE A\n  X 108 NUMBERS_T(122 248) in 0 0 0\n"
                        "    ELEMENT 2 in 22 0 0\n"},
        ReplacementCase{"ADifferentTextIsAWarningAndTheLaterOneStands",
                        kNumbers,
                        "CREATE OR REPLACE TYPE numbers_t AS VARRAY(10) OF VARCHAR2(20);\n",
                        {"warning: two.sql:1:24: the type NUMBERS_T replaces the one at "
                         "one.sql:1:24, whose text differs"},
                        "PROCEDURE A\n  X 108 NUMBERS_T(122 247) in 0 0 0\n"
                        "    ELEMENT 1 in 20 0 0\n"},
        ReplacementCase{"ReplacedPackage",
                        kNumbers,
                        "CREATE OR REPLACE PACKAGE p AS PROCEDURE b; END;\n",
                        {"warning: two.sql:1:27: the package P replaces the one at one.sql:3:27, "
                         "whose text differs"},
                        "PROCEDURE B\n"},
        ReplacementCase{"CreateWithoutOrReplaceIsRefusedAndTheFirstStands",
                        kNumbers,
                        "CREATE TYPE numbers_t AS TABLE OF DATE;\n",
                        {"two.sql:1:13: NUMBERS_T is already defined at one.sql:1:24; CREATE "
                         "refuses a name that is taken (CREATE OR REPLACE replaces it)"},
                        "PROCEDURE A\n  X 108 NUMBERS_T(122 248) in 0 0 0\n"
                        "    ELEMENT 2 in 22 0 0\n"},
        ReplacementCase{"ObjectOfAnotherKindIsNotReplaced",
                        kNumbers,
                        "CREATE OR REPLACE PACKAGE numbers_t AS END;\n",
                        {"two.sql:1:27: NUMBERS_T is already defined at one.sql:1:24 as a type, "
                         "and a package cannot replace it"},
                        "PROCEDURE A\n  X 108 NUMBERS_T(122 248) in 0 0 0\n"
                        "    ELEMENT 2 in 22 0 0\n"},
        ReplacementCase{"BrokenReplacementTakesThePlaceOfTheOld",
                        kNumbers,
                        "CREATE OR REPLACE TYPE numbers_t AS TABLE OF;\n",
                        {"two.sql:1:45: expected a type, found ';'"},
                        "the package P is left out: it names NUMBERS_T (one.sql:3:47), whose "
                        "unit at two.sql:1:1 could not be parsed"},
        ReplacementCase{"BrokenCreateLeavesTheOld",
                        kNumbers,
                        "CREATE TYPE numbers_t AS TABLE OF;\n",
                        {"two.sql:1:34: expected a type, found ';'"},
                        "PROCEDURE A\n  X 108 NUMBERS_T(122 248) in 0 0 0\n"
                        "    ELEMENT 2 in 22 0 0\n"},
        ReplacementCase{"LaterUnitTakesThePlaceOfABrokenOne",
                        "CREATE OR REPLACE PACKAGE p AS PROCEDURE a (; END;\n/\n",
                        "CREATE OR REPLACE PACKAGE p AS PROCEDURE c; END;\n/\n",
                        {"one.sql:1:45: expected a parameter name, found ';'"},
                        "PROCEDURE C\n"}),
    caseName<ReplacementCase>);

// ---- subprograms that cannot be described --------------------------------------

struct UnresolvedCase {
  // Names the kind of reference that leads nowhere; P fails because of it, while the package as a
  // whole is read.
  std::string name;
  // P has the one parameter that cannot be resolved and OK has none, so a result with OK and
  // without P shows that the loss is limited to the subprogram concerned.
  std::string source;   // the package PKG with procedures P and OK
  // Starts with the place of the type that fails, which may be far from P: for the field of a
  // record it is the place within the record, and the text then leads from the parameter down to
  // the field.
  std::string warning;  // the trapped failure of P
};

// Goes through the converter and its generated text, not through an outline, so it covers what a
// user of the program gets.
class UnresolvedTest : public ::testing::TestWithParam<UnresolvedCase> {};

// Differs from the units that cannot be parsed: these sources are well formed, and the trouble
// appears when P's types are looked up.
TEST_P(UnresolvedTest, LeavesTheSubprogramOutWithAPreciseWarning) {
  Converter converter;
  converter.Init(SourceDatabase::parse(GetParam().source, "pkg.sql"));

  // The result is complete after this call. It is read further down, after the converter has been
  // given a null database, so it has to stand on its own.
  const GenerationResult result = converter.GenCodeForVBScript(u"PKG");
  converter.Init(nullptr);
  // A reference into result, valid as long as result is; both last to the end of the test.
  const std::vector<LoadIssue>& issues = result.issues;

  // Leaving out one subprogram does not make the generation a failure. That is why the text and
  // the list of issues have to be looked at separately.
  EXPECT_TRUE(result.succeeded());
  EXPECT_THAT(utf8(result.text), HasSubstr("Public Sub OK("));
  // The parenthesis in the pattern makes the name exact: "Public Sub P" alone would also match a
  // longer name that starts with P.
  EXPECT_THAT(utf8(result.text), Not(HasSubstr("Public Sub P(")));
  // ASSERT, because the next line reads the first issue and must not be reached when the list is
  // empty.
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].why, GetParam().warning);
}

// What a stub script could supply comes with the text to write: CREATE TYPE for a missing type,
// CREATE TABLE for a missing table or cursor. A column that a known table lacks gets no such
// advice. A cycle of subtypes is shown as the path back to its start, A -> B -> A, and a record
// that holds itself is placed at the field that does so.
INSTANTIATE_TEST_SUITE_P(
    Names, UnresolvedTest,
    ::testing::Values(
        UnresolvedCase{
            "TypeThatNoInputDefines",
            "CREATE PACKAGE pkg AS\n  PROCEDURE p (a NUMBER, doc IN XMLTYPE);\n"
            "  PROCEDURE ok;\nEND;",
            "pkg.sql:2:33: parameter DOC of P: XMLTYPE is not a type that any input "
            "defines; if the database supplies it, a stub script can declare it: CREATE TYPE "
            "XMLTYPE AS OBJECT (stub NUMBER); (a collection: AS TABLE OF its element)"},
        UnresolvedCase{"ColumnThatTheTableLacks",
                       "CREATE TABLE t (a NUMBER);\nCREATE PACKAGE pkg AS\n"
                       "  PROCEDURE p (x t.b%TYPE);\n  PROCEDURE ok;\nEND;",
                       "pkg.sql:3:18: parameter X of P: T.B%TYPE: table T has no column B"},
        UnresolvedCase{
            "RowTypeOfNoTable",
            "CREATE PACKAGE pkg AS PROCEDURE p (x orders%ROWTYPE); PROCEDURE ok; END;",
            "pkg.sql:1:38: parameter X of P: ORDERS%ROWTYPE: no input holds a table or "
            "cursor ORDERS; if the database supplies it, a stub script can declare it: CREATE "
            "TABLE ORDERS (the columns that the sources name, with their types);"},
        UnresolvedCase{"TypeOfNoVariable",
                       "CREATE PACKAGE pkg AS PROCEDURE p (x g_x%TYPE); PROCEDURE ok; END;",
                       "pkg.sql:1:38: parameter X of P: G_X%TYPE: no input holds a table column or "
                       "package variable G_X"},
        UnresolvedCase{"FieldOfARecord",
                       "CREATE PACKAGE pkg AS\n  TYPE r IS RECORD (a NUMBER, b SDO_GEOMETRY);\n"
                       "  PROCEDURE p (x OUT r);\n  PROCEDURE ok;\nEND;",
                       "pkg.sql:2:33: parameter X of P: field B of R: SDO_GEOMETRY is not a type "
                       "that any input defines; if the database supplies it, a stub script can "
                       "declare it: CREATE TYPE SDO_GEOMETRY AS OBJECT (stub NUMBER); (a "
                       "collection: AS TABLE OF its element)"},
        UnresolvedCase{
            "CycleOfSubtypes",
            "CREATE PACKAGE pkg AS\n  SUBTYPE a IS b;\n  SUBTYPE b IS a;\n"
            "  PROCEDURE p (x a);\n  PROCEDURE ok;\nEND;",
            "pkg.sql:4:18: parameter X of P: the type refers back to itself: A -> B -> A"},
        UnresolvedCase{"RecordThatHoldsItself",
                       "CREATE PACKAGE pkg AS\n  TYPE r IS RECORD (n NUMBER, again r);\n"
                       "  PROCEDURE p (x r);\n  PROCEDURE ok;\nEND;",
                       "pkg.sql:2:37: parameter X of P: field AGAIN of R: R holds itself among its "
                       "own fields"},
        UnresolvedCase{"CursorWhoseQueryIsNotPlain",
                       "CREATE PACKAGE pkg AS\n  CURSOR c IS SELECT COUNT(*) FROM dual;\n"
                       "  PROCEDURE p (x c%ROWTYPE);\n  PROCEDURE ok;\nEND;",
                       "pkg.sql:2:10: parameter X of P: cursor C has no RETURN type, and its "
                       "fields cannot be told from its query; declare it with RETURN"},
        UnresolvedCase{
            "TypesThatNestEachOtherBeyondAnyMeasure",
            // Each type holds the one below twice: 2^40 entries.
            [] {
              std::string source = "CREATE PACKAGE pkg AS\n  TYPE r0 IS RECORD (v NUMBER);\n";
              // Counting a record and all that is below it, R0 has 2 entries and each next type
              // twice as many plus one: R15 has 98,303 and R16 already 196,607, beyond the limit
              // of 100000. The source itself stays at some forty lines, so its length gives no
              // hint of the size.
              for (int i = 1; i <= 40; ++i) {
                source += "  TYPE r" + std::to_string(i) + " IS RECORD (a r" +
                          std::to_string(i - 1) + ", b r" + std::to_string(i - 1) + ");\n";
              }
              return source + "  PROCEDURE p (x r40);\n  PROCEDURE ok;\nEND;";
            }(),
            "pkg.sql:43:18: parameter X of P: its description would hold more than 100000 "
            "argument entries"}),
    caseName<UnresolvedCase>);

// ---- hostile sources ----------------------------------------------------------

TEST(HostileSourceTest, DeepNestingIsReadWithoutRecursion) {
  // A million levels are far more than a thread's usual stack could hold if each took a nested
  // call. A reader that called itself for each parenthesis would crash here instead of failing a
  // check.
  const std::string parentheses(1'000'000, '(');
  const std::string closing(1'000'000, ')');
  std::string conditionals;
  // The condition is a bare name that cannot be evaluated, so each of the 100,000 branches is
  // taken. That way the procedure in the innermost one has to appear in the outline.
  for (int i = 0; i < 100'000; ++i) {
    conditionals += "$IF a $THEN ";
  }
  conditionals += "PROCEDURE b;";
  // As many $END as there were $IF. One too few would leave the last conditional open, and the END
  // of the package would then be inside it.
  for (int i = 0; i < 100'000; ++i) {
    conditionals += " $END";
  }
  // The parentheses form a default value, which is passed over, and the conditionals stand among
  // the declarations, so the two kinds of nesting go through different parts of the reading.
  const std::string source = "CREATE PACKAGE p AS PROCEDURE a (x NUMBER := " + parentheses + "1" +
                             closing + ");\n" + conditionals + "\nEND;";

  // Finding B shows that the reader came out of both nestings at the right place; the default
  // value itself leaves no trace in X.
  EXPECT_EQ(outlineOf(source, u"P"), "PROCEDURE A\n  X 2 in 22 0 0\nPROCEDURE B\n");
}

TEST(HostileSourceTest, TypesNestedDeeperThanTheLoaderReadsLeaveTheSubprogramOut) {
  // Here each type holds the one before it once, so the depth grows but the number of entries does
  // not explode as it does in UnresolvedTest. This keeps the limit on levels apart from the limit
  // on entries.
  std::string source = "CREATE PACKAGE p AS\n  TYPE r0 IS RECORD (v NUMBER);\n";
  for (int i = 1; i < 70; ++i) {
    source += "  TYPE r" + std::to_string(i) + " IS RECORD (a r" + std::to_string(i - 1) + ");\n";
  }
  source += "  PROCEDURE deep (x r69);\nEND;";

  // From R69 down to R7 there are 69 - 7 + 1 = 63 records, the deepest nesting allowed, so the
  // field A of R7, which would open the 64th, is where it stops. The middle of the message, a long
  // path of fields, is not compared.
  EXPECT_THAT(
      outlineOf(source, u"P"),
      AllOf(StartsWith("PROCEDURE DEEP: test.sql:9:24: parameter X of DEEP: field A of R69: "),
            HasSubstr("field A of R7: its types nest deeper than 63 levels\n")));
}

// The limit is inclusive: a file of exactly that many bytes is read, and one byte more is refused.
TEST(HostileSourceTest, FileBeyondTheLimitIsRefusedAsAreFilesWithoutEnd) {
  const fs::path file = fs::temp_directory_path() / "codewiz-source-limit.sql";
  // The text is 25 bytes with its line end. Binary mode keeps it so on Windows, where a text
  // stream would write two bytes for the line end. The stream is a temporary, so the file is
  // flushed and closed by the end of this statement, before it is loaded.
  std::ofstream(file, std::ios::binary) << "CREATE PACKAGE p AS END;\n";

  EXPECT_NO_THROW(SourceDatabase::load({file}, 25));
  // The same file with a limit one byte lower, so the two calls differ in nothing but the limit.
  EXPECT_THROW(SourceDatabase::load({file}, 24), SourceError);
  fs::remove(file);
#ifndef _WIN32
  try {
    // This device delivers zero bytes without end and has no size that could be checked
    // beforehand, so the limit has to hold while reading. Without that the call would not return.
    // 1 << 20 is the 1048576 of the message.
    SourceDatabase::load({"/dev/zero"}, 1 << 20);
    // Reached only if load returns, which would mean that the file was accepted; without this line
    // the test would pass in that case.
    ADD_FAILURE() << "read /dev/zero";
  } catch (const SourceError& error) {
    EXPECT_THAT(error.what(), StartsWith("/dev/zero: too large: more than the 1048576 bytes"));
  }
#endif
}

// What keeps a source from being read is said as for a describe file, in
// the words of a source file.
TEST(SourceFilesTest, ThatCannotBeReadSayWhy) {
  const fs::path folder = fs::temp_directory_path() / "codewiz-unreadable-sources";
  // Does not mind a folder that is there already, say from a run that was broken off.
  fs::create_directories(folder);
  const fs::path script = folder / "pkg.sql";
  // Written in binary and closed at once, as in the test of the limit: 25 bytes, one more than the
  // 24 that one of the cases allows.
  std::ofstream(script, std::ios::binary) << "CREATE PACKAGE p AS END;\n";
  struct Case {
    fs::path file;
    std::uintmax_t maxBytes;
    // What comes after the file's name. The name depends on the system's temporary directory and
    // is put in front when comparing.
    std::string expected;
  };
  // The limit matters in the last of these; the other two fail before there is any content to
  // count, and so have the usual one.
  std::vector<Case> cases = {
      {folder / "absent.sql", SourceDatabase::kMaxFileBytes,
       ": cannot read: No such file or directory"},
      {folder, SourceDatabase::kMaxFileBytes, ": cannot read: it is a directory, not a file"},
      {script, 24, ": too large: more than the 24 bytes that a source file may hold"},
  };
#ifndef _WIN32
  // Uses a file as if it were a folder. Kept to systems other than Windows, since the text is that
  // of the POSIX error for a path through something that is no directory.
  cases.push_back(
      {script / "x.sql", SourceDatabase::kMaxFileBytes, ": cannot read: Not a directory"});
#endif
  for (const Case& unreadable : cases) {
    try {
      SourceDatabase::load({unreadable.file}, unreadable.maxBytes);
      // Says which file was read although it should not have been, as the loop runs through
      // several. The remaining cases are still tried.
      ADD_FAILURE() << "read " << unreadable.file;
    } catch (const SourceError& error) {
      // Compares contents, not addresses, because the right side is a std::string. The file's name
      // comes first without quotes, as in the messages with a line and column.
      EXPECT_EQ(error.what(), unreadable.file.string() + unreadable.expected);
    }
  }
  // Takes the script along with the folder. The checks above do not stop the test, so this is
  // reached after failures too.
  fs::remove_all(folder);
}

// None of these is an error: a file may be empty, hold a byte order mark alone, or hold comments
// and commands of the tool. A package body counts as nothing either, since what it implements is
// declared in the specification.
TEST(HostileSourceTest, EmptyFilesAndFilesWithoutDefinitionsHoldNothing) {
  for (std::string_view source :
       {"", "\xEF\xBB\xBF", "-- nothing\n/* at all */\nPROMPT done\n/\n",
        "CREATE PACKAGE BODY p AS PROCEDURE a IS BEGIN NULL; END; END;\n/\n"}) {
    EXPECT_THAT(SourceDatabase::parse(source)->definedNames(), ::testing::IsEmpty()) << source;
  }
}

// ---- sources together with describe files -----------------------------------

TEST(CombinedDatabaseTest, DescribesEachNameFromTheInputThatDefinesIt) {
  // LOGS comes from a describe file and PKG from a source, so each of the two databases knows one
  // name that the other does not.
  auto files = DescribeFileDatabase::parse(
      describeFile({{"LOGS", packageObject({{"LOG_TEXT", 12, {{"MSG", 1, "in"}}}})}}), "logs.json");
  auto sources = SourceDatabase::parse("CREATE PACKAGE pkg AS PROCEDURE p; END;", "pkg.sql");
  // Each input is passed with the list of names it defines, and these lists decide which input is
  // asked. The names must therefore come from the same database that they are paired with.
  CombinedDatabase combined({{files, files->definedNames()}, {sources, sources->definedNames()}});

  // Asked for in lower case, so the lookup across the inputs follows the same rule for letter case
  // as a single source does.
  EXPECT_EQ(outline(combined, u"pkg"), "PROCEDURE P\n");
  EXPECT_EQ(outline(combined, u"LOGS"), "PROCEDURE LOG_TEXT\n  MSG 1 in 0 0 0\n");
  std::u16string missing = u"NONE";
  // A name in none of the lists gives the same kind of failure as an unknown name in a single
  // database, so callers need not know that there are several inputs.
  EXPECT_THROW(combined.describe(missing), Failure);
}

// Unlike a script that replaces an earlier unit with OR REPLACE, two inputs may not share a name
// at all, and neither of them wins.
TEST(CombinedDatabaseTest, NameDefinedByTwoInputsIsAnErrorNamingBothPlaces) {
  auto files =
      DescribeFileDatabase::parse("{\"objects\": {\n  \"PKG\": {\"type\": 16}}}", "a.json");
  auto sources = SourceDatabase::parse("\n\nCREATE PACKAGE pkg AS END;", "b.sql");

  try {
    // The clash is found while the object is constructed, before anything is described, so the
    // construction alone is the test. The later input in the list is the one that the message
    // starts with.
    CombinedDatabase({{files, files->definedNames()}, {sources, sources->definedNames()}});
    ADD_FAILURE() << "accepted";
  } catch (const DuplicateNameError& error) {
    // Compares the text and not the pointer, as both sides are C strings.
    EXPECT_STREQ(error.what(),
                 "b.sql:3:16: PKG is already defined at a.json:2:3; a name may be defined only "
                 "once in the inputs read together");
  }
}

// ---- the example ------------------------------------------------------------

const fs::path kExamples = CODEWIZ_EXAMPLES_DIR;

// Collects the text of each operation in a fixed order, so that two databases can be compared
// position by position. The pointer is taken by value, and the caller keeps its own.
std::vector<std::string> everyOperation(std::shared_ptr<Database> database) {
  Converter converter;
  converter.Init(std::move(database));
  std::vector<std::string> texts;
  for (GenerationOperation operation : kGenerationOperations) {
    for (std::u16string subprogram : {u"place_order", u"cancel_order", u"order_status"}) {
      // The subprogram is passed even to an operation that does not take one, which is then run a
      // single time.
      const GenerationResult result =
          runGeneration(converter, operation, u"ORDER_DESK", subprogram);
      // Not fatal, so one failing operation does not hide the others. Its text is added in any
      // case, which keeps the positions of the later ones in step.
      EXPECT_TRUE(result.succeeded()) << utf8(result.description);
      EXPECT_EQ(messageOf(result.notAPackage), "");
      // Headed by the operation's name, so that a difference in the output tells at once which
      // operation it belongs to.
      texts.push_back(std::string(operationName(operation)) + "\n" + utf8(result.text));
      // An operation for the whole package would give the same text for each of the three names.
      // With three names, an operation that takes one adds three texts and any other adds one.
      if (!takesProcedureName(operation)) {
        break;
      }
    }
  }
  // And the describe file that --target describe writes.
  const GenerationResult described = converter.DescribePackage(u"ORDER_DESK");
  EXPECT_EQ(messageOf(described.notAPackage), "");
  texts.push_back("DescribePackage\n" + utf8(described.text));
  // Done after the last operation; the texts are strings of their own and do not depend on the
  // converter or its database.
  converter.Init(nullptr);
  return texts;
}

// Ties the two readers together: whatever the source reader makes of the example has to be
// indistinguishable, in everything that is generated, from the description stored as a describe
// file. A change to one form of the example needs the same change in the other.
TEST(ExampleSourcesTest, GiveTheSameTextAsTheDescribeFileForEveryOperationAndTheSameFile) {
  // The types are in a file of their own, and the package refers to them, so this also goes
  // through names that are resolved across files.
  auto sources =
      SourceDatabase::load({kExamples / "order_desk_types.sql", kExamples / "order_desk.pks"});
  auto file = DescribeFileDatabase::load({kExamples / "order_desk.json"});

  // The sources are run first and the describe file second, each with a converter of its own, so
  // nothing can be left over from one to the other.
  const std::vector<std::string> fromSources = everyOperation(sources);
  const std::vector<std::string> fromFile = everyOperation(file);

  // Fatal, as the loop below uses one index for both lists and would read past the end of the
  // shorter one.
  ASSERT_EQ(fromSources.size(), fromFile.size());
  for (std::size_t i = 0; i < fromFile.size(); ++i) {
    EXPECT_EQ(fromSources[i], fromFile[i]);
  }
}

}  // namespace
}  // namespace codewiz::test
