#pragma once

#include <map>
#include <string>

#include "source/CompileCondition.h"

namespace codewiz::source {

// What the command line adds to the scripts.
struct SourceSettings {
  CompileFlags flags;  // --flag NAME=VALUE, --flag PKG.CONSTANT=VALUE
  // --define NAME=VALUE, by the upper-cased NAME: over what DEFINE lines say.
  std::map<std::string, std::string> defines;
};

}  // namespace codewiz::source
