#include "source/SourceParser.h"

#include <array>
#include <utility>

#include "common/Text.h"
#include "source/ParserTokens.h"

namespace codewiz::source {

namespace {

// Words that begin a member of an object type rather than an attribute.
constexpr std::array<std::string_view, 9> kMemberWords = {
    "MEMBER", "STATIC", "MAP", "ORDER", "CONSTRUCTOR", "OVERRIDING", "FINAL", "NOT", "PRAGMA"};

// Words that begin a constraint of a table rather than a column.
constexpr std::array<std::string_view, 7> kTableConstraintWords = {
    "CONSTRAINT", "PRIMARY", "UNIQUE", "FOREIGN", "CHECK", "SUPPLEMENTAL", "PERIOD"};

}  // namespace

void SourceParser::parseSchemaType() {
  SchemaType type;
  type.name = parseUnitName(type.place);
  // FORCE, OID '...', AUTHID ..., ACCESSIBLE BY (...): up to AS, IS or UNDER.
  if (!skipClausesUpTo({"AS", "IS", "UNDER"})) {
    tokens_.next();
    return;  // CREATE TYPE name; declares it ahead of its definition
  }
  if (takeWord("UNDER")) {
    TypeExpr supertype;
    supertype.place = placeOf(tokens_.peek());
    supertype.name.push_back(parseName("the name of the supertype"));
    while (takeSymbol(".")) {
      supertype.name.push_back(parseName("a name after '.'"));
    }
    type.supertype = std::move(supertype);
    parseObjectAttributes(type);
  } else {
    tokens_.next();  // AS or IS
    const SourceToken kind = tokens_.peek();
    if (takeWord("OBJECT")) {
      parseObjectAttributes(type);
    } else if (takeWord("TABLE")) {
      type.kind = SchemaType::Kind::kNestedTable;
      expectWord("OF", "after TABLE");
      type.element = parseType();
    } else if (takeVarray()) {
      type.kind = SchemaType::Kind::kVarray;
      expectSymbol("(", "after VARRAY");
      skipPast(")");
      expectWord("OF", "after the size of the VARRAY");
      type.element = parseType();
    } else {
      fail(kind, "OBJECT, TABLE or VARRAY after AS in the type " + utf16ToUtf8(type.name));
    }
  }
  // [NOT] FINAL, [NOT] INSTANTIABLE, NOT NULL, up to the end of the unit
  const char* end = skipStatement();
  if (unitRead(UnitKind::kType, end, type.place, type.text)) {
    tree_.types.emplace(type.name, std::move(type));
  }
}

void SourceParser::parseObjectAttributes(SchemaType& type) {
  expectSymbol("(", "for the attributes of type " + utf16ToUtf8(type.name));
  while (true) {
    if (isOneOf(tokens_.peek(), kMemberWords)) {
      skipItem();
    } else {
      Field attribute;
      attribute.name = parseName("an attribute name");
      attribute.type = parseType();
      type.attributes.push_back(std::move(attribute));
    }
    if (takeEndOfList("in the attributes of type", type.name)) {
      return;
    }
  }
}

void SourceParser::parseTable() {
  Table table;
  table.name = parseUnitName(table.place);
  if (!takeSymbol("(")) {
    skipStatement();  // OF type, AS SELECT ...: no columns of its own are written
    return;
  }
  while (true) {
    const SourceToken& first = tokens_.peek();
    if (isOneOf(first, kTableConstraintWords)) {
      if (std::optional<std::u16string> key = parseTableConstraint()) {
        table.primaryKey = std::move(key);
      }
    } else {
      Field column;
      column.name = parseName("a column name");
      const SourceToken& next = tokens_.peek();
      if (next.is("GENERATED") || next.is("AS") || next.isSymbol(",") || next.isSymbol(")")) {
        skipItem();  // a virtual column, or a column of AS SELECT, without a declared type
      } else {
        column.type =
            next.is("CONSTRAINT") || next.is("REFERENCES") ? parseReferencedType() : parseType();
        if (skipColumnClauses()) {
          table.primaryKey = column.name;
        }
        table.columns.push_back(std::move(column));
      }
    }
    if (takeEndOfList("in the columns of table", table.name)) {
      break;
    }
  }
  const char* end = skipStatement();  // storage, partitions, ...
  if (unitRead(UnitKind::kTable, end, table.place, table.text)) {
    tree_.tables.emplace(table.name, std::move(table));
  }
}

// An out-of-line constraint of a table, taken whole: the column of a primary
// key of one column.
std::optional<std::u16string> SourceParser::parseTableConstraint() {
  if (takeWord("CONSTRAINT")) {
    parseName("the name of a constraint");
  }
  std::optional<std::u16string> key;
  if (takeWord("PRIMARY")) {
    expectWord("KEY", "after PRIMARY");
    if (takeSymbol("(") && isName(tokens_.peek())) {
      key = nameOf(tokens_.next());
      if (!takeSymbol(")")) {
        key.reset();  // a key of several columns
      }
    }
  }
  skipItem();
  return key;
}

// `[CONSTRAINT name] REFERENCES [schema.]table [(column)]` in place of a
// column's type: the column takes the type of the one it refers to, or of
// the table's primary key.
TypeExpr SourceParser::parseReferencedType() {
  if (takeWord("CONSTRAINT")) {
    parseName("the name of a constraint");
  }
  expectWord("REFERENCES", "after the constraint of a column that has no type");
  TypeExpr type;
  type.place = placeOf(tokens_.peek());
  skipSubstitutedSchema();
  type.name.push_back(parseName("the name of the table that the column refers to"));
  while (takeSymbol(".")) {
    type.name.push_back(parseName("a name after '.'"));
  }
  if (takeSymbol("(")) {
    type.name.push_back(parseName("the column that the column refers to"));
    expectSymbol(")", "after the column that the column refers to");
    type.attribute = TypeExpr::Attribute::kType;
  } else {
    type.attribute = TypeExpr::Attribute::kPrimaryKey;
  }
  return type;
}

// A column's DEFAULT and constraints, up to the ',' or ')' after them: whether
// they make it the primary key.
bool SourceParser::skipColumnClauses() {
  bool primaryKey = false;
  Stretch clauses = listItem();
  while (const std::optional<SourceToken> token = clauses.next()) {
    primaryKey =
        primaryKey || (clauses.outside() && token->is("PRIMARY") && tokens_.peek().is("KEY"));
  }
  return primaryKey;
}

void SourceParser::parseView() {
  View view;
  view.name = parseUnitName(view.place);
  if (takeSymbol("(")) {
    while (true) {
      if (isOneOf(tokens_.peek(), kTableConstraintWords)) {
        skipItem();
      } else {
        view.columnNames.push_back(parseName("a column name"));
        skipItem();  // VISIBLE, INVISIBLE, constraints
      }
      if (takeEndOfList("in the columns of view", view.name)) {
        break;
      }
    }
  }
  // SHARING, DEFAULT COLLATION, BEQUEATH, OF type ...: up to AS.
  if (!skipClausesUpTo({"AS"})) {
    fail(tokens_.peek(), "AS and the query of view " + utf16ToUtf8(view.name));
  }
  tokens_.next();
  parseQuery(view.query);
  const char* end = skipStatement();  // the rest of the query, WITH READ ONLY, ...
  if (unitRead(UnitKind::kView, end, view.place, view.text)) {
    tree_.views.emplace(view.name, std::move(view));
  }
}

}  // namespace codewiz::source
