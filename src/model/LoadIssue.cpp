#include "model/LoadIssue.h"

#include "common/Text.h"

namespace codewiz {

std::string_view withoutAttributeName(std::string_view what) {
  if (what.ends_with("\")")) {
    const std::size_t open = what.rfind(" (\"");
    if (open != std::string_view::npos) {
      return what.substr(0, open);
    }
  }
  return what;
}

std::string describeLoadIssue(const LoadIssue& issue, std::u16string_view package, bool technical) {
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
  text.append(escapeControlCharactersInUtf8(technical ? std::string_view(issue.what)
                                                      : withoutAttributeName(issue.what)));
  if (!issue.why.empty())
    text.append(": ").append(escapeControlCharactersInUtf8(issue.why));
  if (issue.status != Status::kSuccess && technical)
    text.append(statusNote(issue.status));
  if (issue.leavesOut)
    text.append("; it is left out");
  return text;
}

}  // namespace codewiz
