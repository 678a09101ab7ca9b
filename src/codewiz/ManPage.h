#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "codewiz/OptionTable.h"

namespace codewiz {

// What a manual page is written from.
struct ManPageSource {
  std::string_view name;     // of the command: "codewiz"
  std::string_view summary;  // what follows the name in the NAME section
  std::string_view version;
  std::string_view usage;           // as --help shows it, "Usage: " and all
  std::string_view description;     // lines of text
  std::vector<OptionHelp> options;  // operands are named without a leading "-"
  std::string_view footer;          // each line "Heading:" starts a section
};

// The manual page (roff, man macros): SYNOPSIS from the usage, DESCRIPTION,
// OPTIONS and ARGUMENTS with one entry each, and the footer's sections, laid
// out as given.
std::string manPage(const ManPageSource& source);

// The manual page of codewiz, from the option table that --help shows.
std::string codewizManPage();

}  // namespace codewiz
