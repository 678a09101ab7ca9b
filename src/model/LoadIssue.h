#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/Status.h"

namespace codewiz {

// The steps of a load that may fail, each trapped on its own. They are
// numbered in the order the load takes them, with the steps that cannot fail
// counted but not named (4 ends the load, 9 walks the list, 15 and 16 give a
// procedure no return value), so that each keeps the number by which the load
// is told.
enum class LoadStep : std::uint8_t {
  kNone = 0,  // no step: a finding in the generated text
  // The package.
  kDescribePackage = 1,
  kReadPackageType = 2,
  kTellNotAPackage = 3,
  kReadSubprogramList = 5,
  kCountSubprograms = 6,
  kCreateMethods = 7,
  kStoreMethods = 8,
  // One pass per subprogram: first what it is read from.
  kTakeEntry = 10,
  kReadDescription = 11,
  kReadArgumentList = 12,
  kReadArguments = 13,
  // Then what it is recorded with.
  kReadSubprogramType = 14,
  kReadReturnType = 17,
  kTakeReturnArgument = 18,
  kRemoveReturnArgument = 19,
  kReadName = 20,
  kRecordMethod = 21,
};

// A step of a pass that reads what the subprogram's own arguments come from:
// when it fails, the subprogram is left out rather than recorded with wrong
// or missing arguments.
constexpr bool leavesSubprogramOut(LoadStep step) {
  return step >= LoadStep::kTakeEntry && step <= LoadStep::kReadArguments;
}

// Something that a front end warns about: a failure that the package loader
// trapped and passed over, or a finding in the generated text. It names the
// subprogram by its name and position and the argument by its path, so that
// every warning reads alike.
struct LoadIssue {
  // What a finding in the text is about: warnings are counted by their kind.
  enum class Finding { kNone, kNameWrittenOtherwise, kLeftOut, kPlaceholder };

  LoadStep step = LoadStep::kNone;    // the loader step that failed
  std::optional<std::int32_t> entry;  // 0-based position in the subprogram list, for a pass
  std::u16string subprogram;          // the subprogram's name, where it could be read
  std::u16string argument;  // the argument's path, "P_ORDER.LINES(1).QTY", where one failed
  Status status = Status::kSuccess;  // kSuccess for a finding that no failure caused
  std::string what;        // what could not be done, e.g. "could not read its argument list"
  std::string why;         // the failure's own detail
  bool leavesOut = false;  // the subprogram is not written at all
  Finding finding = Finding::kNone;
};

// What the user is told as it is, and not as a warning: the name given names
// no package, because the describe facility describes nothing of that name or
// something else under it. A front end presents it before the operation's
// result: the server in a modal box, the command on standard error.
struct NotAPackage {
  std::u16string name;

  std::u16string message() const { return name + u" is not a package name"; }
};

// Takes what a load or a generation finds, one at a time and in order, as it
// is found: the issues, and the one notice that a name is no package's. Both
// must be set and neither may throw.
struct IssueListener {
  std::function<void(LoadIssue&&)> issue;
  std::function<void(const NotAPackage&)> notAPackage;
};

// One line for a warning about `package`:
//   "ORDER_DESK.PLACE_ORDER (subprogram 3): argument P_LINES(1).QTY: could
//    not be read: "DataSize": ... (Overflow, 0x800A0006); it is left out"
// "ORDER_DESK (subprogram 3): ..." when the name could not be read, and
// "ORDER_DESK: ..." for the package itself.
// "could not read its argument list" of "could not read its argument list
// (\"Arguments\")": what was done, without the describe facility's name.
std::string_view withoutAttributeName(std::string_view what);

// `technical`: with the status code and the describe facility's name of the
// attribute that could not be read, ("Arguments"), which only those who know
// the facility can act on.
std::string describeLoadIssue(const LoadIssue& issue, std::u16string_view package,
                              bool technical = true);

}  // namespace codewiz
