#include "describe/LoadIssue.h"

#include "common/Text.h"

namespace codewiz {

std::string describeLoadIssue(const LoadIssue& issue, std::u16string_view package) {
  std::string text = utf16ToUtf8(package);
  if (issue.entry) {
    if (!issue.subprogram.empty())
      text += "." + utf16ToUtf8(issue.subprogram);
    text += " (subprogram " + std::to_string(*issue.entry + 1) + ")";
  }
  text += ": ";
  if (!issue.argument.empty())
    text += "argument " + utf16ToUtf8(issue.argument) + ": ";
  text += issue.what;
  if (!issue.why.empty())
    text += ": " + issue.why;
  if (issue.status != Status::kSuccess)
    text += " (" + std::string(statusText(issue.status)) + ", " + statusHex(issue.status) + ")";
  if (issue.leavesOut)
    text += "; it is left out";
  return text;
}

}  // namespace codewiz
