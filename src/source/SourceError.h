#pragma once

#include <stdexcept>

namespace codewiz::source {

// A source that cannot be read: "FILE:LINE:COLUMN: what was expected, what was
// found", or "FILE: what is wrong" for a file that cannot be opened.
class SourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace codewiz::source
