/*
 * Follows a written type through subtypes, %TYPE and REFERENCES until it reaches the type it
 * finally stands for. resolve() loops over stepFrom(), which checks the qualifier and picks a
 * lookup by the form of the type; the lookup gives back either a finished ResolvedType or the next
 * written type with the scope to read it in. Lookups that find nothing end in unresolved(), with
 * similar names as hints. Results hold pointers into tree_, so the tree must outlive them and keep
 * its entries in place.
 */
#include "source/NameResolver.h"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <vector>

#include "common/Text.h"
#include "source/BuiltinTypes.h"
#include "source/ResolverMessages.h"

namespace codewiz::source {

namespace {

using Kind = ResolvedType::Kind;

// Leaves size, precision and scale at 0 and the pointers null: the caller must set the pointer
// that belongs to the kind, as refTo() sets schemaType.
ResolvedType composite(Kind kind, std::int16_t dataType) {
  ResolvedType resolved;
  resolved.kind = kind;
  resolved.dataType = dataType;
  return resolved;
}

}  // namespace

const Package* NameResolver::findPackage(const std::u16string& name) const {
  auto found = tree_.packages.find(name);
  return found == tree_.packages.end() ? nullptr : &found->second;
}

// The object of `objects` that `name` writes, alone or after a package or
// schema.
template <typename Objects>
const typename Objects::mapped_type* NameResolver::findObject(
    const Objects& objects, const std::vector<std::u16string>& name) const {
  // The qualifier has to be known but plays no part in the lookup, which uses the last part: with
  // S a known schema, S.T and T find the same object. An empty name or one of three parts finds
  // nothing.
  if (name.empty() || name.size() > 2 || (name.size() == 2 && !isQualifier(name[0]))) {
    return nullptr;
  }
  auto found = objects.find(name.back());
  return found == objects.end() ? nullptr : &found->second;
}

const SchemaType* NameResolver::findSchemaType(const std::vector<std::u16string>& name) const {
  return findObject(tree_.types, name);
}

const Table* NameResolver::findTable(const std::vector<std::u16string>& name) const {
  return findObject(tree_.tables, name);
}

const View* NameResolver::findView(const std::vector<std::u16string>& name) const {
  return findObject(tree_.views, name);
}

// The package that a name of a type, variable or cursor is declared in:
// `scope` for one part, the first of two, the second of three.
const Package* NameResolver::packageOf(const std::vector<std::u16string>& name,
                                       const Package* scope) const {
  // Of three parts the first is ignored here; stepFrom() has already had checkQualifier() refuse
  // an unknown one. A single part without a scope gives null.
  return name.size() == 1   ? scope
         : name.size() == 2 ? findPackage(name[0])
         : name.size() == 3 ? findPackage(name[1])
                            : nullptr;
}

bool NameResolver::isQualifier(const std::u16string& name) const {
  return tree_.packages.contains(name) || tree_.schemas.contains(name);
}

std::optional<std::string> NameResolver::qualifierFault(const std::vector<std::u16string>& name,
                                                        std::size_t ownParts) const {
  // A name no longer than `ownParts` has no qualifier to check. With ownParts 1, T passes at once
  // and S.T needs S to be a package or schema.
  if (name.size() <= ownParts || isQualifier(name.front())) {
    return std::nullopt;
  }
  std::vector<std::u16string_view> qualifiers;
  addKeys(tree_.packages, qualifiers);
  qualifiers.insert(qualifiers.end(), tree_.schemas.begin(), tree_.schemas.end());
  const std::string qualifier = utf16ToUtf8(name.front());
  return qualifier + " is no package of the inputs and no schema that a CREATE of them names" +
         meantNames(name.front(), qualifiers) + " (if it is a schema, give --schema " + qualifier +
         ")";
}

// Ends because a declaration may be followed once: the chain either reaches a resolved type or
// meets a declaration again and throws. The failure carries the place of the type first asked for,
// not that of the alias where the chain closed.
ResolvedType NameResolver::resolve(const TypeExpr& type, const Package* scope) const {
  const TypeExpr* current = &type;
  std::vector<const void*> followed;  // the declarations of the chain, in order
  std::unordered_set<const void*> seen;
  std::vector<const TypeExpr*> chain;
  while (true) {
    const Step step = stepFrom(*current, scope);
    if (step.resolved) {
      return *step.resolved;
    }
    // Follow the alias, unless the chain has come round to where it was.
    chain.push_back(current);
    // `seen` answers whether a declaration was met, `followed` tells where. chain[i] is the text
    // that led to followed[i], so one index serves both. With X a subtype of A, A of B and B of A,
    // the chain is X, A, B, A and start is 1, giving "A -> B -> A" without the X that merely led
    // in.
    if (!seen.insert(step.declaration).second) {
      const auto start = static_cast<std::size_t>(
          std::find(followed.begin(), followed.end(), step.declaration) - followed.begin());
      std::string cycle;
      for (std::size_t i = start; i < chain.size(); ++i) {
        cycle += (cycle.empty() ? "" : " -> ") + utf16ToUtf8(chain[i]->text());
      }
      throw UnresolvedType(Status::kOutOfStackSpace, type.place,
                           "the type refers back to itself: " + cycle);
    }
    followed.push_back(step.declaration);
    current = step.next;
    // The scope changes with the declaration. It becomes null after a table column, whose type is
    // written outside a package; keeping the old scope would let a package type of the same name
    // capture it.
    scope = step.scope;
  }
}

NameResolver::Step NameResolver::stepFrom(const TypeExpr& written, const Package* scope) const {
  // Comes before the lookups so that an unknown qualifier is reported as such, not as a missing
  // type or column.
  checkQualifier(written);
  if (written.isRef) {
    return {.resolved = refTo(written)};
  }
  switch (written.attribute) {
    case TypeExpr::Attribute::kNone:
      return namedType(written, scope);
    case TypeExpr::Attribute::kType:
      return columnOrVariableType(written, scope);
    case TypeExpr::Attribute::kPrimaryKey:
      return primaryKeyType(written);
    case TypeExpr::Attribute::kRowType:
      break;
  }
  return rowType(written, scope);
}

void NameResolver::checkQualifier(const TypeExpr& written) const {
  const std::vector<std::u16string>& name = written.name;
  // In T.C%TYPE the first part may be a table, so two parts pass unchecked and
  // columnOrVariableType() reports an unknown one; in S.T.C%TYPE, S must be a qualifier. The other
  // forms have one part of their own.
  const std::size_t ownParts = written.attribute == TypeExpr::Attribute::kType ? 2 : 1;
  if (std::optional<std::string> fault = qualifierFault(name, ownParts)) {
    std::string stub;
    if (written.isRef) {
      stub = typeStub(name);
    } else if (written.attribute == TypeExpr::Attribute::kNone) {
      stub = name.size() == 2 ? packageOrTypeStub(name) : "";
    } else if (written.attribute == TypeExpr::Attribute::kType) {
      // The last part is the column, so S.T.C%TYPE asks for a stub of the table S.T.
      stub = tableStub({name.begin(), name.end() - 1}, scriptName({name.back()}) + " type");
    } else {
      stub = tableStub(name, "the columns that the sources name, with their types");
    }
    unresolved(written, utf16ToUtf8(written.text()) + ": " + *fault + stub);
  }
}

ResolvedType NameResolver::refTo(const TypeExpr& written) const {
  const SchemaType* target = findSchemaType(written.name);
  // A schema collection of that name is refused like a missing type. Package types are not looked
  // at, so REF needs no scope.
  if (target == nullptr || target->kind != SchemaType::Kind::kObject) {
    unresolved(written, "REF needs an object type, and no input defines an object type " +
                            utf16ToUtf8(written.text().substr(4)));
  }
  ResolvedType resolved = composite(Kind::kObjectRef, 110);
  resolved.schemaType = target;
  return resolved;
}

// T, P.T, S.P.T: a type of a package, a schema type or a built-in one.
NameResolver::Step NameResolver::namedType(const TypeExpr& written, const Package* scope) const {
  const std::vector<std::u16string>& name = written.name;
  // The package comes first, so its type hides a schema type or built-in of the same name.
  if (const Package* package = packageOf(name, scope)) {
    if (auto found = package->types.find(name.back()); found != package->types.end()) {
      return packageType(*package, found->second);
    }
    // A qualified name stops here once its package is found: P.T never falls back to a schema type
    // T. A bare name goes on to the schema types and built-ins.
    if (name.size() > 1) {
      std::vector<std::u16string_view> types;
      addKeys(package->types, types);
      unresolved(written, "package " + utf16ToUtf8(package->name) + " declares no type " +
                              utf16ToUtf8(name.back()) + meantNames(name.back(), types));
    }
  }
  if (const SchemaType* schemaType = findSchemaType(name)) {
    ResolvedType resolved = composite(
        schemaType->kind == SchemaType::Kind::kObject ? Kind::kObjectType : Kind::kSchemaCollection,
        108);
    resolved.schemaType = schemaType;
    return {.resolved = resolved};
  }
  // Built-ins come last and for bare names alone, so a declared type with a built-in's name wins
  // over it.
  if (name.size() == 1) {
    if (std::optional<ResolvedType> builtin = builtinType(written)) {
      return {.resolved = *builtin};
    }
  }
  std::vector<std::u16string_view> types;
  addBuiltinNames(types);
  addKeys(tree_.types, types);
  if (scope != nullptr) {
    addKeys(scope->types, types);
  }
  unresolved(written, utf16ToUtf8(written.text()) + " is not a type that any input defines" +
                          meantNames(name.back(), types) + typeStub(name));
}

NameResolver::Step NameResolver::packageType(const Package& package,
                                             const PackageType& declared) const {
  ResolvedType resolved;
  resolved.package = &package;
  resolved.packageType = &declared;
  switch (declared.kind) {
    case PackageType::Kind::kSubtype:
      // The base is read in the declaring package, not where the subtype was used: if P declares T
      // as a subtype of U, then P.T written in another package still looks for U in P.
      return {.next = &declared.base, .scope = &package, .declaration = &declared};
    case PackageType::Kind::kRecord:
      resolved.kind = Kind::kRecord;
      resolved.dataType = 250;
      break;
    case PackageType::Kind::kRefCursor:
      resolved.kind = Kind::kRefCursor;
      resolved.dataType = 102;
      break;
    // Takes the remaining kinds as collections, so a new PackageType kind that is none needs its
    // own case above.
    default:
      resolved.kind = Kind::kPackageCollection;
      resolved.dataType = 251;
      break;
  }
  return {.resolved = resolved};
}

// T.C%TYPE, V.C%TYPE, P.V%TYPE: the type of a table's or view's column or of
// a package's variable.
NameResolver::Step NameResolver::columnOrVariableType(const TypeExpr& written,
                                                      const Package* scope) const {
  const std::vector<std::u16string>& name = written.name;
  // Needs a name of at least one part. A bare V leaves the owner empty and can only be a variable
  // of the scope.
  const std::vector<std::u16string> owner(name.begin(), name.end() - 1);
  const Table* table = name.size() >= 2 ? findTable(owner) : nullptr;
  const Package* package = packageOf(name, scope);
  if (table != nullptr) {
    auto column = std::find_if(table->columns.begin(), table->columns.end(),
                               [&](const Field& field) { return field.name == name.back(); });
    // Once a table matches, the search ends with it: a missing column fails here, without trying a
    // view or a package variable of the same spelling.
    if (column == table->columns.end()) {
      std::vector<std::u16string_view> columns;
      for (const Field& field : table->columns) {
        columns.emplace_back(field.name);
      }
      unresolved(written, utf16ToUtf8(written.text()) + ": table " + utf16ToUtf8(table->name) +
                              " has no column " + utf16ToUtf8(name.back()) +
                              meantNames(name.back(), columns));
    }
    // The column's address in tree_ identifies it for the cycle check, so it must point at the
    // stored field, not at a copy.
    return {.next = &column->type, .declaration = &*column};
  }
  if (const View* view = name.size() >= 2 ? findView(owner) : nullptr) {
    return {.next = viewColumnType(written, *view), .declaration = view};
  }
  if (package != nullptr && package->variables.contains(name.back())) {
    const Variable& variable = package->variables.at(name.back());
    return {.next = &variable.type, .scope = package, .declaration = &variable};
  }
  std::vector<std::u16string_view> near;
  // For a longer name the hint compares the owner, not the last part: T.C%TYPE suggests tables,
  // views and packages spelled like T.
  if (name.size() == 1 && scope != nullptr) {
    addKeys(scope->variables, near);
  } else if (name.size() >= 2) {
    addKeys(tree_.tables, near);
    addKeys(tree_.views, near);
    addKeys(tree_.packages, near);
  }
  // Cutting 5 characters drops the "%TYPE" that text() must end with; rowType() cuts 8 for
  // "%ROWTYPE" in the same way.
  unresolved(written,
             utf16ToUtf8(written.text()) + ": no input holds a table column or package variable " +
                 utf16ToUtf8(written.text().substr(0, written.text().size() - 5)) +
                 meantNames(name.size() == 1 ? name.back() : owner.back(), near) +
                 (owner.empty() ? "" : tableStub(owner, scriptName({name.back()}) + " type")));
}

// REFERENCES T without a column: the type of T's primary key.
NameResolver::Step NameResolver::primaryKeyType(const TypeExpr& written) const {
  const Table* table = findTable(written.name);
  if (table == nullptr) {
    std::vector<std::u16string_view> tables;
    addKeys(tree_.tables, tables);
    unresolved(written, utf16ToUtf8(written.text()) + ": no input holds a table " +
                            utf16ToUtf8(written.text().substr(11)) +
                            meantNames(written.name.back(), tables));
  }
  // A table without a recorded key and a key that names none of its columns both give end(), so
  // the one test below covers them and guards the dereference after it.
  const auto key =
      table->primaryKey
          ? std::find_if(table->columns.begin(), table->columns.end(),
                         [&](const Field& field) { return field.name == *table->primaryKey; })
          : table->columns.end();
  if (key == table->columns.end()) {
    unresolved(written, utf16ToUtf8(written.text()) + ": table " + utf16ToUtf8(table->name) +
                            " has no primary key of one column in its CREATE TABLE; name "
                            "the column: REFERENCES " +
                            utf16ToUtf8(table->name) + " (column)");
  }
  // Steps to the key column's written type instead of resolving it here, so a key that is itself
  // declared with %TYPE is followed further by resolve().
  return {.next = &key->type, .declaration = &*key};
}

// C%ROWTYPE, T%ROWTYPE, V%ROWTYPE: a row of a package's cursor, a table or a
// view.
NameResolver::Step NameResolver::rowType(const TypeExpr& written, const Package* scope) const {
  const std::vector<std::u16string>& name = written.name;
  const Package* package = packageOf(name, scope);
  // A cursor hides a table or view of the same name. Rows end the chain: the result points at the
  // cursor, table or view, and the types of its columns are not resolved here.
  if (package != nullptr && package->cursors.contains(name.back())) {
    ResolvedType resolved = composite(Kind::kCursorRow, 250);
    resolved.package = package;
    resolved.cursor = &package->cursors.at(name.back());
    return {.resolved = resolved};
  }
  if (const Table* table = findTable(name)) {
    ResolvedType resolved = composite(Kind::kTableRow, 250);
    resolved.table = table;
    return {.resolved = resolved};
  }
  if (const View* view = findView(name)) {
    ResolvedType resolved = composite(Kind::kViewRow, 250);
    resolved.view = view;
    return {.resolved = resolved};
  }
  std::vector<std::u16string_view> rows;
  addKeys(tree_.tables, rows);
  addKeys(tree_.views, rows);
  // The package may be known and still lack the cursor; its other cursors then join the
  // suggestions.
  if (package != nullptr) {
    addKeys(package->cursors, rows);
  }
  unresolved(written, utf16ToUtf8(written.text()) + ": no input holds a table or cursor " +
                          utf16ToUtf8(written.text().substr(0, written.text().size() - 8)) +
                          meantNames(name.back(), rows) +
                          tableStub(name, "the columns that the sources name, with their types"));
}

}  // namespace codewiz::source
