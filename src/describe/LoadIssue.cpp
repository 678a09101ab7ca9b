#include "describe/LoadIssue.h"

#include "common/Text.h"

namespace codewiz {

std::string describeLoadIssue(const LoadIssue& issue, std::u16string_view package) {
  // Names as they are, but on one line.
  std::string text = escapeControlCharacters(package);
  if (issue.entry) {
    if (!issue.subprogram.empty())
      text.append(".").append(escapeControlCharacters(issue.subprogram));
    text.append(" (subprogram ").append(std::to_string(*issue.entry + 1)).append(")");
  }
  text.append(": ");
  if (!issue.argument.empty())
    text.append("argument ").append(escapeControlCharacters(issue.argument)).append(": ");
  // What was done and why it failed may name things of the inputs too.
  text.append(escapeControlCharactersInUtf8(issue.what));
  if (!issue.why.empty())
    text.append(": ").append(escapeControlCharactersInUtf8(issue.why));
  if (issue.status != Status::kSuccess)
    text.append(statusNote(issue.status));
  if (issue.leavesOut)
    text.append("; it is left out");
  return text;
}

}  // namespace codewiz
