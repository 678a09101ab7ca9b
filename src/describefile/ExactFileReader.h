#pragma once

#include <string_view>

#include "describefile/DescribeFileStore.h"

namespace codewiz::describe_file {

// Reads one describe file event by event with nlohmann's parser, into the
// file's part of the store. Slower than the fast reader, it finds every fault
// of the file itself and throws DescribeFileError with its exact place on the
// first; the part then holds the stored objects named before it.
class ExactFileReader {
 public:
  static void read(StorePart& part, std::string_view text);
};

}  // namespace codewiz::describe_file
