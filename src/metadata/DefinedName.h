#pragma once

#include <string>

namespace codewiz {

// A stored object that an input defines, and where: "FILE:LINE:COLUMN".
struct DefinedName {
  std::u16string name;
  std::string place;
};

}  // namespace codewiz
