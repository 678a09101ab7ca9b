/*
 * Builds a manual page as one string of roff requests, without touching a file. codewizManPage()
 * gathers the texts and option rows of OptionTable and hands them to manPage(), which writes the
 * sections in a fixed order through helpers that append to one stream. Inserted text passes
 * through roffText(), while requests and font changes are written raw. Whatever a helper writes
 * ends with a newline and closes its no-fill block, so the next request starts a line.
 */
#include "codewiz/ManPage.h"

#include <cctype>
#include <sstream>

#ifndef CODEWIZ_VERSION
#error "CODEWIZ_VERSION must be defined by the build"
#endif

namespace codewiz {
namespace {

// Text as roff prints it: backslashes and hyphen-minus escaped, and no line
// that starts with a control character.
std::string roffText(std::string_view text) {
  std::string escaped;
  // True at first too, so a leading dot is guarded even where a caller puts the text after a font
  // change; \& has no width. ".x-y" becomes "\&.x\-y".
  bool lineStart = true;
  for (const char c : text) {
    if (lineStart && (c == '.' || c == '\'')) {
      escaped += "\\&";
    }
    if (c == '\\') {
      escaped += "\\e";
    } else if (c == '-') {
      escaped += "\\-";
    } else {
      escaped += c;
    }
    lineStart = c == '\n';
  }
  return escaped;
}

std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> lines;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

std::string upperCased(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return upper;
}

// The usage as laid out, without "Usage: "; the lines under it lose as many
// leading blanks.
void writeSynopsis(std::ostream& page, std::string_view usage) {
  constexpr std::string_view kUsagePrefix = "Usage: ";
  const std::string indent(kUsagePrefix.size(), ' ');
  page << ".SH SYNOPSIS\n.nf\n";
  for (std::string line : linesOf(usage)) {
    // Both cuts are seven characters: fifteen leading blanks become eight, which keeps
    // continuation lines aligned under "codewiz". A line with fewer blanks stays whole.
    if (line.starts_with(kUsagePrefix) || line.starts_with(indent)) {
      line.erase(0, kUsagePrefix.size());
    }
    page << roffText(line) << '\n';
  }
  page << ".fi\n";
}

// An option's names in bold and its value's name in italics; an operand's
// name in italics.
void writeEntry(std::ostream& page, const OptionHelp& option) {
  // .TP takes the next line as the tag and what follows as the indented body, so the names and the
  // value must share one line.
  page << ".TP\n";
  if (isOperand(option)) {
    page << "\\fI" << roffText(option.name) << "\\fR\n";
  } else {
    page << "\\fB" << roffText(option.name) << "\\fR";
    if (!option.valueName.empty()) {
      page << " \\fI" << roffText(option.valueName) << "\\fR";
    }
    page << '\n';
  }
  page << roffText(option.text) << '\n';
}

void writeOptions(std::ostream& page, const std::vector<OptionHelp>& options) {
  // Two passes, options and then operands, each in the order given; a group without entries gets
  // no heading.
  for (const bool operands : {false, true}) {
    bool first = true;
    for (const OptionHelp& option : options) {
      if (isOperand(option) == operands) {
        page << (first ? (operands ? ".SH ARGUMENTS\n" : ".SH OPTIONS\n") : "");
        first = false;
        writeEntry(page, option);
      }
    }
  }
}

void writeFooter(std::ostream& page, std::string_view footer) {
  bool inBlock = false;
  for (const std::string& line : linesOf(footer)) {
    // Indentation decides: "Exit status:" becomes .SH EXIT STATUS, but an indented line that ends
    // in a colon stays text. Testing for empty first keeps front() and back() defined.
    const bool heading = !line.empty() && line.front() != ' ' && line.back() == ':';
    if (heading) {
      page << (inBlock ? ".fi\n" : "") << ".SH "
           << roffText(upperCased(std::string_view(line).substr(0, line.size() - 1))) << "\n.nf\n";
    } else {
      page << (inBlock ? "" : ".PP\n.nf\n") << roffText(line) << '\n';
    }
    inBlock = true;
  }
  page << (inBlock ? ".fi\n" : "");
}

}  // namespace

std::string manPage(const ManPageSource& source) {
  std::ostringstream page;
  page << ".TH " << roffText(upperCased(source.name)) << " 1 \"\" \"" << roffText(source.name)
       << ' ' << roffText(source.version) << "\" \"User Commands\"\n";
  page << ".SH NAME\n" << roffText(source.name) << " \\- " << roffText(source.summary) << '\n';
  writeSynopsis(page, source.usage);
  page << ".SH DESCRIPTION\n" << roffText(source.description) << '\n';
  writeOptions(page, source.options);
  writeFooter(page, source.footer);
  return page.str();
}

std::string codewizManPage() {
  std::vector<OptionHelp> options = commandOptionHelp();
  // The two that CLI11 adds to the table, with its texts.
  options.insert(options.begin(), {"-h, --help", "", "Print this help message and exit"});
  // Stands after the PACKAGE operand in the vector, yet prints last under OPTIONS, since
  // writeOptions() separates the two groups.
  options.push_back({"--version", "", "Display program version information and exit"});
  const std::string footer =
      std::string(commandExitStatus()) + std::string(commandManualSections());
  return manPage({"codewiz", "Visual Basic and VBScript code that calls stored Pelgra packages",
                  CODEWIZ_VERSION, commandUsage(), commandDescription(), options, footer});
}

}  // namespace codewiz
