/*
 * Holds the roff text of the command's manual page against the tables and documents it must agree
 * with. The built page is searched for an entry per row of commandOptionHelp() and for its closing
 * sections in order; docs/command.md is checked against the same table and commandUsage(). The
 * last test gives manPage() a small source of its own and compares the whole result, so escaping
 * and layout are pinned apart from the real options.
 */
#include "codewiz/ManPage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>

#include "TestSupport.h"
#include "codewiz/CommandLine.h"

namespace codewiz {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// What roff shows as the text itself.
std::string escaped(std::string_view text) {
  std::string result;
  for (const char c : text) {
    // Rewrites just the hyphen, "--in" to "\-\-in". An option text with a backslash or a leading
    // dot would need more here, since the page writes those as \e and with \& in front.
    result += c == '-' ? "\\-" : std::string(1, c);
  }
  return result;
}

TEST(ManPageTest, HasAnEntryForEveryOptionOfTheTableThatHelpShows) {
  const std::string page = codewizManPage();

  EXPECT_THAT(page, StartsWith(".TH CODEWIZ 1 \"\" \"codewiz "));
  for (const OptionHelp& option : commandOptionHelp()) {
    SCOPED_TRACE(option.name);
    const std::string head = option.name.starts_with("-") ? "\\fB" + escaped(option.name) + "\\fR"
                                                          : "\\fI" + escaped(option.name) + "\\fR";
    const std::string value =
        option.valueName.empty() ? "" : " \\fI" + escaped(option.valueName) + "\\fR";
    // The leading ".TP\n" and the closing newline make head and text match as whole lines, so an
    // option cannot pass on the entry of a longer one.
    EXPECT_THAT(page, HasSubstr(".TP\n" + head + value + "\n" + escaped(option.text) + "\n"));
  }
  EXPECT_THAT(page, HasSubstr(".TP\n\\fB\\-h, \\-\\-help\\fR\n"));
  EXPECT_THAT(page, HasSubstr(".TP\n\\fB\\-\\-version\\fR\n"));
  EXPECT_THAT(page, HasSubstr(".SH EXIT STATUS\n.nf\n  0  "));
}

// After the exit status, what a reader of the page looks for next: examples,
// where the documents and the examples are installed, and where to read on.
TEST(ManPageTest, EndsWithExamplesFilesAndSeeAlso) {
  const std::string page = codewizManPage();

  const std::size_t exitStatus = page.find(".SH EXIT STATUS\n");
  const std::size_t examples = page.find(".SH EXAMPLES\n");
  const std::size_t files = page.find(".SH FILES\n");
  const std::size_t seeAlso = page.find(".SH SEE ALSO\n");
  // One check for npos is enough: npos is the largest std::size_t, so an earlier section that is
  // missing fails the EXPECT_LT in which it stands on the left.
  ASSERT_NE(seeAlso, std::string::npos);
  EXPECT_LT(exitStatus, examples);
  EXPECT_LT(examples, files);
  EXPECT_LT(files, seeAlso);
  EXPECT_THAT(page, HasSubstr("\n    codewiz \\-\\-source order_desk_types.sql \\-\\-source "
                              "order_desk.pks \\e\n            \\-\\-target class ORDER_DESK > "
                              "OrderDesk.cls\n"));
  EXPECT_THAT(page, HasSubstr("\n  share/doc/codewiz, under the installation prefix"));
  EXPECT_THAT(page, HasSubstr("\n    LICENSE          the Apache License, version 2.0\n"));
  EXPECT_THAT(page, HasSubstr("\n  docs/command.md (every option"));
}

// docs/command.md shows the usage as the manual page's SYNOPSIS does, and
// describes every option of the table that --help shows.
TEST(ManPageTest, TheCommandsDocumentShowsTheUsageAndEveryOption) {
  const std::string document = test::readFile(
      std::filesystem::path(CODEWIZ_EXAMPLES_DIR).parent_path() / "docs" / "command.md");
  std::string synopsis;
  std::istringstream usage{std::string(commandUsage())};
  // Cuts seven characters from each line: "Usage: " from the first, the blanks that align with it
  // from the others. A usage line shorter than that, even an empty one, would make substr throw.
  for (std::string line; std::getline(usage, line);)
    synopsis += line.substr(std::string_view("Usage: ").size()) + "\n";

  EXPECT_NE(document.find("```\n" + synopsis + "```\n"), std::string::npos)
      << "docs/command.md does not show the usage:\n"
      << synopsis;
  for (const OptionHelp& option : commandOptionHelp()) {
    if (option.name.starts_with("-")) {
      // There is no closing backtick in the search, so the document may go on with the option's
      // value inside the same code span.
      EXPECT_NE(document.find("`" + std::string(option.name)), std::string::npos)
          << "docs/command.md does not describe " << option.name;
    }
  }
}

TEST(ManPageTest, EscapesTextAndLaysOutUsageOptionsAndFooter) {
  // NAME stands between two options but has no leading "-", so it moves to ARGUMENTS. A dot or
  // quote that begins a line gets \& because roff would read a request there; the one in "Copies
  // .files" stays. Unindented footer lines ending in ":" become headings.
  const ManPageSource source{
      "tool",
      "copy-files",
      "2.0",
      "Usage: tool --in FILE [-q]\n       [NAME]\n       tool --help\n",
      "Copies .files and\n'quoted' names\\paths.",
      {{"--in", "FILE", "The input; - means standard input"},
       {"NAME", "", "The name"},
       {"-q, --quiet", "", ".Nothing but errors"}},
      "Exit status:\n  0  done\n  1  failed\nNotes:\n.hidden files are copied too\n"};

  EXPECT_EQ(manPage(source),
            ".TH TOOL 1 \"\" \"tool 2.0\" \"User Commands\"\n"
            ".SH NAME\n"
            "tool \\- copy\\-files\n"
            ".SH SYNOPSIS\n"
            ".nf\n"
            "tool \\-\\-in FILE [\\-q]\n"
            "[NAME]\n"
            "tool \\-\\-help\n"
            ".fi\n"
            ".SH DESCRIPTION\n"
            "Copies .files and\n"
            "\\&'quoted' names\\epaths.\n"
            ".SH OPTIONS\n"
            ".TP\n"
            "\\fB\\-\\-in\\fR \\fIFILE\\fR\n"
            "The input; \\- means standard input\n"
            ".TP\n"
            "\\fB\\-q, \\-\\-quiet\\fR\n"
            "\\&.Nothing but errors\n"
            ".SH ARGUMENTS\n"
            ".TP\n"
            "\\fINAME\\fR\n"
            "The name\n"
            ".SH EXIT STATUS\n"
            ".nf\n"
            "  0  done\n"
            "  1  failed\n"
            ".fi\n"
            ".SH NOTES\n"
            ".nf\n"
            "\\&.hidden files are copied too\n"
            ".fi\n");
}

}  // namespace
}  // namespace codewiz
