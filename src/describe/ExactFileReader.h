#pragma once

#include <string_view>

#include "describe/DescribeFileStore.h"

namespace codewiz::describe_file {

// Reads one describe file event by event with nlohmann's parser, into the
// store whose last source name is the file's. Slower than the fast reader, it
// finds every fault itself and throws DescribeFileError with its exact place
// on the first.
class ExactFileReader {
 public:
  static void read(DescribeFileDatabase::Store& store, std::string_view text);
};

}  // namespace codewiz::describe_file
