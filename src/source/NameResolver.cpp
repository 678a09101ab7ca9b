#include "source/NameResolver.h"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <vector>

#include "common/NearestNames.h"
#include "common/Text.h"

namespace codewiz::source {

namespace {

using Kind = ResolvedType::Kind;

ResolvedType scalar(std::int16_t dataType, std::int32_t dataSize, std::int32_t precision = 0,
                    std::int32_t scale = 0) {
  ResolvedType type;
  type.dataType = dataType;
  type.dataSize = dataSize;
  type.precision = precision;
  type.scale = scale;
  return type;
}

bool isAnyOf(const std::u16string& name, std::initializer_list<std::u16string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The built-in types and the codes the describe facility reports for them.
std::optional<ResolvedType> builtinType(const TypeExpr& type) {
  const std::u16string& name = type.name.front();
  const std::int32_t length = type.size.value_or(0);
  if (isAnyOf(name, {u"VARCHAR2", u"NVARCHAR2"})) {
    return scalar(1, length);
  }
  if (name == u"VARCHAR") {
    return scalar(9, length);
  }
  if (name == u"STRING") {
    return scalar(5, length);
  }
  if (isAnyOf(name, {u"CHAR", u"NCHAR", u"CHARACTER"})) {
    return scalar(96, length);
  }
  if (name == u"LONG") {
    return scalar(8, 0);
  }
  if (name == u"RAW") {
    return scalar(23, length);
  }
  if (name == u"LONG RAW") {
    return scalar(24, 0);
  }
  if (isAnyOf(name, {u"NUMBER", u"NUMERIC"})) {
    return scalar(2, 22, length, type.scale.value_or(0));
  }
  if (isAnyOf(name, {u"INTEGER", u"INT"})) {
    return scalar(2, 22, 38, 0);
  }
  if (isAnyOf(name, {u"DECIMAL", u"DEC"})) {
    return scalar(7, 22, length, type.scale.value_or(0));
  }
  if (name == u"SMALLINT") {
    return scalar(246, 22);
  }
  if (name == u"FLOAT") {
    return scalar(4, 22, length);
  }
  if (name == u"DOUBLE PRECISION") {
    return scalar(4, 22);
  }
  if (name == u"REAL") {
    return scalar(21, 22);
  }
  if (isAnyOf(name, {u"PLS_INTEGER", u"BINARY_INTEGER", u"NATURAL", u"NATURALN", u"POSITIVE",
                     u"POSITIVEN", u"SIGNTYPE", u"SIMPLE_INTEGER"})) {
    return scalar(3, 4);
  }
  if (name == u"BINARY_FLOAT") {
    return scalar(100, 4);
  }
  if (name == u"BINARY_DOUBLE") {
    return scalar(101, 8);
  }
  if (name == u"DATE") {
    return scalar(12, 7);
  }
  if (name == u"TIMESTAMP") {
    return scalar(187, 0, type.size.value_or(6));
  }
  if (name == u"TIMESTAMP WITH TIME ZONE") {
    return scalar(188, 0, type.size.value_or(6));
  }
  if (name == u"TIMESTAMP WITH LOCAL TIME ZONE") {
    return scalar(232, 0, type.size.value_or(6));
  }
  if (name == u"INTERVAL YEAR TO MONTH") {
    return scalar(189, 0);
  }
  if (name == u"INTERVAL DAY TO SECOND") {
    return scalar(190, 0);
  }
  if (name == u"BOOLEAN") {
    return scalar(252, 0);
  }
  if (isAnyOf(name, {u"CLOB", u"NCLOB"})) {
    return scalar(112, 0);
  }
  if (name == u"BLOB") {
    return scalar(113, 0);
  }
  if (name == u"BFILE") {
    return scalar(114, 0);
  }
  if (isAnyOf(name, {u"ROWID", u"UROWID"})) {
    return scalar(104, 0);
  }
  if (name == u"SYS_REFCURSOR") {
    return scalar(102, 0);
  }
  return std::nullopt;
}

[[noreturn]] void unresolved(const TypeExpr& type, std::string why) {
  throw UnresolvedType(Status::kInvalidArgument, type.place, std::move(why));
}

// The built-in types, for the names that a misspelt one was probably meant as.
constexpr std::u16string_view kBuiltinNames[] = {
    u"VARCHAR2",    u"NVARCHAR2",      u"VARCHAR",      u"STRING",        u"CHAR",     u"NCHAR",
    u"CHARACTER",   u"LONG",           u"RAW",          u"NUMBER",        u"NUMERIC",  u"INTEGER",
    u"INT",         u"DECIMAL",        u"DEC",          u"SMALLINT",      u"FLOAT",    u"REAL",
    u"PLS_INTEGER", u"BINARY_INTEGER", u"NATURAL",      u"NATURALN",      u"POSITIVE", u"POSITIVEN",
    u"SIGNTYPE",    u"SIMPLE_INTEGER", u"BINARY_FLOAT", u"BINARY_DOUBLE", u"DATE",     u"TIMESTAMP",
    u"BOOLEAN",     u"CLOB",           u"NCLOB",        u"BLOB",          u"BFILE",    u"ROWID",
    u"UROWID",      u"SYS_REFCURSOR"};

// " (did you mean A?)", " (did you mean A or B?)": the names nearest to
// `name`, when they are near enough to be meant; one pass over them.
std::string meantNames(std::u16string_view name,
                       const std::vector<std::u16string_view>& candidates) {
  constexpr std::size_t kMostEdits = 2;
  constexpr std::size_t kMostListed = 3;
  std::size_t nearest = kMostEdits + 1;
  std::vector<std::u16string_view> meant;
  for (std::u16string_view candidate : candidates) {
    const std::size_t distance = nameDistance(name, candidate);
    // An edit in every third letter makes another name, not a misspelt one.
    if (distance * 3 > name.size() || distance > nearest) {
      continue;
    }
    if (distance < nearest) {
      nearest = distance;
      meant.clear();
    }
    if (meant.size() < kMostListed &&
        std::find(meant.begin(), meant.end(), candidate) == meant.end()) {
      meant.push_back(candidate);
    }
  }
  if (meant.empty()) {
    return "";
  }
  std::string text = " (did you mean ";
  for (std::size_t i = 0; i < meant.size(); ++i) {
    text += i == 0 ? "" : i + 1 == meant.size() ? " or " : ", ";
    text += utf16ToUtf8(meant[i]);
  }
  return text + "?)";
}

template <typename Map>
void addKeys(const Map& map, std::vector<std::u16string_view>& names) {
  for (const auto& entry : map) {
    names.emplace_back(entry.first);
  }
}

// A name as a script writes it: in double quotes unless it reads the same
// without them.
std::string scriptName(const std::vector<std::u16string>& parts) {
  std::string text;
  for (const std::u16string& part : parts) {
    const bool plain = !part.empty() && part[0] >= u'A' && part[0] <= u'Z' &&
                       std::all_of(part.begin(), part.end(), [](char16_t c) {
                         return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
                                c == u'$' || c == u'#';
                       });
    text +=
        (text.empty() ? "" : ".") + (plain ? utf16ToUtf8(part) : "\"" + utf16ToUtf8(part) + "\"");
  }
  return text;
}

// What the database supplies, or another team's scripts create, a script of
// stand-ins declares.
std::string typeStub(const std::vector<std::u16string>& name) {
  return "; if the database supplies it, a stub script can declare it: CREATE TYPE " +
         scriptName(name) + " AS OBJECT (stub NUMBER); (a collection: AS TABLE OF its element)";
}

// Q.T, where Q may be a package or a schema.
std::string packageOrTypeStub(const std::vector<std::u16string>& name) {
  return "; if the database supplies it, a stub script can declare it: CREATE PACKAGE " +
         scriptName({name[0]}) + " AS TYPE " + scriptName({name[1]}) +
         " IS ...; END; for a package's type, CREATE TYPE " + scriptName(name) +
         " AS OBJECT (stub NUMBER); for a schema's";
}

std::string tableStub(const std::vector<std::u16string>& table, const std::string& columns) {
  return "; if the database supplies it, a stub script can declare it: CREATE TABLE " +
         scriptName(table) + " (" + columns + ");";
}

// One step along a chain of subtypes and %TYPE: either the type is known, or
// it stands for another written type.
struct Step {
  std::optional<ResolvedType> resolved;
  const TypeExpr* next = nullptr;
  const Package* scope = nullptr;
  const void* declaration = nullptr;
};

}  // namespace

const Package* NameResolver::findPackage(const std::u16string& name) const {
  auto found = tree_.packages.find(name);
  return found == tree_.packages.end() ? nullptr : &found->second;
}

const SchemaType* NameResolver::findSchemaType(const std::vector<std::u16string>& name) const {
  if (name.empty() || name.size() > 2 || (name.size() == 2 && !isQualifier(name[0]))) {
    return nullptr;
  }
  auto found = tree_.types.find(name.back());
  return found == tree_.types.end() ? nullptr : &found->second;
}

const Table* NameResolver::findTable(const std::vector<std::u16string>& name) const {
  if (name.empty() || name.size() > 2 || (name.size() == 2 && !isQualifier(name[0]))) {
    return nullptr;
  }
  auto found = tree_.tables.find(name.back());
  return found == tree_.tables.end() ? nullptr : &found->second;
}

bool NameResolver::isQualifier(const std::u16string& name) const {
  return tree_.packages.contains(name) || tree_.schemas.contains(name);
}

std::optional<std::string> NameResolver::qualifierFault(const std::vector<std::u16string>& name,
                                                        std::size_t ownParts) const {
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

const SourceColumn* SourceColumns::find(const std::u16string& name) const {
  auto found = std::find_if(columns.begin(), columns.end(),
                            [&](const SourceColumn& column) { return column.name == name; });
  return found == columns.end() ? nullptr : &*found;
}

const View* NameResolver::findView(const std::vector<std::u16string>& name) const {
  if (name.empty() || name.size() > 2 || (name.size() == 2 && !isQualifier(name[0]))) {
    return nullptr;
  }
  auto found = tree_.views.find(name.back());
  return found == tree_.views.end() ? nullptr : &found->second;
}

const SourceColumns* NameResolver::findColumns(const std::vector<std::u16string>& name) const {
  if (const Table* table = findTable(name)) {
    return &columnsOf(*table);
  }
  if (const View* view = findView(name)) {
    return &columnsOf(*view);
  }
  return nullptr;
}

const SourceColumns& NameResolver::columnsOf(const Table& table) const {
  auto [found, added] = columns_.try_emplace(&table);
  if (added) {
    for (const Field& column : table.columns) {
      found->second.columns.push_back({column.name, &column.type, {}, table.place});
    }
  }
  return found->second;
}

// A view reads one table or view, which may be a view again: the chain is
// read from its far end, without recursion however long it is.
const SourceColumns& NameResolver::columnsOf(const View& view) const {
  std::vector<const View*> chain;
  std::unordered_set<const View*> onChain;
  for (const View* at = &view; at != nullptr && !columns_.contains(at);) {
    if (!onChain.insert(at).second) {
      std::string cycle;
      for (auto from = std::find(chain.begin(), chain.end(), at); from != chain.end(); ++from) {
        cycle += utf16ToUtf8((*from)->name) + " -> ";
      }
      throw UnresolvedType(Status::kOutOfStackSpace, at->place,
                           "view " + utf16ToUtf8(at->name) + " selects from itself: " + cycle +
                               utf16ToUtf8(at->name));
    }
    chain.push_back(at);
    const std::vector<std::u16string>& from = at->query.from;
    at = from.empty() || findTable(from) != nullptr ? nullptr : findView(from);
  }
  for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
    columns_.emplace(*at, readColumns(**at));
  }
  return columns_.at(&view);
}

namespace {

std::string dotted(const std::vector<std::u16string>& name) {
  std::u16string text;
  for (const std::u16string& part : name) {
    text += (text.empty() ? u"" : u".") + part;
  }
  return utf16ToUtf8(text);
}

}  // namespace

// The columns that a view's query selects, under the names of the view's own
// list when it has one; the query's table or view has been read already.
SourceColumns NameResolver::readColumns(const View& view) const {
  const Query& query = view.query;
  const SourceColumns* source = nullptr;
  std::string why;  // why no column of the query's source can be told
  if (!query.listRead) {
    why = "its query is no SELECT ... FROM that the reader follows";
  } else if (query.from.empty()) {
    why = "its query reads more than one table or view, or a subquery";
  } else if (std::optional<std::string> fault = qualifierFault(query.from, 1)) {
    why = "it selects from " + dotted(query.from) + ", and " + *fault;
  } else if (source = findColumns(query.from); source == nullptr) {
    why = "it selects from " + dotted(query.from) + ", which no input holds as a table or view";
  }
  SourceColumns read;
  for (const Query::Column& selected : query.columns) {
    if (selected.column == u"*") {
      if (source != nullptr && source->whyNotAllNamed.empty()) {
        read.columns.insert(read.columns.end(), source->columns.begin(), source->columns.end());
      } else {
        read.whyNotAllNamed = source != nullptr ? source->whyNotAllNamed : why;
      }
      continue;
    }
    SourceColumn column{selected.field, nullptr, {}, selected.place};
    if (selected.column.empty()) {
      column.unknownWhy = "it is an expression, not a plain column of a table or view";
    } else if (source == nullptr) {
      column.unknownWhy = why;
    } else if (const SourceColumn* found = source->find(selected.column)) {
      column = {selected.field, found->type, found->unknownWhy, found->place};
    } else {
      column.unknownWhy = dotted(query.from) + " has no column " + utf16ToUtf8(selected.column);
    }
    read.columns.push_back(std::move(column));
  }
  if (!query.listRead) {
    read.whyNotAllNamed = why;
  }
  if (view.columnNames.empty()) {
    return read;
  }
  if (read.whyNotAllNamed.empty() && read.columns.size() == view.columnNames.size()) {
    for (std::size_t i = 0; i < read.columns.size(); ++i) {
      read.columns[i].name = view.columnNames[i];
    }
    return read;
  }
  const std::string mismatch = !read.whyNotAllNamed.empty()
                                   ? read.whyNotAllNamed
                                   : "its list names " + std::to_string(view.columnNames.size()) +
                                         " columns, its query selects " +
                                         std::to_string(read.columns.size());
  SourceColumns named;
  for (const std::u16string& name : view.columnNames) {
    named.columns.push_back({name, nullptr, mismatch, view.place});
  }
  return named;
}

// The written type of the column that `view.column%TYPE` names.
const TypeExpr* NameResolver::viewColumnType(const TypeExpr& written, const View& view) const {
  const std::string text = utf16ToUtf8(written.text());
  const std::string column = utf16ToUtf8(written.name.back());
  const std::string viewName = utf16ToUtf8(view.name);
  const SourceColumns& columns = columnsOf(view);
  const SourceColumn* found = columns.find(written.name.back());
  if (found == nullptr) {
    unresolved(written, text + ": view " + viewName +
                            (columns.whyNotAllNamed.empty()
                                 ? " has no column " + column
                                 : ": its columns cannot be told: " + columns.whyNotAllNamed));
  }
  if (found->type == nullptr) {
    throw UnresolvedType(Status::kInvalidArgument, found->place,
                         text + ": the type of column " + column + " of view " + viewName +
                             " cannot be told: " + found->unknownWhy);
  }
  return found->type;
}

ResolvedType NameResolver::resolve(const TypeExpr& type, const Package* scope) const {
  const TypeExpr* current = &type;
  std::vector<const void*> followed;  // the declarations of the chain, in order
  std::unordered_set<const void*> seen;
  std::vector<const TypeExpr*> chain;
  while (true) {
    Step step;
    const std::vector<std::u16string>& name = current->name;
    auto alias = [&](const TypeExpr& next, const Package* nextScope, const void* declaration) {
      step.next = &next;
      step.scope = nextScope;
      step.declaration = declaration;
    };
    auto result = [&](Kind kind) {
      ResolvedType resolved;
      resolved.kind = kind;
      return resolved;
    };

    const std::size_t ownParts = current->attribute == TypeExpr::Attribute::kType ? 2 : 1;
    if (std::optional<std::string> fault = qualifierFault(name, ownParts)) {
      std::string stub;
      if (current->isRef) {
        stub = typeStub(name);
      } else if (current->attribute == TypeExpr::Attribute::kNone) {
        stub = name.size() == 2 ? packageOrTypeStub(name) : "";
      } else if (current->attribute == TypeExpr::Attribute::kType) {
        stub = tableStub({name.begin(), name.end() - 1}, scriptName({name.back()}) + " type");
      } else {
        stub = tableStub(name, "the columns that the sources name, with their types");
      }
      unresolved(*current, utf16ToUtf8(current->text()) + ": " + *fault + stub);
    }

    if (current->isRef) {
      const SchemaType* target = findSchemaType(name);
      if (target == nullptr || target->kind != SchemaType::Kind::kObject) {
        unresolved(*current, "REF needs an object type, and no input defines an object type " +
                                 utf16ToUtf8(current->text().substr(4)));
      }
      ResolvedType resolved = result(Kind::kObjectRef);
      resolved.dataType = 110;
      resolved.schemaType = target;
      return resolved;
    }

    if (current->attribute == TypeExpr::Attribute::kNone) {
      const Package* package = nullptr;
      const std::u16string* typeName = nullptr;
      if (name.size() == 1 && scope != nullptr) {
        package = scope;
        typeName = &name[0];
      } else if (name.size() == 2 && findPackage(name[0]) != nullptr) {
        package = findPackage(name[0]);
        typeName = &name[1];
      } else if (name.size() == 3 && findPackage(name[1]) != nullptr) {
        package = findPackage(name[1]);
        typeName = &name[2];
      }
      if (package != nullptr) {
        if (auto found = package->types.find(*typeName); found != package->types.end()) {
          const PackageType& declared = found->second;
          ResolvedType resolved;
          resolved.package = package;
          resolved.packageType = &declared;
          switch (declared.kind) {
            case PackageType::Kind::kSubtype:
              alias(declared.base, package, &declared);
              break;
            case PackageType::Kind::kRecord:
              resolved.kind = Kind::kRecord;
              resolved.dataType = 250;
              return resolved;
            case PackageType::Kind::kRefCursor:
              resolved.kind = Kind::kRefCursor;
              resolved.dataType = 102;
              return resolved;
            default:
              resolved.kind = Kind::kPackageCollection;
              resolved.dataType = 251;
              return resolved;
          }
        } else if (name.size() > 1) {
          std::vector<std::u16string_view> types;
          addKeys(package->types, types);
          unresolved(*current, "package " + utf16ToUtf8(package->name) + " declares no type " +
                                   utf16ToUtf8(*typeName) + meantNames(*typeName, types));
        }
      }
      if (step.next == nullptr) {
        if (const SchemaType* schemaType = findSchemaType(name)) {
          ResolvedType resolved =
              result(schemaType->kind == SchemaType::Kind::kObject ? Kind::kObjectType
                                                                   : Kind::kSchemaCollection);
          resolved.dataType = 108;
          resolved.schemaType = schemaType;
          return resolved;
        }
        if (name.size() == 1) {
          if (std::optional<ResolvedType> builtin = builtinType(*current)) {
            return *builtin;
          }
        }
        std::vector<std::u16string_view> types(std::begin(kBuiltinNames), std::end(kBuiltinNames));
        addKeys(tree_.types, types);
        if (scope != nullptr) {
          addKeys(scope->types, types);
        }
        unresolved(*current, utf16ToUtf8(current->text()) +
                                 " is not a type that any input defines" +
                                 meantNames(name.back(), types) + typeStub(name));
      }
    } else if (current->attribute == TypeExpr::Attribute::kType) {
      const Table* table = name.size() >= 2 ? findTable({name.begin(), name.end() - 1}) : nullptr;
      const Package* package = name.size() == 1   ? scope
                               : name.size() == 2 ? findPackage(name[0])
                               : name.size() == 3 ? findPackage(name[1])
                                                  : nullptr;
      if (table != nullptr) {
        auto column = std::find_if(table->columns.begin(), table->columns.end(),
                                   [&](const Field& field) { return field.name == name.back(); });
        if (column == table->columns.end()) {
          std::vector<std::u16string_view> columns;
          for (const Field& field : table->columns) {
            columns.emplace_back(field.name);
          }
          unresolved(*current, utf16ToUtf8(current->text()) + ": table " +
                                   utf16ToUtf8(table->name) + " has no column " +
                                   utf16ToUtf8(name.back()) + meantNames(name.back(), columns));
        }
        alias(column->type, nullptr, &*column);
      } else if (const View* view =
                     name.size() >= 2 ? findView({name.begin(), name.end() - 1}) : nullptr) {
        alias(*viewColumnType(*current, *view), nullptr, &*view);
      } else if (package != nullptr && package->variables.contains(name.back())) {
        const Variable& variable = package->variables.at(name.back());
        alias(variable.type, package, &variable);
      } else {
        const std::vector<std::u16string> owner(name.begin(), name.end() - 1);
        std::vector<std::u16string_view> near;
        if (name.size() == 1 && scope != nullptr) {
          addKeys(scope->variables, near);
        } else if (name.size() >= 2) {
          addKeys(tree_.tables, near);
          addKeys(tree_.views, near);
          addKeys(tree_.packages, near);
        }
        unresolved(
            *current,
            utf16ToUtf8(current->text()) + ": no input holds a table column or package variable " +
                utf16ToUtf8(current->text().substr(0, current->text().size() - 5)) +
                meantNames(name.size() == 1 ? name.back() : owner.back(), near) +
                (owner.empty() ? "" : tableStub(owner, scriptName({name.back()}) + " type")));
      }
    } else if (current->attribute == TypeExpr::Attribute::kPrimaryKey) {
      const Table* table = findTable(name);
      if (table == nullptr) {
        std::vector<std::u16string_view> tables;
        addKeys(tree_.tables, tables);
        unresolved(*current, utf16ToUtf8(current->text()) + ": no input holds a table " +
                                 utf16ToUtf8(current->text().substr(11)) +
                                 meantNames(name.back(), tables));
      }
      const auto key =
          table->primaryKey
              ? std::find_if(table->columns.begin(), table->columns.end(),
                             [&](const Field& field) { return field.name == *table->primaryKey; })
              : table->columns.end();
      if (key == table->columns.end()) {
        unresolved(*current, utf16ToUtf8(current->text()) + ": table " + utf16ToUtf8(table->name) +
                                 " has no primary key of one column in its CREATE TABLE; name "
                                 "the column: REFERENCES " +
                                 utf16ToUtf8(table->name) + " (column)");
      }
      alias(key->type, nullptr, &*key);
    } else {
      const Package* package = name.size() == 1   ? scope
                               : name.size() == 2 ? findPackage(name[0])
                               : name.size() == 3 ? findPackage(name[1])
                                                  : nullptr;
      if (package != nullptr && package->cursors.contains(name.back())) {
        ResolvedType resolved = result(Kind::kCursorRow);
        resolved.dataType = 250;
        resolved.package = package;
        resolved.cursor = &package->cursors.at(name.back());
        return resolved;
      }
      if (const Table* table = findTable(name)) {
        ResolvedType resolved = result(Kind::kTableRow);
        resolved.dataType = 250;
        resolved.table = table;
        return resolved;
      }
      if (const View* view = findView(name)) {
        ResolvedType resolved = result(Kind::kViewRow);
        resolved.dataType = 250;
        resolved.view = view;
        return resolved;
      }
      std::vector<std::u16string_view> rows;
      addKeys(tree_.tables, rows);
      addKeys(tree_.views, rows);
      if (package != nullptr) {
        addKeys(package->cursors, rows);
      }
      unresolved(*current,
                 utf16ToUtf8(current->text()) + ": no input holds a table or cursor " +
                     utf16ToUtf8(current->text().substr(0, current->text().size() - 8)) +
                     meantNames(name.back(), rows) +
                     tableStub(name, "the columns that the sources name, with their types"));
    }

    // Follow the alias, unless the chain has come round to where it was.
    chain.push_back(current);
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
    scope = step.scope;
  }
}

}  // namespace codewiz::source
