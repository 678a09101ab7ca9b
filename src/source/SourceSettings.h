#pragma once

#include "source/CompileCondition.h"

namespace codewiz {

// What the command line adds to the scripts.
struct SourceSettings {
  CompileFlags flags;  // --flag NAME=VALUE, --flag PKG.CONSTANT=VALUE
};

}  // namespace codewiz
