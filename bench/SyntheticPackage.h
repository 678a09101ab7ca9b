#pragma once

#include <cstddef>
#include <string>

namespace codewiz::bench {

// The package that the synthetic describe files describe.
inline constexpr const char* kSyntheticPackage = "BENCH_PKG";

// A describe file (JSON) of one package with `subprograms` subprograms: each
// has 0 to 12 arguments of every kind the wizard handles (scalars of several
// codes in every mode, records, object types and collections through RefTDO,
// index-by arrays, large objects, result sets), records and object types
// nested three levels deep, functions and procedures, and overloads (some
// subprograms share the name of the one before). The same count always gives
// the same text.
std::string makeDescribeFile(std::size_t subprograms);

// The same package spread over `parts` files read together, for files that
// must stay small: part 1 holds the package, whose list of subprograms refers
// to their descriptions, and the named types; each part (from 1) holds the
// descriptions of its share of the subprograms, as stored objects of their
// own. One part is makeDescribeFile's text.
std::string makeDescribeFilePart(std::size_t subprograms, std::size_t part, std::size_t parts);

// The name of the subprogram in the middle of the package (position
// subprograms / 2 + 1), for the single-subprogram operations.
std::string middleSubprogramName(std::size_t subprograms);

}  // namespace codewiz::bench
