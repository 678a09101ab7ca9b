#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/Status.h"
#include "source/SourceTree.h"

namespace codewiz::source {

// What a written type stands for, once subtypes and %TYPE are followed.
struct ResolvedType {
  enum class Kind {
    kScalar,             // a built-in type: the codes below
    kRecord,             // a package RECORD type
    kPackageCollection,  // a package TABLE (index-by or not) or VARRAY type
    kRefCursor,          // a package REF CURSOR type
    kObjectType,         // a schema object type
    kSchemaCollection,   // a schema TABLE or VARRAY type
    kObjectRef,          // REF of a schema object type
    kTableRow,           // table%ROWTYPE
    kCursorRow,          // cursor%ROWTYPE
    kViewRow,            // view%ROWTYPE
  };

  Kind kind = Kind::kScalar;
  std::int16_t dataType = 0;
  std::int32_t dataSize = 0;
  std::int32_t precision = 0;
  std::int32_t scale = 0;
  const Package* package = nullptr;  // where a package type or cursor is declared
  const PackageType* packageType = nullptr;
  const SchemaType* schemaType = nullptr;
  const Table* table = nullptr;
  const Cursor* cursor = nullptr;
  const View* view = nullptr;
};

// A column of a table or view as a query selects it: the written type it
// has, or, for a column of a view, why that cannot be told.
struct SourceColumn {
  std::u16string name;
  const TypeExpr* type = nullptr;
  std::string unknownWhy;
  SourcePlace place;
};

// The columns of a table or view. Of a view whose query cannot be followed,
// only the names of its own column list are known, if it has one.
struct SourceColumns {
  std::vector<SourceColumn> columns;
  std::string whyNotAllNamed;  // empty when every column is known by name

  const SourceColumn* find(const std::u16string& name) const;
};

// A written type, or a field of one, that the description cannot be built
// for: a name that no input defines, a cycle, a description too large.
class UnresolvedType : public std::exception {
 public:
  UnresolvedType(Status status, SourcePlace place, std::string why)
      : status_(status), place_(place), why_(std::move(why)) {}

  Status status() const { return status_; }
  const SourcePlace& place() const { return place_; }
  const std::string& why() const { return why_; }
  const char* what() const noexcept override { return why_.c_str(); }

 private:
  Status status_;
  SourcePlace place_;
  std::string why_;
};

// Resolves names as the database does: inside the package first, then the
// schema objects of the sources, then the built-in types; `pkg.t` reaches the
// types of another package, and a schema prefix matches names without one;
// a qualifier that is neither a package nor a schema of the inputs binds
// nothing.
//
// The chain of names in NameResolver.cpp; the columns of tables and views in
// ViewColumns.cpp; the built-in types in BuiltinTypes.cpp; the hints of its
// messages in ResolverMessages.cpp.
class NameResolver {
 public:
  explicit NameResolver(const SourceTree& tree) : tree_(tree) {}

  // `scope` is the package the type is written in, or none for a schema type
  // or table. Throws UnresolvedType.
  ResolvedType resolve(const TypeExpr& type, const Package* scope) const;

  // The schema object type of that name, for the supertype of UNDER.
  const SchemaType* findSchemaType(const std::vector<std::u16string>& name) const;
  // The table of that name, [schema.]table, for the query of a cursor.
  const Table* findTable(const std::vector<std::u16string>& name) const;
  const View* findView(const std::vector<std::u16string>& name) const;
  // The columns of the table or view of that name, or none when no input
  // holds either. Throws UnresolvedType for views that select from each other.
  const SourceColumns* findColumns(const std::vector<std::u16string>& name) const;
  const SourceColumns& columnsOf(const View& view) const;
  // Why the first part of a name of more than `ownParts` parts qualifies
  // nothing: it must be a package of the inputs or a schema of them.
  std::optional<std::string> qualifierFault(const std::vector<std::u16string>& name,
                                            std::size_t ownParts) const;

 private:
  // One step along a chain of subtypes and %TYPE: either the type is known, or
  // it stands for another written type.
  struct Step {
    std::optional<ResolvedType> resolved = std::nullopt;
    const TypeExpr* next = nullptr;
    const Package* scope = nullptr;
    const void* declaration = nullptr;
  };
  Step stepFrom(const TypeExpr& written, const Package* scope) const;
  void checkQualifier(const TypeExpr& written) const;
  ResolvedType refTo(const TypeExpr& written) const;
  Step namedType(const TypeExpr& written, const Package* scope) const;
  Step packageType(const Package& package, const PackageType& declared) const;
  Step columnOrVariableType(const TypeExpr& written, const Package* scope) const;
  Step primaryKeyType(const TypeExpr& written) const;
  Step rowType(const TypeExpr& written, const Package* scope) const;

  bool isQualifier(const std::u16string& name) const;
  const Package* findPackage(const std::u16string& name) const;
  const Package* packageOf(const std::vector<std::u16string>& name, const Package* scope) const;
  template <typename Objects>
  const typename Objects::mapped_type* findObject(const Objects& objects,
                                                  const std::vector<std::u16string>& name) const;
  const SourceColumns& columnsOf(const Table& table) const;
  SourceColumns readColumns(const View& view) const;
  const TypeExpr* viewColumnType(const TypeExpr& written, const View& view) const;

  const SourceTree& tree_;
  // Each table's and view's columns, made once for all the lookups of one
  // description; the views being read, outermost first.
  mutable std::unordered_map<const void*, SourceColumns> columns_;
  mutable std::vector<const View*> readingViews_;
};

}  // namespace codewiz::source
