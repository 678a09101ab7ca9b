/*
 * Generates an install script by repeating one fixed module text, with the module's number set
 * into its names, until the requested size is reached. module() returns the complete text of one
 * module, and makePelgraScript() puts the script tool's settings in front and appends modules
 * numbered from 1. Nothing is random, so the size alone decides the text. A module refers only to
 * its own table, type and package, which makes each one complete in itself and keeps the names of
 * different modules apart.
 */
#include "SyntheticScript.h"

namespace codewiz::bench {

namespace {

// One module; every name carries the module's number.
std::string module(std::size_t number) {
  // Written without leading zeros, so module 7 has items_7, point_7_t and module_7.
  // SourceReaderBenchmark describes MODULE_100 and relies on this pattern.
  const std::string n = std::to_string(number);
  // The text holds things that a reader could take for the end of a statement: a semicolon inside
  // the default 'new; unnamed', an apostrophe, semicolon and slash inside q'[...]', and END
  // closing a CASE, a loop or a nested block. The table ends at its semicolon, but types and
  // packages end at a line with only a slash, so the slash inside the quoted text must not come to
  // stand alone on a line. PROMPT and SHOW ERRORS end with their line, without a semicolon. Table
  // and type come before the package because its declarations use both.
  return "PROMPT Installing module " + n +
         " ...\n"
         "-- ------------------------------------------------------------------\n"
         "-- Module " +
         n +
         ": its table, its type and its package.\n"
         "-- ------------------------------------------------------------------\n"
         "CREATE TABLE items_" +
         n +
         " (\n"
         "  item_no     NUMBER(10)     CONSTRAINT items_" +
         n +
         "_pk PRIMARY KEY,\n"
         "  label       VARCHAR2(80 CHAR) DEFAULT 'new; unnamed' NOT NULL,\n"
         "  price       NUMBER(12,2)   CHECK (price >= 0),\n"
         "  created_at  TIMESTAMP(3) WITH LOCAL TIME ZONE DEFAULT SYSTIMESTAMP\n"
         ");\n\n"
         "CREATE OR REPLACE TYPE point_" +
         n +
         "_t AS OBJECT (\n"
         "  x NUMBER(9,3), y NUMBER(9,3),\n"
         "  MEMBER FUNCTION norm RETURN NUMBER\n"
         ") NOT FINAL;\n/\n"
         "CREATE OR REPLACE TYPE BODY point_" +
         n +
         "_t AS\n"
         "  MEMBER FUNCTION norm RETURN NUMBER IS\n"
         "  BEGIN\n"
         "    RETURN SQRT(x * x + y * y);  /* never negative */\n"
         "  END norm;\n"
         "END;\n/\n\n"
         "CREATE OR REPLACE PACKAGE module_" +
         n +
         " AUTHID DEFINER AS\n"
         "  c_version CONSTANT VARCHAR2(10) := '1." +
         n +
         "';\n"
         "  SUBTYPE amount_t IS NUMBER(12,2);\n"
         "  TYPE totals_t IS RECORD (net amount_t, tax amount_t := 0, currency CHAR(3));\n"
         "  TYPE labels_t IS TABLE OF items_" +
         n +
         ".label%TYPE INDEX BY PLS_INTEGER;\n"
         "  CURSOR c_items (p_from IN NUMBER) IS\n"
         "    SELECT item_no, label FROM items_" +
         n +
         " WHERE item_no >= p_from;\n"
         "  e_busy EXCEPTION;\n"
         "  PRAGMA EXCEPTION_INIT(e_busy, -54);\n\n"
         "  -- Adds an item and returns its number.\n"
         "  PROCEDURE add_item (p_label IN items_" +
         n +
         ".label%TYPE,\n"
         "                      p_price IN amount_t DEFAULT 0,\n"
         "                      p_item_no OUT items_" +
         n +
         ".item_no%TYPE);\n"
         "  PROCEDURE remove_item (p_item_no IN NUMBER);\n"
         "  PROCEDURE remove_item (p_label IN VARCHAR2, p_reason IN VARCHAR2 := q'[it's gone; "
         "/]');\n"
         "  PROCEDURE totals (p_from IN DATE, p_totals OUT totals_t);\n"
         "  PROCEDURE relabel (p_labels IN OUT NOCOPY labels_t);\n"
         "  PROCEDURE move (p_point IN OUT point_" +
         n +
         "_t, p_by IN BINARY_DOUBLE);\n"
         "  FUNCTION label_of (p_item_no IN NUMBER) RETURN VARCHAR2 DETERMINISTIC;\n"
         "  FUNCTION items_since (p_since IN TIMESTAMP) RETURN SYS_REFCURSOR;\n"
         "  FUNCTION price_of (p_item_no IN NUMBER) RETURN amount_t RESULT_CACHE;\n"
         "  FUNCTION notes (p_item_no IN NUMBER) RETURN CLOB;\n"
         "  PROCEDURE refresh;\n"
         "END module_" +
         n +
         ";\n/\nSHOW ERRORS\n\n"
         "CREATE OR REPLACE PACKAGE BODY module_" +
         n +
         " AS\n"
         "  PROCEDURE add_item (p_label IN items_" +
         n +
         ".label%TYPE,\n"
         "                      p_price IN amount_t DEFAULT 0,\n"
         "                      p_item_no OUT items_" +
         n +
         ".item_no%TYPE) IS\n"
         "  BEGIN\n"
         "    INSERT INTO items_" +
         n +
         " (label, price) VALUES (p_label, p_price)\n"
         "      RETURNING item_no INTO p_item_no;\n"
         "  END add_item;\n\n"
         "  PROCEDURE remove_item (p_item_no IN NUMBER) IS\n"
         "  BEGIN\n"
         "    DELETE FROM items_" +
         n +
         " WHERE item_no = p_item_no;\n"
         "  END;\n\n"
         "  PROCEDURE remove_item (p_label IN VARCHAR2, p_reason IN VARCHAR2 := q'[it's gone; /]') "
         "IS\n"
         "  BEGIN\n"
         "    FOR r IN (SELECT item_no FROM items_" +
         n +
         " WHERE label = p_label) LOOP\n"
         "      IF r.item_no > 0 THEN remove_item(r.item_no); END IF;\n"
         "    END LOOP;\n"
         "  END;\n\n"
         "  PROCEDURE totals (p_from IN DATE, p_totals OUT totals_t) IS\n"
         "  BEGIN\n"
         "    SELECT SUM(price), SUM(price) * 0.2, 'EUR' INTO p_totals FROM items_" +
         n +
         ";\n"
         "  EXCEPTION\n"
         "    WHEN NO_DATA_FOUND THEN NULL;\n"
         "  END totals;\n\n"
         "  PROCEDURE relabel (p_labels IN OUT NOCOPY labels_t) IS\n"
         "  BEGIN\n"
         "    FOR i IN 1 .. p_labels.COUNT LOOP\n"
         "      p_labels(i) := CASE WHEN p_labels(i) IS NULL THEN 'n/a' ELSE UPPER(p_labels(i)) "
         "END;\n"
         "    END LOOP;\n"
         "  END;\n\n"
         "  PROCEDURE move (p_point IN OUT point_" +
         n +
         "_t, p_by IN BINARY_DOUBLE) IS\n"
         "  BEGIN p_point.x := p_point.x + p_by; END;\n\n"
         "  FUNCTION label_of (p_item_no IN NUMBER) RETURN VARCHAR2 IS\n"
         "    l_label VARCHAR2(80);\n"
         "  BEGIN\n"
         "    SELECT label INTO l_label FROM items_" +
         n +
         " WHERE item_no = p_item_no;\n"
         "    RETURN l_label;\n"
         "  END;\n\n"
         "  FUNCTION items_since (p_since IN TIMESTAMP) RETURN SYS_REFCURSOR IS\n"
         "    l_items SYS_REFCURSOR;\n"
         "  BEGIN\n"
         "    OPEN l_items FOR SELECT * FROM items_" +
         n +
         " WHERE created_at >= p_since;\n"
         "    RETURN l_items;\n"
         "  END;\n\n"
         "  FUNCTION price_of (p_item_no IN NUMBER) RETURN amount_t RESULT_CACHE IS\n"
         "  BEGIN RETURN 0; END;\n\n"
         "  FUNCTION notes (p_item_no IN NUMBER) RETURN CLOB IS\n"
         "  BEGIN RETURN TO_CLOB('none'); END;\n\n"
         "  PROCEDURE refresh IS\n"
         "  BEGIN\n"
         "    DECLARE l_count PLS_INTEGER := 0; BEGIN NULL; END;\n"
         "  END refresh;\n"
         "END module_" +
         n +
         ";\n/\nSHOW ERRORS\n\n"
         "GRANT EXECUTE ON module_" +
         n + " TO app_user;\n\n";
}

}  // namespace

// Returns the settings and as many whole modules as it takes to reach the size. The last module is
// not cut, so the script usually comes out somewhat longer than asked for.
std::string makePelgraScript(std::size_t bytes) {
  // These 47 bytes count towards the size, so a request for 47 bytes or fewer gives the settings
  // alone, and one for 48 adds a whole module.
  std::string script = "SET DEFINE OFF\nWHENEVER SQLERROR EXIT FAILURE\n\n";
  // The last module is added while the script is still shorter than the request, so it can run
  // over by almost a module. A module is shorter than the 8192 bytes added here, which spares a
  // script of many megabytes from being copied as it grows.
  script.reserve(bytes + 8192);
  // The size is tested before each module, and the number goes up by one each time, so a larger
  // request gives the same modules followed by more of them.
  for (std::size_t number = 1; script.size() < bytes; ++number) {
    script += module(number);
  }
  return script;
}

}  // namespace codewiz::bench
