#pragma once

#include <cstddef>
#include <string>

namespace codewiz::bench {

// A Pelgra script of at least `bytes` bytes, as a large schema's install
// script looks: for each of many modules a table, an object type with its
// body, a package specification (records, index-by tables, a cursor,
// constants, eleven subprograms with defaults and overloads) and the
// package's body with nested blocks, all with comments and the script tool's
// commands. The same size always gives the same text.
std::string makePelgraScript(std::size_t bytes);

}  // namespace codewiz::bench
