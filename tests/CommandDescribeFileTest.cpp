// Describe files given to the command, hostile ones among them, and the
// describe target.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CommandTestSupport.h"
#include "codewiz/Command.h"
#include "describefile/DescribeFile.h"

namespace codewiz::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::PrintTo;
using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::Eq;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// --- Describe files ---------------------------------------------------------

TEST_F(CommandTest, MalformedDescribeFileIsAUsageErrorWithItsPlace) {
  // The fixture breaks off on its third line, so the message has to carry the path, then 3, then a
  // column. The column is matched as digits alone and so may change with the parser's wording.
  const std::string malformed = (kFixtures / "malformed.json").string();

  const Outcome run = codewiz({"--from", malformed, "--target", "class", "BROKEN"});

  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_THAT(run.out, IsEmpty());
  EXPECT_THAT(run.err, StartsWith(malformed + ":3:"));
  // The message text may hold no line break before its closing newline, which keeps the place and
  // the reason together on one line.
  EXPECT_THAT(run.err, MatchesPattern(".*:3:[0-9]+: [^\n]+\n"));
}

// Nothing here creates absent.json. A file that cannot be found gets exit code 2, the same as one
// that cannot be parsed, and the message names the path.
TEST_F(CommandTest, MissingDescribeFileIsAUsageError) {
  const std::string missing = (work() / "absent.json").string();

  const Outcome run = codewiz({"--from", missing, "--target", "class", "PKG"});

  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_THAT(run.err, HasSubstr(missing));
}

// Neither file wins over the other when both describe PKG. Both paths must be in the message, so
// that the user can tell which input to drop.
TEST_F(CommandTest, NameDescribedByTwoFilesIsAnErrorNamingBoth) {
  const std::string again = (kFixtures / "pkg_again.json").string();

  const Outcome run = codewiz({"--from", kPkgFile, "--from", again, "--target", "module", "PKG"});

  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_THAT(run.err, AllOf(HasSubstr(kPkgFile), HasSubstr(again), HasSubstr("PKG")));
}

// The package refers to STOP_T, which the second file describes. Alone, the first file ends with
// exit code 2 and the missing name.
TEST_F(CommandTest, DescribeFilesAreReadTogether) {
  const std::string package = (kFixtures / "split_package.json").string();
  const std::string types = (kFixtures / "split_types.json").string();

  const Outcome alone = codewiz({"--from", package, "--target", "class", "ROUTES"});
  EXPECT_EQ(alone.exitCode, 2) << alone.err;
  EXPECT_THAT(alone.err, HasSubstr("STOP_T"));

  // --strict turns warnings into a failure, so exit code 0 here also shows that nothing was left
  // unresolved once both files were read.
  const Outcome together =
      codewiz({"--from", package, "--from", types, "--target", "class", "--strict", "ROUTES"});
  EXPECT_EQ(together.exitCode, 0) << together.err;
  EXPECT_THAT(together.out, HasSubstr("Public Sub ADD_STOP("));
}

// --- Hostile describe files -------------------------------------------------

struct HostileCase {
  // Becomes part of the test's name through caseName; gtest takes letters, digits and underscores
  // there.
  std::string name;
  // The file's whole content, written as it stands, so a case can hold JSON that a describe file
  // would not normally contain.
  std::string describeFile;
  std::vector<std::string> arguments;  // after --from FILE
  // 0 where the command passes over a subprogram with a warning and carries on, 1 where the
  // request as a whole fails. The two matchers below it see the complete output streams.
  int exitCode;
  ::testing::Matcher<const std::string&> out;
  ::testing::Matcher<const std::string&> err;
};

// 1 << 20 is 1048576 characters, far past the 25 * 1023 = 25575 that a continued Visual Basic
// statement can hold. The statement lengths expected in the cases are this number plus the text
// around the name: 1048624 is 48 more, 1048623 is 47 more.
const std::string kBigName(1 << 20, 'N');  // a name of 1 MB

// PKG with the procedure PING and, before it, a procedure P whose one argument
// A has these attributes besides its name.
std::string packageWithArgument(const std::string& attributes) {
  // P stands first on purpose: PING appears in the output only if reading goes on after P has been
  // passed over. The attributes are spliced in behind a comma, so they must begin with a quoted
  // key and end without a comma.
  return describeFile({{"PKG", R"({"type": 16, "attributes": {"Subprograms": {"attributes": [
         {"name": "P", "value": {"type": 12, "attributes": {"Arguments": {"attributes": [
           {"name": "A", "value": {"attributes": {"name": "A", )" +
                                   attributes + R"(}}}]}}}},
         {"name": "PING", "value": {"type": 12, "attributes": {"Arguments": {}}}}]}}})"}});
}

// The values are strings because they go into the JSON verbatim. That allows numbers no integer
// parameter could carry, such as 1e300, and a number given as quoted text. The cases sit just
// outside a range where they can: -32769 is one below the smallest 16-bit integer, and 4294967296
// is 2 to the 32nd.
std::string numbers(const std::string& dataType, const std::string& size,
                    const std::string& precision, const std::string& scale) {
  return packageWithArgument(R"("DataType": )" + dataType + R"(, "IO mode": "in", "DataSize": )" +
                             size + R"(, "Precision": )" + precision + R"(, "Scale": )" + scale +
                             R"(, "Next-Level-Arguments": {})");
}

// An argument whose record holds a record, and so on, `depth` levels down.
std::string nestedArguments(int depth) {
  // Built with loops rather than recursion, so that a depth of 100000 costs the test no stack of
  // its own. With depth 1 the result is an argument A of type 250 whose list holds one A of type
  // 1; with depth 0 it is the inner A alone.
  std::string attributes;
  for (int level = 0; level < depth; ++level) {
    attributes += R"("DataType": 250, "IO mode": "in", "DataSize": 0, "Precision": 0, "Scale": 0,
        "Next-Level-Arguments": {"attributes": [{"name": "A", "value": {"attributes": {"name": "A", )";
  }
  // The innermost argument has an empty list, which ends the nesting.
  attributes += R"("DataType": 1, "IO mode": "in", "DataSize": 0, "Precision": 0, "Scale": 0,
      "Next-Level-Arguments": {})";
  // Closes what one turn of the first loop opened, from the inside out: the attributes, the value,
  // the list entry, the array and the Next-Level-Arguments object. Both loops must run equally
  // often, or the file would be malformed and the nesting never reached.
  for (int level = 0; level < depth; ++level) {
    attributes += "}}}]}";
  }
  return packageWithArgument(attributes);
}

// The end of the call that the script target writes for PING. Finding it proves that the
// subprogram after the rejected one was still generated.
const std::string kPing = "PKG.PING(); end;";

// CommandTest supplies the working directory and file helpers; WithParamInterface adds GetParam,
// so the ordinary fixture can be reused for the table of cases.
class HostileDescribeFileTest : public CommandTest,
                                public ::testing::WithParamInterface<HostileCase> {};

// Writes the case's file, puts --from and its path before the case's own arguments, and runs the
// command into string streams. An answer is clear when the exit code, the text and the message all
// fit the case.
TEST_P(HostileDescribeFileTest, GetsAClearAnswer) {
  const fs::path file = work() / "hostile.json";
  writeFile(file, GetParam().describeFile);
  std::vector<std::string> arguments{"--from", file.string()};
  arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  std::ostringstream out;
  std::ostringstream err;

  const int exitCode = runCodewiz(arguments, out, err);

  // The message may repeat a name of 1 MB, so a failure shows no more than its first 2000
  // characters.
  EXPECT_EQ(exitCode, GetParam().exitCode) << err.str().substr(0, 2000);
  EXPECT_THAT(out.str(), GetParam().out);
  EXPECT_THAT(err.str(), GetParam().err);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, HostileDescribeFileTest,
    ::testing::Values(
        HostileCase{"package_name_of_1_MB",
                    describeFile({{kBigName, packageObject({{"PING", 12, {}}})}}),
                    {"--target", "script", kBigName},
                    0,
                    IsEmpty(),
                    HasSubstr("PING (subprogram 1): a statement of 1048624 characters does not "
                              "fit into the 25 lines of 1023 characters that Visual Basic reads")},
        HostileCase{"subprogram_name_of_1_MB",
                    describeFile({{"PKG", packageObject({{kBigName, 12, {}}})}}),
                    {"--target", "module", "--subprogram", kBigName, "PKG"},
                    0,
                    IsEmpty(),
                    HasSubstr(" (subprogram 1): a statement of 1048623 characters does not fit "
                              "into the 25 lines of 1023 characters that Visual Basic reads")},
        HostileCase{"undescribed_name_of_1_MB",
                    describeFile({{"PKG", packageObject({{"PING", 12, {}}})}}),
                    {"--target", "class", kBigName},
                    1,
                    IsEmpty(),
                    Eq("codewiz: error: the inputs describe no package " + kBigName +
                       "; they describe PKG\n")},
        HostileCase{"nul_in_the_package_name",
                    describeFile({{"P\\u0000Q", packageObject({{"PING", 12, {}}})}}),
                    {"--target", "script", "P\0Q"s},
                    1,
                    IsEmpty(),
                    HasSubstr("the package name holds a control character")},
        HostileCase{
            "nul_in_a_subprogram_name",
            describeFile({{"PKG", packageObject({{"PI\\u0000NG", 12, {}}, {"PING", 12, {}}})}}),
            {"--target", "class", "PKG"},
            0,
            HasSubstr("Public Sub PING()\r\n"),
            HasSubstr(R"(PKG.PI\u0000NG (subprogram 1): its name holds a control )"
                      "character")},
        HostileCase{"arguments_nested_100000_levels",
                    nestedArguments(100'000),
                    {"--target", "script", "PKG"},
                    0,
                    HasSubstr(kPing),
                    HasSubstr("argument lists are nested deeper than 64 levels; it is left out")},
        HostileCase{
            "argument_list_that_refers_to_itself",
            describeFile({{"PKG", R"({"type": 16, "attributes": {"Subprograms": {"attributes": [
                           {"name": "P", "value": {"type": 12, "attributes": {"Arguments": {"ref": "ARGS"}}}},
                           {"name": "PING", "value": {"type": 12, "attributes": {"Arguments": {}}}}]}}})"},
                          {"ARGS", R"({"attributes": [{"name": "A", "value": {"attributes": {
                           "name": "A", "DataType": 250, "IO mode": "in", "DataSize": 0,
                           "Precision": 0, "Scale": 0, "Next-Level-Arguments": {"ref": "ARGS"}}}}]})"}}),
            {"--target", "script", "PKG"},
            0,
            HasSubstr(kPing),
            HasSubstr("the description refers back to itself")},
        HostileCase{
            "package_that_is_its_own_subprogram_list",
            describeFile({{"PKG",
                           R"({"type": 16, "attributes": {"Subprograms": {"ref": "PKG"}}})"}}),
            {"--target", "module", "PKG"},
            0,
            IsEmpty(),
            HasSubstr(R"(has no attribute "Arguments")")},
        HostileCase{
            "data_type_beyond_16_bits",
            numbers("1e300", "0", "0", "0"),
            {"--target", "script", "PKG"},
            0,
            HasSubstr(kPing),
            HasSubstr(R"("DataType": the value 1E+300 is outside the range of a 16-bit integer)")},
        HostileCase{
            "precision_below_16_bits",
            numbers("1", "0", "-32769", "0"),
            {"--target", "script", "PKG"},
            0,
            HasSubstr(kPing),
            HasSubstr(R"("Precision": the value -32769 is outside the range of a 16-bit integer)")},
        HostileCase{"scale_as_text_beyond_64_bits",
                    numbers("1", "0", "0", R"("99999999999999999999")"),
                    {"--target", "script", "PKG"},
                    0,
                    HasSubstr(kPing),
                    HasSubstr(R"("Scale": the value 99999999999999999999 is outside the range)")},
        HostileCase{"size_beyond_32_bits_with_strict",
                    numbers("1", "4294967296", "0", "0"),
                    {"--target", "script", "--strict", "PKG"},
                    1,
                    IsEmpty(),
                    EndsWith("\ncodewiz: error: PKG: 1 warning with --strict; nothing written\n")}),
    caseName<HostileCase>);

TEST_F(CommandTest, DescribeFileBeyondTheLimitIsRefusedUnread) {
  // Sparse: longer than the bound without taking the disk space.
  const fs::path huge = work() / "huge.json";
  writeFile(huge, R"({"objects": {}})");
  // One byte over the bound is the smallest size that must be refused.
  fs::resize_file(huge, DescribeFileDatabase::kMaxFileBytes + 1);
  // A file without end is read up to the bound, here one that the user sets.
  struct TooLarge {
    // One input with the size bound that applies to it.
    std::string from;
    // Options that set the bound, empty for the default one.
    std::vector<std::string> bound;
    // The same bound in bytes, as the message has to state it: "1MiB" is 1048576.
    std::uintmax_t boundBytes;
  };
  std::vector<TooLarge> cases = {{huge.string(), {}, DescribeFileDatabase::kMaxFileBytes}};
#ifndef _WIN32
  // A FIFO that begins as a describe file does and never ends; its writer
  // stops once the command has closed it.
  const fs::path endless = work() / "endless.json";
  // Asserted before the writer starts: leaving the test here with a running, unjoined std::thread
  // would terminate the process.
  ASSERT_EQ(::mkfifo(endless.c_str(), 0600), 0);
  cases.push_back({endless.string(), {"--max-input-size", "1MiB"}, 1u << 20});
  // Writing to a FIFO whose reader has gone raises SIGPIPE, which by default ends the whole test
  // process. Ignored, it makes write return -1 instead, and that is what stops the writer's loop.
  const auto previousPipeAction = std::signal(SIGPIPE, SIG_IGN);
  std::thread writer([&endless] {
    // Blocks until somebody opens the FIFO for reading, which is why the writer needs a thread of
    // its own.
    const int fd = ::open(endless.c_str(), O_WRONLY);
    if (fd < 0)
      return;
    // Blanks are legal between JSON tokens, so after the opening brace the content gives the
    // parser nothing to reject, and the size is what must end the reading.
    const std::string blanks(1 << 16, ' ');
    bool open = ::write(fd, "{", 1) == 1;
    while (open)
      open = ::write(fd, blanks.data(), blanks.size()) > 0;
    ::close(fd);
  });
#endif

  // The checks in this loop are EXPECT, not ASSERT, so that a failed one still reaches the join
  // below.
  for (const auto& tooLarge : cases) {
    SCOPED_TRACE(tooLarge.from);
    std::vector<std::string> arguments = {"--from", tooLarge.from, "--target", "class", "PKG"};
    arguments.insert(arguments.begin(), tooLarge.bound.begin(), tooLarge.bound.end());
    const Outcome run = codewiz(arguments);

    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_THAT(run.out, IsEmpty());
    EXPECT_THAT(run.err, AllOf(StartsWith(tooLarge.from + ": too large: "),
                               HasSubstr("more than the " + std::to_string(tooLarge.boundBytes) +
                                         " bytes that a describe file may hold")));
  }
#ifndef _WIN32
  // Should the command never have opened the FIFO, its writer waits for a
  // reader still: one that comes and goes ends it.
  const int reader = ::open(endless.c_str(), O_RDONLY | O_NONBLOCK);
  // O_NONBLOCK lets the open return at once even if the writer has already finished; without it
  // this thread would wait for a writer that never comes.
  if (reader >= 0)
    ::close(reader);
  // The thread has to be over before SIGPIPE gets its former action back, or a late write could
  // still end the process. It also uses the path by reference.
  writer.join();
  std::signal(SIGPIPE, previousPipeAction);
#endif
}

// --- The describe target ---------------------------------------------------

// From describe files, from sources, and from both read together.
TEST_F(CommandTest, DescribeTargetWritesAFileThatGeneratesTheSameText) {
  const fs::path examples = CODEWIZ_EXAMPLES_DIR;
  // The first input describes ORDER_DESK; the second describes it too, from SQL sources, and adds
  // PKG from a describe file.
  const std::vector<std::vector<std::string>> inputs = {
      {"--from", (examples / "order_desk.json").string()},
      {"--source", (examples / "order_desk_types.sql").string(), "--source",
       (examples / "order_desk.pks").string(), "--from", kPkgFile},
  };
  for (const std::vector<std::string>& input : inputs) {
    for (const std::string package : {"ORDER_DESK", "PKG"}) {
      // The first input is recognized by its two arguments. Three rounds remain: ORDER_DESK from
      // both inputs and PKG from the second.
      if (package == "PKG" && input.size() == 2)
        continue;  // only the second input describes it
      SCOPED_TRACE(input.back() + ": " + package);
      // Puts the input's arguments before the options and the package name last. The options are
      // taken by value because they are extended in place.
      const auto run = [&](std::vector<std::string> options) {
        options.insert(options.begin(), input.begin(), input.end());
        options.push_back(package);
        return codewiz(options);
      };
      const std::string written = (work() / (package + ".written.json")).string();

      const Outcome toFile = run({"--target", "describe", "--output", written});
      EXPECT_EQ(toFile.exitCode, 0) << toFile.err;
      EXPECT_THAT(toFile.err, IsEmpty());
      // Without --output the same describe file goes to standard output, so the two ways of
      // writing it must agree exactly.
      EXPECT_EQ(run({"--target", "describe"}).out, readFile(written));

      // The round trip: text generated from the written file must equal text generated from the
      // original input, for every target that produces code.
      for (const std::string target : {"class", "module", "script"}) {
        const Outcome fromInput = run({"--target", target});
        const Outcome fromWritten = codewiz({"--from", written, "--target", target, package});
        EXPECT_EQ(fromWritten.exitCode, fromInput.exitCode) << fromWritten.err;
        EXPECT_EQ(fromWritten.out, fromInput.out) << target;
      }
    }
  }
}

TEST_F(CommandTest, DescribeTargetWarnsOfWhatItLeavesOutAndFailsWithStrict) {
  const std::string shaky = (kFixtures / "shaky.json").string();

  // One subprogram that cannot be read costs a warning, while PING, which can, is still described.
  const Outcome lenient = codewiz({"--from", shaky, "--target", "describe", "SHAKY"});
  EXPECT_EQ(lenient.exitCode, 0) << lenient.err;
  EXPECT_THAT(lenient.err, StartsWith("codewiz: warning: SHAKY.STORE_BLOB (subprogram 1): "));
  EXPECT_THAT(lenient.out, HasSubstr("\"name\": \"PING\""));

  // The same input with --strict: the warning becomes a failure, and not even the readable part is
  // written.
  const Outcome strict = codewiz({"--from", shaky, "--target", "describe", "--strict", "SHAKY"});
  EXPECT_EQ(strict.exitCode, 1) << strict.err;
  EXPECT_THAT(strict.out, IsEmpty());

  // A name whose description holds no list of subprograms is a failure even without --strict. The
  // notice that it is no package comes first, then the error with the reason behind it.
  const Outcome notAPackage = codewiz({"--from", kPkgFile, "--target", "describe", "AUDIT_LOG"});
  EXPECT_EQ(notAPackage.exitCode, 1) << notAPackage.err;
  EXPECT_THAT(notAPackage.out, IsEmpty());
  EXPECT_EQ(notAPackage.err,
            "AUDIT_LOG is not a package name\n"
            "codewiz: error: The package \"AUDIT_LOG\" could not be described: the package "
            "\"AUDIT_LOG\" has no list of subprograms\n");
}

// Forty levels of lists whose two entries each refer to the next list: the
// file holds a few kilobytes, its expansion more entries than memory does.
TEST_F(CommandTest, DescriptionsThatReferToOneAnotherTwiceAreCutAtTheirBound) {
  // Forty doublings would come to about 1.1 million million entries, but the bound of 100000 is
  // already passed after 17, at 131072. Counting while expanding is therefore what keeps the run
  // short.
  const std::string doubling = (kFixtures / "doubling.json").string();
  for (const char* target : {"describe", "module"}) {
    SCOPED_TRACE(target);
    const Outcome outcome = codewiz({"--from", doubling, "--target", target, "PKG"});
    EXPECT_EQ(outcome.exitCode, 0);
    // Compared whole: P1 and P2 are each reported once, and both targets give the same warnings.
    EXPECT_EQ(outcome.err,
              "codewiz: warning: PKG.P1 (subprogram 1): argument X: could not be read: its "
              "description would hold more than 100000 argument entries; it is left out\n"
              "codewiz: warning: PKG.P2 (subprogram 2): argument X: could not be read: its "
              "description would hold more than 100000 argument entries; it is left out\n");
    EXPECT_THAT(outcome.out, HasSubstr("PLAIN"));
    EXPECT_THAT(outcome.out, Not(HasSubstr("P1")));
    // The rejected lists must not be written even in part; what remains fits in a few kilobytes.
    EXPECT_LT(outcome.out.size(), 4096u);
  }
}

// The class header loads the package as every operation does, and writes no
// subprogram: its warnings are the load's alone.
TEST_F(CommandTest, DescribeTargetPassesOverWhatGenerationPassesOverWithTheSameWarnings) {
  for (const char* package : {"NO_TYPE", "NO_LIST", "NOT_AN_OBJECT", "NO_ARGUMENTS", "NO_IO_MODE",
                              "SIZE_OVERFLOW", "LOOPING", "UNTYPED", "NO_RETURN_VALUE"}) {
    SCOPED_TRACE(package);
    const Outcome generated = codewiz({"--from", kLoadFaults, "--target", "script", package});
    // Run for its warnings alone. The script run may add warnings of its own while writing
    // subprograms, so it is no measure of what loading reports.
    const Outcome loaded =
        codewiz({"--from", kLoadFaults, "--target", "class", "--header-only", package});
    const std::string written = (work() / (std::string(package) + ".json")).string();
    const Outcome described =
        codewiz({"--from", kLoadFaults, "--target", "describe", "--output", written, package});

    // The exit code is compared with the script run, since both need the package's list of
    // subprograms, whereas the class header does without it.
    EXPECT_EQ(described.exitCode, generated.exitCode) << described.err;
    // Keeps the next comparison from passing on two empty sets of warnings.
    EXPECT_FALSE(warningsIn(described.err).empty());
    EXPECT_EQ(warningsIn(described.err), warningsIn(loaded.err));
    // Some of these packages cannot be described, and then there is no written file to generate
    // from. For the rest, the file must give the same script as the faulty input, although what
    // was passed over is no longer in it.
    if (described.exitCode == 0) {
      EXPECT_EQ(codewiz({"--from", written, "--target", "script", package}).out, generated.out);
    }
  }
}

}  // namespace
}  // namespace codewiz::test
