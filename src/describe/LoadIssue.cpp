#include "describe/LoadIssue.h"

#include "common/Text.h"

namespace codewiz {

std::string describeLoadIssue(const LoadIssue& issue, std::u16string_view package) {
  std::string text = utf16ToUtf8(package);
  if (issue.entry) {
    if (!issue.subprogram.empty())
      text.append(".").append(utf16ToUtf8(issue.subprogram));
    text.append(" (subprogram ").append(std::to_string(*issue.entry + 1)).append(")");
  }
  text.append(": ");
  if (!issue.argument.empty())
    text.append("argument ").append(utf16ToUtf8(issue.argument)).append(": ");
  text.append(issue.what);
  if (!issue.why.empty())
    text.append(": ").append(issue.why);
  if (issue.status != Status::kSuccess) {
    text.append(" (").append(statusText(issue.status)).append(", ");
    text.append(statusHex(issue.status)).append(")");
  }
  if (issue.leavesOut)
    text.append("; it is left out");
  return text;
}

}  // namespace codewiz
