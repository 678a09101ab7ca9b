#pragma once

#include <cstdint>
#include <string>

#include "metadata/DescriptionVocabulary.h"

namespace codewiz {

class PelgraPackage;

// Writes a loaded package as a describe file (JSON, UTF-8): the package under
// its name in upper case, as the describe facility knows stored objects; its
// subprograms in order; every argument entry with exactly the attributes that
// the loader reads; and each named type once, as an object of its own that the
// entries refer to with {"ref": ...}. The text comes from the package's model,
// so reading it back loads the same model and gives the same generated text.
// It is deterministic and diffs well: one key order, two-space indent, a line
// end at the end, the named types after the package in the order of their
// names. It is ASCII: other characters are written as \u escapes.
class DescribeFileWriter {
 public:
  // Throws a Failure for a package without a list of subprograms (as the
  // generation operations do), for a type name that stands for two different
  // kinds of type or that is the package's own name, and for a text larger
  // than a describe file may be (`maxBytes`, the reader's bound).
  static std::string write(const PelgraPackage& package,
                           std::uintmax_t maxBytes = description::kMaxDescribeFileBytes);
};

}  // namespace codewiz
