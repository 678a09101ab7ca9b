#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "source/DescriptionNode.h"
#include "source/NameResolver.h"
#include "source/SourceTree.h"

namespace codewiz::source {

// Builds the descriptions that the describe facility reports for the stored
// objects of the sources: a package with its subprograms and their argument
// entries, and the named types that the entries refer to.
//
// A subprogram whose arguments cannot be described (a type that no input
// defines, a cycle, a description too large) keeps its place in the list, but
// reading its "Arguments" fails with FILE:LINE:COLUMN and the reason: the
// loader then leaves it out with a warning, and the others are written.
class DescriptionBuilder {
 public:
  // The most argument entries that one subprogram's description may hold, at
  // every level together, and all subprograms of a package together.
  // Composite types may nest one another many times over: a few lines of
  // source could otherwise stand for more entries than memory holds.
  static constexpr std::size_t kMaxEntries = 100'000;
  static constexpr std::size_t kMaxPackageEntries = 200'000;
  // The deepest nesting of composite types, as deep as the loader reads.
  static constexpr std::size_t kMaxNesting = 63;

  explicit DescriptionBuilder(const SourceTree& tree) : tree_(tree), resolver_(tree) {}

  std::shared_ptr<MetadataObject> describePackage(const Package& package);
  // A named type's own description, the value of "RefTDO": one object for
  // each type, whichever entries refer to it.
  std::shared_ptr<MetadataObject> describeType(const SchemaType& type);

 private:
  std::shared_ptr<DescriptionNode> subprogram(const Package& package, const Subprogram& subprogram);
  void addEntry(DescriptionNode& list, const std::u16string& name, const TypeExpr& type,
                const Package* scope, const std::u16string& iomode, const std::string& context);
  void addArgument(DescriptionNode& arguments, const std::u16string& name, const TypeExpr& type,
                   const Package& package, const std::u16string& iomode,
                   const std::string& context);
  std::shared_ptr<DescriptionNode> entry(const std::u16string& name, const TypeExpr& type,
                                         const Package* scope, const std::u16string& iomode);
  std::shared_ptr<DescriptionNode> innerList(const ResolvedType& type, const TypeExpr& written,
                                             const std::u16string& iomode);
  void addObjectAttributes(DescriptionNode& list, const SchemaType& type,
                           const std::u16string& iomode);
  void addCursorFields(DescriptionNode& list, const ResolvedType& type,
                       const std::u16string& iomode);
  void addViewColumns(DescriptionNode& list, const View& view, const std::u16string& iomode);
  void addSourceColumn(DescriptionNode& list, const std::u16string& name,
                       const SourceColumn& column, const std::string& source,
                       const std::u16string& iomode, const std::string& context);
  std::shared_ptr<DescriptionNode> namedType(const SchemaType& type);
  const ResolvedType& resolve(const TypeExpr& type, const Package* scope);

  const SourceTree& tree_;
  NameResolver resolver_;
  std::map<const SchemaType*, std::shared_ptr<DescriptionNode>> namedTypes_;
  // Each written type stands in one scope, so it resolves the same each time.
  std::unordered_map<const TypeExpr*, ResolvedType> resolved_;
  std::vector<const void*> expanding_;  // the composite types being expanded, outermost first
  std::size_t entries_ = 0;             // of the subprogram being described
  std::size_t packageEntries_ = 0;      // of the package
};

}  // namespace codewiz::source
