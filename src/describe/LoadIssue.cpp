#include "describe/LoadIssue.h"

#include "common/Text.h"

namespace codewiz {

std::string describeLoadIssue(const LoadIssue& issue) {
  std::string text;
  if (issue.entry) {
    text = "subprogram " + std::to_string(*issue.entry + 1);
    if (!issue.subprogram.empty())
      text += " (\"" + utf16ToUtf8(issue.subprogram) + "\")";
    text += " of the list: ";
  }
  text += issue.what;
  if (!issue.why.empty())
    text += ": " + issue.why;
  text += " (" + std::string(statusText(issue.status)) + ", " + statusHex(issue.status) + ")";
  // Without its own arguments a subprogram is not recorded at all.
  if (issue.step >= 10 && issue.step <= 13)
    text += "; it is left out";
  return text;
}

}  // namespace codewiz
