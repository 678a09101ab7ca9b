/*
 * Builds the tree of attributes that describes a package's subprograms and their arguments, or a
 * named schema type. Each argument becomes an entry, and a structured type puts entries for its
 * fields or elements one level below, so entry, innerList and addEntry call each other down to the
 * scalars. A type that cannot be resolved or expanded, at whatever depth, fails only the argument
 * list of its subprogram, and the next subprogram goes on. Two caches are keyed by the addresses
 * of parsed types, so the source tree must stay in place while the builder is in use.
 */
#include "source/DescriptionBuilder.h"

#include <algorithm>
#include <unordered_set>

#include "common/Text.h"
#include "metadata/DescriptionVocabulary.h"

namespace codewiz::source {

namespace {

using namespace description;
namespace key = description::attribute;

std::u16string modeText(ParameterMode mode) {
  switch (mode) {
    case ParameterMode::kOut:
      return u"out";
    case ParameterMode::kInOut:
      return u"in/out";
    case ParameterMode::kIn:
      break;
  }
  return u"in";
}

// Gives the address of the declaration behind the type, which identifies it while it is being
// expanded; nullptr means that nothing is listed below it. A REF falls under the default, so an
// object type may hold a REF to itself without counting as a loop.
const void* declarationOf(const ResolvedType& type) {
  switch (type.kind) {
    case ResolvedType::Kind::kRecord:
    case ResolvedType::Kind::kPackageCollection:
      return type.packageType;
    case ResolvedType::Kind::kObjectType:
    case ResolvedType::Kind::kSchemaCollection:
      return type.schemaType;
    case ResolvedType::Kind::kTableRow:
      return type.table;
    case ResolvedType::Kind::kCursorRow:
      return type.cursor;
    case ResolvedType::Kind::kViewRow:
      return type.view;
    default:
      return nullptr;
  }
}

// A description that would hold more entries than allowed: reported for the
// argument it belongs to, without the path down to where the count ran over.
struct DescriptionTooLarge {
  std::string why;
};

// Pops the type off the chain whichever way its expansion ends.
class Expanding {
 public:
  Expanding(std::vector<const void*>& chain, const void* declaration) : chain_(chain) {
    chain_.push_back(declaration);
  }
  // The destructor pops whatever is last, so guards must end in the reverse order of their making,
  // as local variables do. A copy would pop twice, which is why copying is off. Since exceptions
  // pop too, the chain is empty again for the next subprogram.
  ~Expanding() { chain_.pop_back(); }
  Expanding(const Expanding&) = delete;
  Expanding& operator=(const Expanding&) = delete;

 private:
  std::vector<const void*>& chain_;
};

}  // namespace

std::shared_ptr<MetadataObject> DescriptionBuilder::describePackage(const Package& package) {
  auto list = std::make_shared<DescriptionNode>();
  // Counts over all subprograms of this package, while entries_ starts again for each. Entries of
  // a subprogram that fails stay counted, so once the package limit is passed, every later
  // callable subprogram with arguments fails too.
  packageEntries_ = 0;
  // No subprogram of a package that only named units may call is written:
  // the database says so once for the package (SourceDatabase::warningFor).
  for (std::size_t i = 0; !package.uncallable && i < package.subprograms.size(); ++i) {
    const Subprogram& declared = package.subprograms[i];
    list->add(declared.name, std::shared_ptr<MetadataObject>(subprogram(package, declared)));
  }
  auto description = std::make_shared<DescriptionNode>(kPackageType);
  description->add(wide(key::kSubprograms), std::shared_ptr<MetadataObject>(list));
  return description;
}

std::shared_ptr<MetadataObject> DescriptionBuilder::describeType(const SchemaType& type) {
  return namedType(type);
}

std::shared_ptr<DescriptionNode> DescriptionBuilder::subprogram(const Package& package,
                                                                const Subprogram& declared) {
  auto description =
      std::make_shared<DescriptionNode>(declared.isFunction ? kFunctionType : kProcedureType);
  const std::string name = utf16ToUtf8(declared.name);
  if (declared.uncallable) {
    description->addFailing(
        wide(key::kArguments),
        Failure(Status::kInvalidArgument,
                tree_.placeText(declared.uncallable->place) + ": " + declared.uncallable->why));
    return description;
  }
  entries_ = 0;
  try {
    // The list is attached only after its last argument is done, so a description holds either all
    // arguments or the failure, never a part of them.
    auto arguments = std::make_shared<DescriptionNode>();
    if (declared.isFunction) {
      addArgument(*arguments, u"", declared.returnType, package, u"out",
                  "the return value of " + name);
    }
    for (const Parameter& parameter : declared.parameters) {
      addArgument(*arguments, parameter.name, parameter.type, package, modeText(parameter.mode),
                  "parameter " + utf16ToUtf8(parameter.name) + " of " + name);
    }
    description->add(wide(key::kArguments), std::shared_ptr<MetadataObject>(arguments));
  } catch (const UnresolvedType& unresolved) {
    description->addFailing(wide(key::kArguments),
                            Failure(unresolved.status(),
                                    tree_.placeText(unresolved.place()) + ": " + unresolved.why()));
  }
  return description;
}

void DescriptionBuilder::addArgument(DescriptionNode& arguments, const std::u16string& name,
                                     const TypeExpr& type, const Package& package,
                                     const std::u16string& iomode, const std::string& context) {
  try {
    // DescriptionTooLarge is no UnresolvedType and so passes the handlers in addEntry without
    // gathering context at each level. Here it becomes one, with the place and name of the
    // argument.
    addEntry(arguments, name, type, &package, iomode, context);
  } catch (const DescriptionTooLarge& tooLarge) {
    throw UnresolvedType(Status::kOutOfMemory, type.place, context + ": " + tooLarge.why);
  }
}

void DescriptionBuilder::addEntry(DescriptionNode& list, const std::u16string& name,
                                  const TypeExpr& type, const Package* scope,
                                  const std::u16string& iomode, const std::string& context) {
  try {
    list.add(name, std::shared_ptr<MetadataObject>(entry(name, type, scope, iomode)));
  } catch (const UnresolvedType& unresolved) {
    // Each level puts its own context in front on the way up, while the place stays that of the
    // innermost fault: a message reads `parameter P of RUN: field F of R: ...`.
    throw UnresolvedType(unresolved.status(), unresolved.place(),
                         context + ": " + unresolved.why());
  }
}

std::shared_ptr<DescriptionNode> DescriptionBuilder::entry(const std::u16string& name,
                                                           const TypeExpr& type,
                                                           const Package* scope,
                                                           const std::u16string& iomode) {
  // Nested entries count as well, and they count before their type is resolved. Entry number
  // kMaxEntries is still made; the next one throws.
  if (++entries_ > kMaxEntries) {
    throw DescriptionTooLarge{"its description would hold more than " +
                              std::to_string(kMaxEntries) + " argument entries"};
  }
  if (++packageEntries_ > kMaxPackageEntries) {
    throw DescriptionTooLarge{"the package's description would hold more than " +
                              std::to_string(kMaxPackageEntries) + " argument entries"};
  }
  const ResolvedType& resolved = resolve(type, scope);
  auto description = std::make_shared<DescriptionNode>();
  description->add(wide(key::kName), name);
  description->add(wide(key::kDataType), std::int32_t{resolved.dataType});
  if (resolved.kind == ResolvedType::Kind::kObjectType ||
      resolved.kind == ResolvedType::Kind::kSchemaCollection) {
    description->add(wide(key::kTypeName), resolved.schemaType->name);
    description->add(wide(key::kRefTdo),
                     std::shared_ptr<MetadataObject>(namedType(*resolved.schemaType)));
  } else if (resolved.kind == ResolvedType::Kind::kObjectRef) {
    description->add(wide(key::kTypeName), resolved.schemaType->name);
  }
  description->add(wide(key::kIoMode), iomode);
  description->add(wide(key::kDataSize), resolved.dataSize);
  description->add(wide(key::kPrecision), resolved.precision);
  description->add(wide(key::kScale), resolved.scale);
  description->add(wide(key::kNextLevelArguments),
                   std::shared_ptr<MetadataObject>(innerList(resolved, type, iomode)));
  return description;
}

// Lists what lies one level below the type; the list is empty for scalars and REFs. `written` is
// the type as the source has it and serves only the place and text of messages.
std::shared_ptr<DescriptionNode> DescriptionBuilder::innerList(const ResolvedType& type,
                                                               const TypeExpr& written,
                                                               const std::u16string& iomode) {
  auto list = std::make_shared<DescriptionNode>();
  const void* declaration = declarationOf(type);
  if (declaration == nullptr) {
    return list;
  }
  // Only types on the way down from the argument are on the chain, so two fields of the same
  // record type side by side are fine, while a record that reaches itself through a collection is
  // caught. This check comes before the depth limit so that a loop is reported as a loop and not
  // as deep nesting.
  if (std::find(expanding_.begin(), expanding_.end(), declaration) != expanding_.end()) {
    throw UnresolvedType(Status::kOutOfStackSpace, written.place,
                         utf16ToUtf8(written.text()) + " holds itself among its own fields");
  }
  if (expanding_.size() >= kMaxNesting) {
    throw UnresolvedType(Status::kOutOfStackSpace, written.place,
                         "its types nest deeper than " + std::to_string(kMaxNesting) + " levels");
  }
  const Expanding guard(expanding_, declaration);

  switch (type.kind) {
    case ResolvedType::Kind::kRecord:
      for (const Field& field : type.packageType->fields) {
        // Field types are resolved in the package that declares the record, which need not be the
        // one whose subprogram is described. The schema-level cases below pass nullptr, as their
        // types belong to no package.
        addEntry(*list, field.name, field.type, type.package, iomode,
                 "field " + utf16ToUtf8(field.name) + " of " + utf16ToUtf8(type.packageType->name));
      }
      break;
    case ResolvedType::Kind::kPackageCollection:
      addEntry(*list, u"", type.packageType->base, type.package, iomode,
               "the element of " + utf16ToUtf8(type.packageType->name));
      break;
    case ResolvedType::Kind::kObjectType:
      addObjectAttributes(*list, *type.schemaType, iomode);
      break;
    case ResolvedType::Kind::kSchemaCollection:
      addEntry(*list, u"ELEMENT", type.schemaType->element, nullptr, iomode,
               "the element of " + utf16ToUtf8(type.schemaType->name));
      break;
    case ResolvedType::Kind::kTableRow:
      for (const Field& column : type.table->columns) {
        addEntry(*list, column.name, column.type, nullptr, iomode,
                 "column " + utf16ToUtf8(column.name) + " of " + utf16ToUtf8(type.table->name));
      }
      break;
    case ResolvedType::Kind::kCursorRow:
      addCursorFields(*list, type, iomode);
      break;
    case ResolvedType::Kind::kViewRow:
      addViewColumns(*list, *type.view, iomode);
      break;
    default:
      break;
  }
  return list;
}

// The supertype's attributes first, from the root of the hierarchy down.
void DescriptionBuilder::addObjectAttributes(DescriptionNode& list, const SchemaType& type,
                                             const std::u16string& iomode) {
  // Climbs from the type to its root, then writes the levels in reverse: for C under B under A the
  // vector is {C, B, A} and A's attributes come first. `seen` starts with the type itself, so a
  // loop straight back to it is caught too. Without the set such a climb would not end, because
  // supertypes never go on the expanding_ chain.
  std::vector<const SchemaType*> hierarchy{&type};
  std::unordered_set<const SchemaType*> seen{&type};
  while (hierarchy.back()->supertype) {
    const TypeExpr& supertype = *hierarchy.back()->supertype;
    const SchemaType* parent = resolver_.findSchemaType(supertype.name);
    // A supertype that turns out to be a collection is refused like one that is not found. A fault
    // in the name's qualifier, if there is one, gives the more exact reason.
    if (parent == nullptr || parent->kind != SchemaType::Kind::kObject) {
      const std::optional<std::string> fault = resolver_.qualifierFault(supertype.name, 1);
      throw UnresolvedType(
          Status::kInvalidArgument, supertype.place,
          "the supertype " + utf16ToUtf8(supertype.text()) + " of " +
              utf16ToUtf8(hierarchy.back()->name) +
              (fault ? ": " + *fault : " is not an object type that any input defines"));
    }
    if (!seen.insert(parent).second) {
      throw UnresolvedType(Status::kOutOfStackSpace, supertype.place,
                           "the type " + utf16ToUtf8(parent->name) + " is its own supertype");
    }
    hierarchy.push_back(parent);
  }
  for (auto level = hierarchy.rbegin(); level != hierarchy.rend(); ++level) {
    for (const Field& attribute : (*level)->attributes) {
      addEntry(list, attribute.name, attribute.type, nullptr, iomode,
               "attribute " + utf16ToUtf8(attribute.name) + " of " + utf16ToUtf8((*level)->name));
    }
  }
}

void DescriptionBuilder::addCursorFields(DescriptionNode& list, const ResolvedType& type,
                                         const std::u16string& iomode) {
  const Cursor& cursor = *type.cursor;
  const std::string context = "cursor " + utf16ToUtf8(cursor.name);
  if (cursor.returnType) {
    const ResolvedType& row = resolve(*cursor.returnType, type.package);
    if (row.kind != ResolvedType::Kind::kRecord && row.kind != ResolvedType::Kind::kTableRow &&
        row.kind != ResolvedType::Kind::kCursorRow) {
      throw UnresolvedType(
          Status::kInvalidArgument, cursor.returnType->place,
          context + " returns " + utf16ToUtf8(cursor.returnType->text()) + ", which is no record");
    }
    // The row is expanded for its fields alone, which move up into the cursor's own list with no
    // entry for the row between. The cursor is already on the chain, so one that returns its own
    // row type is caught as a loop.
    std::shared_ptr<DescriptionNode> fields = innerList(row, *cursor.returnType, iomode);
    for (std::int32_t i = 0; i < fields->count(); ++i) {
      auto field = fields->attribute(i);
      list.add(field->name(), field->value());
    }
    return;
  }
  if (std::optional<std::string> fault = resolver_.qualifierFault(cursor.table, 1)) {
    throw UnresolvedType(Status::kInvalidArgument, cursor.place,
                         context + " selects from " +
                             utf16ToUtf8(cursor.table.front() + u"." + cursor.table.back()) +
                             ", and " + *fault);
  }
  // With an empty column list there is nothing to look up, so `source` stays null and both
  // failures share the test below, each with its own message.
  const SourceColumns* source =
      cursor.columns.empty() ? nullptr : resolver_.findColumns(cursor.table);
  if (source == nullptr) {
    throw UnresolvedType(Status::kInvalidArgument, cursor.place,
                         cursor.columns.empty()
                             ? context +
                                   " has no RETURN type, and its fields cannot be told "
                                   "from its query; declare it with RETURN"
                             : context + " selects from a table or view that no input holds");
  }
  const std::string sourceName =
      (resolver_.findTable(cursor.table) != nullptr ? "table " : "view ") +
      utf16ToUtf8(cursor.table.back());
  // The source must have all its columns named, even when the cursor selects only some of them.
  if (!source->whyNotAllNamed.empty()) {
    throw UnresolvedType(
        Status::kInvalidArgument, cursor.place,
        context + ": the columns of " + sourceName + " cannot be told: " + source->whyNotAllNamed);
  }
  for (const Cursor::Column& selected : cursor.columns) {
    const bool all = selected.column == u"*";
    const SourceColumn* only = all ? nullptr : source->find(selected.column);
    if (!all && only == nullptr) {
      throw UnresolvedType(
          Status::kInvalidArgument, selected.place,
          context + ": " + sourceName + " has no column " + utf16ToUtf8(selected.column));
    }
    for (const SourceColumn& column : source->columns) {
      // A star takes every source column under its own name; any other selection takes one column
      // under the field's name. For a source with A and B, the list `b x, *` gives X, A, B. The
      // match is by address, so find has to return a pointer into source->columns.
      if (all || &column == only) {
        addSourceColumn(list, all ? column.name : selected.field, column, sourceName, iomode,
                        "column " + utf16ToUtf8(column.name) + " of " + context);
      }
    }
  }
}

void DescriptionBuilder::addViewColumns(DescriptionNode& list, const View& view,
                                        const std::u16string& iomode) {
  const std::string viewName = "view " + utf16ToUtf8(view.name);
  const SourceColumns& columns = resolver_.columnsOf(view);
  if (!columns.whyNotAllNamed.empty()) {
    throw UnresolvedType(
        Status::kInvalidArgument, view.place,
        "the columns of " + viewName + " cannot be told: " + columns.whyNotAllNamed);
  }
  for (const SourceColumn& column : columns.columns) {
    addSourceColumn(list, column.name, column, viewName, iomode,
                    "column " + utf16ToUtf8(column.name) + " of " + viewName);
  }
}

void DescriptionBuilder::addSourceColumn(DescriptionNode& list, const std::u16string& name,
                                         const SourceColumn& column, const std::string& source,
                                         const std::u16string& iomode, const std::string& context) {
  // Checked only for a column that is used, so one of unknown type does no harm to a cursor that
  // does not select it.
  if (column.type == nullptr) {
    throw UnresolvedType(Status::kInvalidArgument, column.place,
                         "the type of column " + utf16ToUtf8(column.name) + " of " + source +
                             " cannot be told: " + column.unknownWhy);
  }
  addEntry(list, name, *column.type, nullptr, iomode, context);
}

// Keyed by the address of the expression, so `scope` counts only on the first call for it; a
// resolve that throws stores nothing. Callers keep the reference while nested calls add more
// results, so the map has to be of a kind that leaves references valid on insertion.
const ResolvedType& DescriptionBuilder::resolve(const TypeExpr& type, const Package* scope) {
  auto found = resolved_.find(&type);
  if (found == resolved_.end()) {
    found = resolved_.emplace(&type, resolver_.resolve(type, scope)).first;
  }
  return found->second;
}

// One node per type is shared by all entries that name it, so it must not be changed for the sake
// of a single entry. It holds codes only and no attributes of the type, hence a type that contains
// itself cannot make this recurse.
std::shared_ptr<DescriptionNode> DescriptionBuilder::namedType(const SchemaType& type) {
  std::shared_ptr<DescriptionNode>& description = namedTypes_[&type];
  if (!description) {
    description = std::make_shared<DescriptionNode>(kNamedTypeType);
    if (type.kind == SchemaType::Kind::kObject) {
      description->add(wide(key::kTypeCode), kObjectTypeCode);
    } else {
      description->add(wide(key::kTypeCode), kCollectionTypeCode);
      description->add(wide(key::kCollectionTypeCode),
                       type.kind == SchemaType::Kind::kVarray ? kVarrayCode : kNestedTableCode);
    }
  }
  return description;
}

}  // namespace codewiz::source
