#include "source/NameResolver.h"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <vector>

#include "common/Text.h"

namespace codewiz {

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
  if (name.empty() || name.size() > 2) {
    return nullptr;
  }
  auto found = tree_.types.find(name.back());
  return found == tree_.types.end() ? nullptr : &found->second;
}

const Table* NameResolver::findTable(const std::vector<std::u16string>& name) const {
  if (name.empty() || name.size() > 2) {
    return nullptr;
  }
  auto found = tree_.tables.find(name.back());
  return found == tree_.tables.end() ? nullptr : &found->second;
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
          unresolved(*current, "package " + utf16ToUtf8(package->name) + " declares no type " +
                                   utf16ToUtf8(*typeName));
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
        unresolved(*current,
                   utf16ToUtf8(current->text()) + " is not a type that any input defines");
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
          unresolved(*current, utf16ToUtf8(current->text()) + ": table " +
                                   utf16ToUtf8(table->name) + " has no column " +
                                   utf16ToUtf8(name.back()));
        }
        alias(column->type, nullptr, &*column);
      } else if (package != nullptr && package->variables.contains(name.back())) {
        const Variable& variable = package->variables.at(name.back());
        alias(variable.type, package, &variable);
      } else {
        unresolved(*current,
                   utf16ToUtf8(current->text()) +
                       ": no input holds a table column or package variable " +
                       utf16ToUtf8(current->text().substr(0, current->text().size() - 5)));
      }
    } else if (current->attribute == TypeExpr::Attribute::kPrimaryKey) {
      const Table* table = findTable(name);
      if (table == nullptr) {
        unresolved(*current, utf16ToUtf8(current->text()) + ": no input holds a table " +
                                 utf16ToUtf8(current->text().substr(11)));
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
      unresolved(*current, utf16ToUtf8(current->text()) + ": no input holds a table or cursor " +
                               utf16ToUtf8(current->text().substr(0, current->text().size() - 8)));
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

}  // namespace codewiz
