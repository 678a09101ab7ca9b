#pragma once

#include <stdexcept>

namespace codewiz {

// A fault of a describe file, with the place where it is: "FILE:LINE:COLUMN:
// what is wrong" (lines and columns from 1, columns counting characters).
class DescribeFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace codewiz
