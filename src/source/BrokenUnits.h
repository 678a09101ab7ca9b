#pragma once

#include "source/SourceTree.h"

namespace codewiz::source {

// Once every input is read: moves to tree.leftOutPackages each package whose
// own unit could not be parsed, and each that names, itself or through the
// types, tables, views and packages that it names, something of such a unit, as the
// database would not compile it either.
void leaveOutPackagesOfBrokenUnits(SourceTree& tree);

}  // namespace codewiz::source
