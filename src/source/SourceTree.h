#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/SourcePlace.h"
#include "source/CompileCondition.h"

namespace codewiz::source {

// Where a unit's text stands in its file (SourceTree::fileTexts): from the
// token after its name to the end of its last token, as byte offsets.
struct UnitText {
  std::size_t file = 0;
  std::size_t begin = 0;
  std::size_t end = 0;
};

// A type as it is written: `VARCHAR2(30 CHAR)`, `orders.status%TYPE`,
// `REF address_t`, `TIMESTAMP(3) WITH TIME ZONE`. Names are upper-cased
// unless they were quoted; a built-in type of several words is one name
// ("LONG RAW", "TIMESTAMP WITH LOCAL TIME ZONE", "INTERVAL DAY TO SECOND").
struct TypeExpr {
  // kPrimaryKey: a column written `REFERENCES t` without a column of t, which
  // takes the type of t's primary key.
  enum class Attribute { kNone, kType, kRowType, kPrimaryKey };

  std::vector<std::u16string> name;  // the dotted parts
  Attribute attribute = Attribute::kNone;
  bool isRef = false;
  std::optional<std::int32_t> size;   // the first number in parentheses: length or precision
  std::optional<std::int32_t> scale;  // the second
  SourcePlace place;

  // As a user would write it again: "ORDERS.STATUS%TYPE".
  std::u16string text() const;
};

// A field of a record, an attribute of an object type, a column of a table.
struct Field {
  std::u16string name;
  TypeExpr type;
};

enum class ParameterMode { kIn, kOut, kInOut };

struct Parameter {
  std::u16string name;
  ParameterMode mode = ParameterMode::kIn;
  TypeExpr type;
};

// Why the wrapper's anonymous block cannot call a subprogram, and the clause
// that says so.
struct Uncallable {
  std::string why;
  SourcePlace place;
};

struct Subprogram {
  std::u16string name;
  bool isFunction = false;
  std::vector<Parameter> parameters;
  TypeExpr returnType;  // functions only
  std::optional<Uncallable> uncallable;
};

// A TYPE or SUBTYPE declared in a package specification.
struct PackageType {
  enum class Kind { kRecord, kIndexByTable, kNestedTable, kVarray, kRefCursor, kSubtype };

  std::u16string name;
  Kind kind = Kind::kRecord;
  std::vector<Field> fields;  // records
  TypeExpr base;              // the element of a collection, the base of a subtype
  SourcePlace place;
};

// A variable or constant of a package specification: only its type matters,
// for `pkg.variable%TYPE`.
struct Variable {
  std::u16string name;
  TypeExpr type;
  SourcePlace place;
};

// The select list of a query and the one table or view it reads, as far as
// they can be read: for the fields of a cursor and the columns of a view.
struct Query {
  struct Column {
    std::u16string column;  // "*" for all columns of the table; empty for an expression
    std::u16string field;   // the alias, else the column; empty for an expression without one
    SourcePlace place;
  };

  std::vector<Column> columns;
  bool listRead = false;             // whether the select list was read to its FROM
  std::vector<std::u16string> from;  // empty unless it reads one table or view alone

  // A select list of plain columns from one table or view.
  bool isPlain() const;
};

// A cursor, for `cursor%ROWTYPE`: its fields come from its RETURN type or,
// when its query selects plain columns of one table or view, from those columns.
struct Cursor {
  using Column = Query::Column;

  std::u16string name;
  std::optional<TypeExpr> returnType;
  std::vector<std::u16string> table;  // the table or view of a plain query
  std::vector<Column> columns;        // empty when the query is not that plain
  SourcePlace place;
};

struct Package {
  std::u16string name;
  std::vector<Subprogram> subprograms;  // in declaration order, overloads included
  std::map<std::u16string, PackageType> types;
  std::map<std::u16string, Variable> variables;
  std::map<std::u16string, Cursor> cursors;
  // The BOOLEAN and PLS_INTEGER constants whose value is known, for the
  // conditions of conditional compilation.
  std::map<std::u16string, CompileValue> constants;
  std::optional<Uncallable> uncallable;  // of every subprogram: ACCESSIBLE BY
  UnitText text;                         // to tell whether a unit that replaces it says the same
  SourcePlace place;
};

struct SchemaType {
  enum class Kind { kObject, kNestedTable, kVarray };

  std::u16string name;
  Kind kind = Kind::kObject;
  std::optional<TypeExpr> supertype;  // UNDER
  std::vector<Field> attributes;      // its own, without the supertype's
  TypeExpr element;                   // collections
  UnitText text;                      // to tell whether a unit that replaces it says the same
  SourcePlace place;
};

struct Table {
  std::u16string name;
  std::vector<Field> columns;
  std::optional<std::u16string> primaryKey;  // its column, when the key is one column
  UnitText text;  // to tell whether a unit that replaces it says the same
  SourcePlace place;
};

// A view, for `view.column%TYPE` and `view%ROWTYPE`.
struct View {
  std::u16string name;
  std::vector<std::u16string> columnNames;  // its own list of names, when it has one
  Query query;
  UnitText text;  // to tell whether a unit that replaces it says the same
  SourcePlace place;
};

// A warning of the reader: where, and what ("FILE:LINE:COLUMN: " comes in
// front).
struct SourceWarning {
  SourcePlace place;
  std::string text;
  std::u16string awaitedPackage;  // a condition's package that no input held yet
};

// A unit that could not be parsed, whose name was read: what it would have
// defined is missing, and so is every package that names it.
struct BrokenUnit {
  SourcePlace place;  // where its CREATE stands
  bool isPackage = false;
};

// A package that the sources name but cannot describe: its own unit could
// not be parsed, or it names something that such a unit would have defined.
struct LeftOutPackage {
  SourcePlace place;
  bool ownUnitBroken = false;
  std::string why;  // "its unit at FILE:LINE:COLUMN could not be parsed"
};

// Everything read from the sources: the stored objects by name (packages,
// schema types, tables and views share one namespace, as in the database).
struct SourceTree {
  std::vector<std::string> fileNames;
  // Each file's text, while the files are read: a unit that replaces
  // another is compared with it then.
  std::vector<std::string_view> fileTexts;
  std::map<std::u16string, Package> packages;
  std::map<std::u16string, SchemaType> types;
  std::map<std::u16string, Table> tables;
  std::map<std::u16string, View> views;
  // The schemas that a qualified name may name: those that a CREATE of the
  // inputs names, and those given with them.
  std::set<std::u16string> schemas;
  // What the reader passed over with a warning, in the order it was read.
  std::vector<SourceWarning> warnings;

  // Each unit that was refused, in the order read: "FILE:LINE:COLUMN:
  // expected ..., found ...", or why its name is taken.
  std::vector<std::string> unitErrors;
  std::map<std::u16string, BrokenUnit> brokenUnits;
  std::map<std::u16string, LeftOutPackage> leftOutPackages;

  // "FILE:LINE:COLUMN"
  std::string placeText(const SourcePlace& place) const;
  // Where a stored object of that name is defined, if any is.
  std::optional<SourcePlace> definedAt(const std::u16string& name) const;
};

}  // namespace codewiz::source
