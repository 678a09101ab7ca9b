#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "source/NameResolver.h"
#include "source/SourceTree.h"

namespace codewiz::source {

// What the resolver says of a name it cannot resolve: the names probably
// meant, and a stub script that declares what the database supplies.

[[noreturn]] void unresolved(const TypeExpr& type, std::string why);

// " (did you mean A?)", " (did you mean A or B?)": the names nearest to
// `name`, when they are near enough to be meant; one pass over them.
std::string meantNames(std::u16string_view name,
                       const std::vector<std::u16string_view>& candidates);

template <typename Map>
void addKeys(const Map& map, std::vector<std::u16string_view>& names) {
  for (const auto& entry : map) {
    names.emplace_back(entry.first);
  }
}

// A name as a script writes it: in double quotes unless it reads the same
// without them.
std::string scriptName(const std::vector<std::u16string>& parts);

// What the database supplies, or another team's scripts create, a script of
// stand-ins declares.
std::string typeStub(const std::vector<std::u16string>& name);
// Q.T, where Q may be a package or a schema.
std::string packageOrTypeStub(const std::vector<std::u16string>& name);
std::string tableStub(const std::vector<std::u16string>& table, const std::string& columns);

}  // namespace codewiz::source
