#pragma once

#include <string>
#include <vector>

namespace codewiz {

// An input file, under the name that messages give it, with the names of the
// stored objects that it defines, in its order.
struct DescribedFile {
  std::string name;
  std::vector<std::u16string> objectNames;
};

}  // namespace codewiz
