#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "codewiz/CommandLine.h"

namespace codewiz {

// Loads the describe files and sources and generates what the options ask for: one
// package to standard output (`out`) or its output file, or each package to a
// file of its own in the output directory. Messages go to `err`. Returns the
// exit code.
int runCommand(const CommandOptions& options, std::ostream& out, std::ostream& err);

// parseCommandLine and runCommand together: what main does.
int runCodewiz(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace codewiz
