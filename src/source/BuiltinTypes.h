#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "source/NameResolver.h"
#include "source/SourceTree.h"

namespace codewiz::source {

// The built-in type that a name of one part writes, with the codes and sizes
// the describe facility reports for it.
std::optional<ResolvedType> builtinType(const TypeExpr& type);

// The built-in types of one word, for the names that a misspelt one was
// probably meant as.
void addBuiltinNames(std::vector<std::u16string_view>& names);

}  // namespace codewiz::source
