#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/Status.h"

namespace codewiz {

// A failure that the package loader trapped and passed over, kept on the
// package so that a front end can warn about it.
struct LoadIssue {
  int step = 0;                       // the loader step that failed
  std::optional<std::int32_t> entry;  // 0-based position in the subprogram list, for a pass
  std::u16string subprogram;          // the subprogram's name, once the pass has read it
  Status status = Status::kSuccess;
  std::string what;  // what could not be done, e.g. "could not read the argument list"
  std::string why;   // the failure's own detail
};

// One line for a warning: "subprogram LOG_TEXT (entry 2): could not read its
// argument list: ... (Type mismatch, 0x800A000D)".
std::string describeLoadIssue(const LoadIssue& issue);

}  // namespace codewiz
