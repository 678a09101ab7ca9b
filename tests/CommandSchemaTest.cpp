// A whole schema at once: a file per package, the same for any number of
// jobs or threads, unchanged files left alone, warnings counted, names that
// make no file name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CommandTestSupport.h"
#include "RunProgram.h"

namespace codewiz::test {
namespace {

namespace fs = std::filesystem;
using test::PrintTo;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// --- A whole schema at once -------------------------------------------------

struct SchemaCase {
  // Handed with the other two fields to the instantiation below. `target` and `extension` are the
  // two that the test body reads.
  std::string name;
  // Goes to `--target` as it stands, and the test also compares it with "describe" and "class" to
  // choose the warnings it expects.
  std::string target;
  // Holds its leading dot, since the file names are formed by plain joining: "PKG" and ".cls" give
  // "PKG.cls".
  std::string extension;
};

class SchemaTargetTest : public CommandTest, public ::testing::WithParamInterface<SchemaCase> {};

// Runs the command once for the whole schema, then once more per package without `--output-dir`,
// and compares the bytes of the file with what the single run prints. A target thus needs no
// expected text of its own here.
TEST_P(SchemaTargetTest, WritesEachPackageAsTheSingleRunPrintsIt) {
  const fs::path directory = work() / "schema";

  // The test does not make the directory first, so the run also has to create it.
  const Outcome run = codewiz({"--from", kPkgFile, "--target", GetParam().target, "--all",
                               "--output-dir", directory.string()});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string& target = GetParam().target;
  // Describing gives no warnings. The class target gives one about the class name before the one
  // that the class, module and script targets share, and the order counts because the whole of
  // standard error is compared.
  const std::string warnings = target == "describe" ? ""
                               : target == "class"  ? kKaeseReiClassNameWarning + kKaeseReiWarning
                                                    : kKaeseReiWarning;
  EXPECT_EQ(run.err, warnings + "codewiz: 2 written, 0 unchanged, 0 failed\n");
  EXPECT_THAT(run.out, IsEmpty());
  const std::string extension = GetParam().extension;
  // The set must match exactly, so a leftover temporary file fails the test just as a missing
  // package does.
  EXPECT_EQ(entriesOf(directory),
            (std::set<std::string>{"PKG" + extension, "Käserei" + extension}));
  for (const std::string package : {"PKG", "Käserei"}) {
    // The name is turned into a `std::u8string` so that the path reads its bytes as UTF-8. Built
    // from a plain `std::string`, the path of Käserei would depend on the system's narrow
    // encoding, which on Windows need not be UTF-8.
    EXPECT_EQ(readFile(directory / fs::path(std::u8string(package.begin(), package.end()) +
                                            std::u8string(extension.begin(), extension.end()))),
              codewiz({"--from", kPkgFile, "--target", GetParam().target, package}).out)
        << package;
  }
}

// A further target needs its own row here and, if its warnings differ, a further branch where the
// test chooses them.
INSTANTIATE_TEST_SUITE_P(Targets, SchemaTargetTest,
                         ::testing::Values(SchemaCase{"class", "class", ".cls"},
                                           SchemaCase{"module", "module", ".bas"},
                                           SchemaCase{"script", "script", ".vbs"},
                                           SchemaCase{"describe", "describe", ".json"}),
                         caseName<SchemaCase>);

// Packages PKG_1 and up: every seventh with a subprogram that loading leaves
// out, every eleventh one that cannot be generated (an array without its
// element).
std::string schemaOf(int packages) {
  // Collects the members of the "objects" object as text. Whether it is still empty decides if a
  // comma goes before the next member.
  std::string objects;
  for (int number = 1; number <= packages; ++number) {
    // Two subprograms that every package has. They take positions 1 and 2, so a TOO_BIG that
    // follows them is subprogram 3, the number that the schema test looks for in its first
    // warning.
    std::vector<Sub> subprograms{{"PING", 12, {}}, {"ECHO", 13, {{"", 1, "out"}, {"MSG", 1}}}};
    // This test and the next are independent: a package whose number is a multiple of 77 gets both
    // extra subprograms, TOO_BIG third and NO_ELEMENT fourth. Among 300 packages those are 77, 154
    // and 231.
    if (number % 7 == 0)
      subprograms.push_back({"TOO_BIG", 12, {{"B", 1, "in", 40000}}});
    // The tests derive their counts from this divisor. Of 40 packages 11, 22 and 33 fail, which
    // leaves 37 written; of 300 there are 27 that fail, which leaves 273. Change it and those
    // summaries change too.
    if (number % 11 == 0)
      subprograms.push_back({"NO_ELEMENT", 12, {{"ARR", 251, "in", 0, {}}}});
    const std::string name = "PKG_" + std::to_string(number);
    objects += (objects.empty() ? "\"" : ", \"") + name + "\": " + packageObject(subprograms);
  }
  return "{\"objects\": {" + objects + "}}";
}

// One package of many subprograms, with a fault of a different kind every few
// and names that clash (overloads, reserved words, names that differ only in
// case), so that every kind of message and renaming is spread over the parts
// that threads could make.
std::string manyFaultySubprograms() {
  // A complete description with one argument, A. The entries of `faulty` depart from it in one way
  // or another: a number instead of an object, no attributes, no "IO mode", another type, or no
  // "type" at all.
  const std::string fine =
      R"({"type": 12, "attributes": {"Arguments": {"attributes": [{"name": "A", "value": )"
      R"({"attributes": {"name": "A", "DataType": 1, "IO mode": "in/out", "DataSize": 10, )"
      R"("Precision": 0, "Scale": 0, "Next-Level-Arguments": {}}}}]}}})";
  const std::vector<std::string> faulty = {
      "5", R"({"type": 12})",
      R"({"type": 12, "attributes": {"Arguments": {"attributes": [{"name": "A", "value": )"
      R"({"attributes": {"name": "A", "DataType": 1, "DataSize": 0, "Precision": 0, )"
      R"("Scale": 0, "Next-Level-Arguments": {}}}}]}}})",
      R"({"type": 8, "attributes": {"Arguments": {"attributes": [{"name": "A", "value": )"
      R"({"attributes": {"name": "A", "DataType": 8484, "IO mode": "out", "DataSize": 0, )"
      R"("Precision": 0, "Scale": 0, "Next-Level-Arguments": {}}}}]}}})",
      R"({"attributes": {"Arguments": {}}})"};
  // "GET" and "Get" differ only in case, and "GET_2" is a name that numbering a second GET could
  // also produce, so renaming has to look at names already present.
  const std::vector<std::string> names = {"GET", "Get", "Loop", "GET_2", "DO_IT"};
  std::string entries;
  for (std::size_t index = 0; index < 3'000; ++index) {
    // The bare name is kept where the index is a multiple of 17, otherwise the index is appended
    // to make it distinct. Index 17 gives 17 % 5 = 2, "Loop", and index 102 gives "Loop" again. As
    // 5 and 17 share no factor, each bare name comes back every 85 entries.
    const std::string name =
        names[index % names.size()] + (index % 17 == 0 ? "" : std::to_string(index));
    // Indexes 3, 14, 25, 36 and 47 take the five faults in turn, and 58 starts again with the
    // first. Index 102 is 9 * 11 + 3, and 9 % 5 = 4 picks the last fault, the one without a type.
    // Both operands are `const std::string` lvalues, so the reference binds without a copy.
    const std::string& value = index % 11 == 3 ? faulty[index / 11 % faulty.size()] : fine;
    entries.append(index == 0 ? "" : ",").append(R"({"name": ")").append(name);
    entries.append(R"(", "value": )").append(value).append("}");
  }
  std::string file = R"({"objects": {"MANY": {"type": 16, "attributes": {"Subprograms": {)";
  // The closing text ends the list and then five objects: Subprograms, the package's attributes,
  // MANY, "objects" and the file itself.
  return file.append(R"("attributes": [)").append(entries).append("]}}}}}");
}

// Takes the run with one job as the reference and holds the runs with 3 and 16 jobs to the same
// output, messages and exit status. Merging the parts in the order they finish, or numbering
// clashing names within a part, would show here.
TEST_F(CommandTest, OnePackageIsTheSameWhateverTheNumberOfJobs) {
  const fs::path file = work() / "many.json";
  writeFile(file, manyFaultySubprograms());
  for (const std::string target : {"class", "module", "script", "describe"}) {
    const Outcome sequential =
        codewiz({"--from", file.string(), "--target", target, "--jobs", "1", "MANY"});
    // The faulty entries are warnings, not failures, so the run still succeeds. This is fatal
    // because the comparisons below mean nothing without a good reference.
    ASSERT_EQ(sequential.exitCode, 0) << target << sequential.err;
    // Index 102 is subprogram 103, counted from 1. It is both the second bare "Loop" and an entry
    // without a type, which is why one position serves to check the two messages.
    const std::string renamed =
        target == "describe"
            ? "MANY.Loop (subprogram 103): could not read its type"
            // The second Loop of the package: the first is written Loop_.
            : "MANY.Loop (subprogram 103): the subprogram name \"Loop\" is written \"Loop__2\"";
    ASSERT_THAT(sequential.err, HasSubstr(renamed)) << target;
    for (const std::string jobs : {"3", "16"}) {
      const Outcome shared =
          codewiz({"--from", file.string(), "--target", target, "--jobs", jobs, "MANY"});
      EXPECT_EQ(shared.exitCode, 0) << target << " --jobs " << jobs << shared.err;
      // Compared inside `EXPECT_TRUE`, so a difference reports the target and the number of jobs
      // instead of printing two texts of 3,000 subprograms.
      EXPECT_TRUE(shared.out == sequential.out) << target << " --jobs " << jobs;
      EXPECT_EQ(shared.err, sequential.err) << target << " --jobs " << jobs;
    }
  }
}

TEST_F(CommandTest, PackagesAmongManyObjectsAreTheSameWhateverTheNumberOfJobs) {
  // Packages among subprograms and objects without a type, in two files: the
  // packages told, and those offered for a name not described, in their order.
  std::vector<std::string> from;
  for (int file = 0; file < 2; ++file) {
    std::string objects;
    for (int number = 0; number < 3'000; ++number) {
      // Of every five objects one is a package, one has no type and three are of type 12. With
      // 3,000 objects in a file that makes 600 packages, 1,200 in the two files.
      const char* object = number % 5 == 0   ? R"({"type": 16})"
                           : number % 5 == 1 ? "{}"
                                             : R"({"type": 12})";
      objects += (objects.empty() ? "\"" : ", \"") + std::string("OBJ_") + std::to_string(file) +
                 "_" + std::to_string(number) + "\": " + object;
    }
    const fs::path path = work() / ("objects" + std::to_string(file) + ".json");
    writeFile(path, "{\"objects\": {" + objects + "}}");
    // The files go in with file 0 first. That order matters below, where equally near names are
    // expected in the order of the inputs.
    from.insert(from.end(), {"--from", path.string()});
  }
  std::vector<Outcome> runs;
  for (const std::string jobs : {"1", "8"}) {
    std::vector<std::string> arguments = from;
    arguments.insert(arguments.end(),
                     {"--target", "module", "--verbose", "--jobs", jobs, "OBJ_1_5X"});
    // The name asked for ends in X and so matches no object, which makes the command list the
    // nearest packages. `runs[0]` is the run with one job and `runs[1]` the one with eight.
    runs.push_back(codewiz(arguments));
  }
  EXPECT_EQ(runs[0].exitCode, 1) << runs[0].err;
  EXPECT_THAT(runs[0].err, HasSubstr("objects1.json: 3000 stored objects, 600 packages\n"));
  // The first three names are one edit away from OBJ_1_5X and the next seven two edits, each group
  // in the order of the inputs. Ten names shown and 1190 more make up the 1,200 packages.
  EXPECT_THAT(runs[0].err,
              HasSubstr("codewiz: error: the inputs describe no package OBJ_1_5X; they describe "
                        "OBJ_1_5, OBJ_1_50, OBJ_1_55, OBJ_0_5, OBJ_0_50, OBJ_0_55, OBJ_1_0, "
                        "OBJ_1_10, OBJ_1_15, OBJ_1_20 and 1190 more\n"));
  EXPECT_EQ(runs[1].exitCode, runs[0].exitCode) << runs[1].err;
  EXPECT_EQ(runs[1].out, runs[0].out);
  EXPECT_EQ(runs[1].err, runs[0].err);
}

// Compares two whole runs over 40 packages, files and messages alike, and then checks the messages
// of the first against fixed text, so that two runs that are wrong in the same way do not pass.
TEST_F(CommandTest, SchemaIsTheSameWhateverTheNumberOfJobs) {
  const fs::path file = work() / "forty.json";
  writeFile(file, schemaOf(40));
  std::vector<std::string> texts;
  std::vector<std::string> messages;

  for (const std::string jobs : {"1", "8"}) {
    // A directory of its own for each number of jobs. In a shared one the second run would find
    // its files in place and count them as unchanged, and the messages would differ.
    const fs::path directory = work() / ("jobs_" + jobs);
    const Outcome run = codewiz({"--from", file.string(), "--target", "module", "--all",
                                 "--output-dir", directory.string(), "--jobs", jobs});
    EXPECT_EQ(run.exitCode, 1) << jobs << run.err;
    std::string text;
    // The name goes in before the bytes, so a file under another name shows as a difference even
    // when its content is the same.
    for (const std::string& entry : entriesOf(directory))
      text += entry + "\n" + readFile(directory / entry);
    texts.push_back(text);
    messages.push_back(run.err);
  }

  EXPECT_EQ(texts[0], texts[1]);
  EXPECT_EQ(messages[0], messages[1]);
  // PKG_7 is the first package with a subprogram left out, and its warning must open the output
  // although other jobs may have finished later packages sooner.
  EXPECT_THAT(messages[0], StartsWith("codewiz: warning: PKG_7.TOO_BIG (subprogram 3): "));
  EXPECT_THAT(messages[0],
              HasSubstr("codewiz: error: The code for the package \"PKG_11\" could not be "
                        "generated: the array argument \"ARR\" has no element description\n"));
  // The packages 7, 14, 21, 28 and 35 count as written, since they lose one subprogram and no
  // more. The three failures are 11, 22 and 33.
  EXPECT_THAT(messages[0], EndsWith("\ncodewiz: 37 written, 0 unchanged, 3 failed\n"));
}

#ifndef _WIN32
// Far more jobs than the system gives threads, for want of processes or of
// memory: the run makes do with the threads it gets and writes what one job
// writes, messages and exit status alike, with no temporary file left.
class FewThreadsTest : public CommandTest {
 protected:
  // Makes the reference run with one job that the tests compare with. The base class is set up
  // first, because everything here lies under `work()` and `root_`. A failed `ASSERT` in here
  // keeps the test body from running.
  void SetUp() override {
    CommandTest::SetUp();
    writeFile(schema(), schemaOf(300));
    // For a run as another user.
    fs::permissions(schema(), fs::perms::others_read, fs::perm_options::add);
    // Execute permission on a directory is the right to pass through it. Another user needs it on
    // both directories to open the schema by its path, and read permission on the file alone would
    // not do. `add` leaves the bits already set as they are.
    for (const fs::path& way : {root_, work()})
      fs::permissions(way, fs::perms::others_exec, fs::perm_options::add);
    const fs::path alone = work() / "one_job";
    oneJob_ = codewiz(arguments(alone, "1"));
    ASSERT_EQ(oneJob_.exitCode, 1) << oneJob_.err;
    // Of 300 packages, 300 / 11 = 27 fail and 273 are written.
    ASSERT_THAT(oneJob_.err, EndsWith("\ncodewiz: 273 written, 0 unchanged, 27 failed\n"));
    oneJobWrote_ = written(alone);
  }

  fs::path schema() const { return work() / "schema.json"; }

  // Shared by the reference run and the limited ones, so that they differ in the directory and the
  // number of jobs alone.
  std::vector<std::string> arguments(const fs::path& directory, const std::string& jobs) const {
    return {"--from",       schema().string(),  "--target", "class", "--all",
            "--output-dir", directory.string(), "--jobs",   jobs};
  }

  // The names and the bytes of every file in the directory.
  static std::string written(const fs::path& directory) {
    // Joins names and contents into one string, so that a single comparison covers a missing file,
    // a changed one and a temporary file left behind.
    std::string text;
    for (const std::string& entry : entriesOf(directory))
      text += entry + "\n" + readFile(directory / entry);
    return text;
  }

  // The messages are compared whole, summary line included. The directory must therefore hold none
  // of the files beforehand, or the count of written files would be lower, and a message about
  // having fewer threads would fail the test too.
  void expectWhatOneJobWrites(const Outcome& run, const fs::path& directory) const {
    EXPECT_EQ(run.exitCode, oneJob_.exitCode);
    EXPECT_EQ(run.out, oneJob_.out);
    EXPECT_EQ(run.err, oneJob_.err);
    // Not EXPECT_EQ: a difference would print the texts of 300 files.
    EXPECT_TRUE(written(directory) == oneJobWrote_);
  }

  static constexpr const char* kJobs = "100000";
  Outcome oneJob_;
  std::string oneJobWrote_;
};

// RLIMIT_NPROC binds only a user other than the superuser, who so runs the
// command as nobody.
TEST_F(FewThreadsTest, ALimitOfProcessesGivesFewerWorkers) {
  // The entry lies in storage that a later lookup may overwrite, so it is for use within this test
  // and not for keeping.
  const passwd* nobody = ::getpwnam("nobody");
  // Changing the owner and the user takes the superuser, and the account must exist. One with user
  // ID 0 would not be bound by the limit, so the test would show nothing.
  if (::geteuid() != 0 || nobody == nullptr || nobody->pw_uid == 0)
    GTEST_SKIP() << "a limit of processes needs a user of its own: run as the superuser, with a "
                    "user nobody";
  const fs::path directory = work() / "limited";
  // Made here and handed over, since others have the right to pass through `work()` but not to
  // create a directory in it.
  fs::create_directory(directory);
  ASSERT_EQ(::chown(directory.c_str(), nobody->pw_uid, nobody->pw_gid), 0) << std::strerror(errno);
  // The limit counts what the user already has running, not just this run, so processes of nobody
  // elsewhere on the machine use up part of it.
  constexpr unsigned kProcesses = 8;
  const Outcome run = outcome(runProgramAsUser(CODEWIZ_COMMAND_PATH, arguments(directory, kJobs),
                                               capture() / "stdout", capture() / "stderr",
                                               nobody->pw_uid, nobody->pw_gid, kProcesses));
  // This status means that the command was not started as that user. It is told apart from a
  // failure of the command itself, and so skips the test instead of failing it.
  if (run.exitCode == kCannotRunAsUser)
    GTEST_SKIP() << "nobody may not run " << CODEWIZ_COMMAND_PATH << ", or has " << kProcesses
                 << " processes already";
  expectWhatOneJobWrites(run, directory);
}

// Each thread's stack counts in full against a limit of the address space.
TEST_F(FewThreadsTest, ALimitOfMemoryGivesFewerWorkers) {
  if (kUnderSanitizers)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limits";
  // The type is wide on purpose of the shift below: 4096 << 20 is 4,294,967,296, one more than 32
  // bits can hold, and in a 32-bit type it would become 0.
  for (const std::uintmax_t mebibytes : {256U, 1024U, 4096U}) {
    SCOPED_TRACE(std::to_string(mebibytes) + " MiB");
    // One directory per limit, so that each run writes its files afresh and its summary can equal
    // that of the reference run.
    const fs::path directory = work() / ("limited_" + std::to_string(mebibytes));
    const Outcome run = outcome(
        runProgramWithLimit(CODEWIZ_COMMAND_PATH, arguments(directory, kJobs), capture() / "stdout",
                            capture() / "stderr", RLIMIT_AS, mebibytes << 20));
    expectWhatOneJobWrites(run, directory);
  }
}
#endif

// Runs the same command twice. Between the runs one file is given an old time and the other a new
// content, so the second run must skip the first and restore the second.
TEST_F(CommandTest, UnchangedFilesAreNotRewritten) {
  const fs::path directory = work() / "schema";
  const std::vector<std::string> run{"--from", kPkgFile,       "--target",        "script",
                                     "--all",  "--output-dir", directory.string()};
  const Outcome first = codewiz(run);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const fs::path kept = directory / "PKG.vbs";
  const fs::path changed = directory / fs::path(u8"Käserei.vbs");
  // A day back is far beyond the precision of file times, so a rewrite cannot go unnoticed. Taking
  // whole hours from a time the file system itself gave keeps a value that it can store and return
  // unchanged.
  const fs::file_time_type longAgo = fs::last_write_time(kept) - std::chrono::hours(24);
  fs::last_write_time(kept, longAgo);
  // Read before the edit below, as it is the text that the second run has to bring back.
  const std::string text = readFile(changed);
  writeFile(changed, "edited by hand\r\n");

  const Outcome again = codewiz(run);

  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.err, kKaeseReiWarning + "codewiz: 1 written, 1 unchanged, 0 failed\n");
  EXPECT_EQ(fs::last_write_time(kept), longAgo);
  EXPECT_EQ(readFile(changed), text);
  EXPECT_EQ(entriesOf(directory), (std::set<std::string>{"PKG.vbs", "Käserei.vbs"}));
}

// A file that begins with the text but is longer, or that ends before it,
// holds another text: it is rewritten.
TEST_F(CommandTest, FileThatHoldsTheTextAndMoreOrLessIsRewritten) {
  // Builds the expected file: an empty line, the first wrapper, another empty line and the second
  // wrapper. The cases below are made by lengthening or shortening this text.
  std::vector<std::string> lines = {""};
  for (std::string& line : logTextWrapper("Public Sub LOG_TEXT(MSG, ByRef KivDatabase)"))
    lines.push_back(std::move(line));
  lines.emplace_back();
  for (std::string& line : trimTextWrapper("Public Function TRIM_TEXT(MSG, ByRef KivDatabase)"))
    lines.push_back(std::move(line));
  const std::string text = crlfLines(lines);
  const fs::path directory = work() / "schema";
  const fs::path file = directory / "PKG.vbs";
  const std::vector<std::string> run{"--from", kPkgFile,       "--target",        "script",
                                     "PKG",    "--output-dir", directory.string()};

  // Two texts that begin with the right one and go on, and one that stops after its first two
  // characters. A comparison that ended with the shorter of the two sides would take them for
  // unchanged.
  for (const std::string& old : {text + "\r\n", text + "End Sub\r\n", text.substr(0, 2)}) {
    SCOPED_TRACE(old.size());
    // On the second and third turn the directory is there already. `create_directory` then returns
    // false and does not throw.
    fs::create_directory(directory);
    writeFile(file, old);

    const Outcome again = codewiz(run);

    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.err, "codewiz: 1 written, 0 unchanged, 0 failed\n");
    EXPECT_EQ(readFile(file), text);
    EXPECT_EQ(entriesOf(directory), std::set<std::string>{"PKG.vbs"});
  }
}

// Files are compared a piece at a time: a large one that differs only in its
// last byte is rewritten all the same.
TEST_F(CommandTest, LargeFileThatDiffersOnlyAtItsEndIsRewritten) {
  // The test depends on a large output, and the assertion on its size below makes sure that it is
  // one: more than 1,048,576 bytes.
  const fs::path from = work() / "big.json";
  writeFile(from, packageOfLongNames(100));
  const fs::path directory = work() / "schema";
  const std::vector<std::string> run{"--from", from.string(),  "--target",        "class",
                                     "--all",  "--output-dir", directory.string()};
  const Outcome first = codewiz(run);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const fs::path file = directory / "BIG.cls";
  const std::string text = readFile(file);
  ASSERT_GT(text.size(), std::size_t{1} << 20);

  // Repeats the run on the untouched file first. This shows that the rewrite further down is due
  // to the edit and not to a large file being rewritten whatever it holds.
  EXPECT_THAT(codewiz(run).err, EndsWith("\ncodewiz: 0 written, 1 unchanged, 0 failed\n"));
  std::string edited = text;
  // The length stays the same, so the sizes cannot give the change away. It works as long as the
  // text does not itself end in "x".
  edited.back() = 'x';
  writeFile(file, edited);
  EXPECT_THAT(codewiz(run).err, EndsWith("\ncodewiz: 1 written, 0 unchanged, 0 failed\n"));
  EXPECT_TRUE(readFile(file) == text);
}

// A package whose list holds `unreadable` entries that are no subprogram's
// description, and after each of the first `noArguments` one a subprogram
// without its argument list.
std::string packageOfUnreadableSubprograms(int unreadable, int noArguments) {
  // The entries alternate as long as both kinds last: S1, T1, S2, T2 and so on. With 150 and 120,
  // S100 is subprogram 199 and T100 is 200, the pairs end at 240, and S121 to S150 fill the
  // positions up to 270.
  std::string list;
  for (int position = 1; position <= unreadable; ++position) {
    // The value is a bare number where an object is expected, which gives the message that a Long
    // cannot be read as an object.
    list += (position > 1 ? ", " : "") + std::string("{\"name\": \"S") + std::to_string(position) +
            "\", \"value\": 1}";
    if (position <= noArguments)
      list += ", {\"name\": \"T" + std::to_string(position) + "\", \"value\": {\"type\": 12}}";
  }
  return "{\"objects\": {\"PKG\": {\"type\": 16, \"attributes\": {\"Subprograms\": "
         "{\"attributes\": [" +
         list + "]}}}}}";
}

// Past a hundred of one kind in a package, warnings are counted, not shown:
// one line a kind says how many more there were, in the order of their kinds.
TEST_F(CommandTest, WarningsOfOneKindAreShownAHundredAndCountedBeyond) {
  const fs::path file = work() / "unreadable.json";
  writeFile(file, packageOfUnreadableSubprograms(150, 120));

  const Outcome shown = codewiz({"--from", file.string(), "--target", "module", "PKG"});
  EXPECT_EQ(shown.exitCode, 0) << shown.err;
  const std::vector<std::string> warnings = warningsIn(shown.err);
  // A hundred warnings of each kind and one counting line for each: 100 + 100 + 2. The counting
  // lines stand for the remaining 150 - 100 = 50 and 120 - 100 = 20.
  ASSERT_EQ(warnings.size(), 202u);
  EXPECT_EQ(warnings[0],
            "codewiz: warning: PKG.S1 (subprogram 1): could not read its description: a Long "
            "cannot be read as an object; it is left out");
  // The kinds are counted apart but shown in the order of the subprograms, so the last of the 200
  // shown is T100 at position 200.
  EXPECT_THAT(warnings[199], StartsWith("codewiz: warning: PKG.T100 (subprogram 200): could not "
                                        "read its argument list: "));
  EXPECT_EQ(warnings[200],
            "codewiz: warning: PKG: 50 more warnings like those above (could not read its "
            "description); --verbose shows them all");
  EXPECT_EQ(warnings[201],
            "codewiz: warning: PKG: 20 more warnings like those above (could not read its "
            "argument list); --verbose shows them all");

  // With `--verbose` the limit is lifted: 150 + 120 = 270 warnings and no counting line. No
  // subprogram is left to write, and the run still succeeds.
  const Outcome verbose =
      codewiz({"--from", file.string(), "--target", "module", "--verbose", "PKG"});
  EXPECT_EQ(warningsIn(verbose.err).size(), 270u);
  EXPECT_THAT(verbose.err, Not(HasSubstr("more warning")));
  EXPECT_THAT(verbose.err, HasSubstr("codewiz: PKG: 270 subprograms described, 0 written, "
                                     "270 warnings\n"));

  const Outcome strict =
      codewiz({"--from", file.string(), "--target", "module", "--strict", "PKG"});
  EXPECT_EQ(strict.exitCode, 1);
  // The number is that of the warnings made, not of those shown, so leaving some out of the output
  // does not soften `--strict`.
  EXPECT_THAT(strict.err, HasSubstr("codewiz: error: PKG: 270 warnings with --strict"));
}

#ifndef _WIN32
// A million warnings go out as they are made: the run needs the memory of
// its descriptions, not of their warnings too.
TEST_F(CommandTest, AMillionWarningsFitInTheMemoryOfTheirDescriptions) {
  if (kUnderSanitizers)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  const fs::path file = work() / "million.json";
  writeFile(file, packageOfUnreadableSubprograms(1'000'000, 0));
  // Each case pairs an option with a piece of the last warning it must give and with its exit
  // status. A run that stopped for want of memory would miss one or the other.
  struct Run {
    const char* option;
    const char* lastWarning;
    int exitCode;
  };
  // Under `--strict` the limit of a hundred holds, so 1,000,000 - 100 = 999,900 are counted. With
  // `--verbose` the last warning is that of the last entry, whose position equals its number
  // because no T entries lie between.
  for (const Run& run : {Run{"--strict", "PKG: 999900 more warnings like those above", 1},
                         Run{"--verbose", "PKG.S1000000 (subprogram 1000000)", 0}}) {
    SCOPED_TRACE(run.option);
    // `ulimit -v` counts in KiB. The shell takes the argument after its script as `$0`, here the
    // command's path, and the rest as `$@`. `exec` puts the command in the shell's place under the
    // limit, and `&&` keeps it from running if the limit could not be set.
    const int exitCode =
        runProgram("/bin/sh",
                   {"-c", "ulimit -v 600000 && exec \"$0\" \"$@\"", CODEWIZ_COMMAND_PATH, "--jobs",
                    "1", "--from", file.string(), "--target", "module", run.option, "PKG"},
                   capture() / "stdout", capture() / "stderr");
    const std::vector<std::string> warnings = warningsIn(readFile(capture() / "stderr"));
    // Fatal, because `back()` on an empty vector is undefined.
    ASSERT_FALSE(warnings.empty());
    EXPECT_THAT(warnings.back(), HasSubstr(run.lastWarning));
    EXPECT_EQ(exitCode, run.exitCode);
  }
}
#endif

// Of five names asked for, PKG comes twice but is counted once: two are written and two fail. The
// messages follow the order of the names, and the two failures do not keep Käserei, the last, from
// being written.
TEST_F(CommandTest, PackagesThatFailAreReportedAndTheOthersWritten) {
  const fs::path directory = work() / "schema";

  const Outcome run = codewiz({"--from", kPkgFile, "--target", "class", "--output-dir",
                               directory.string(), "PKG", "NOPE", "AUDIT_LOG", "PKG", "Käserei"});

  EXPECT_EQ(run.exitCode, 1) << run.err;
  // AUDIT_LOG is in the inputs but is no package, so it gets another message than NOPE and is
  // missing from the names offered.
  EXPECT_EQ(run.err,
            "codewiz: error: the inputs describe no package NOPE; they describe PKG, Käserei\n"
            "AUDIT_LOG is not a package name\n"
            "codewiz: error: The code for the package \"AUDIT_LOG\" could not be generated: the "
            "package \"AUDIT_LOG\" has no list of subprograms\n" +
                kKaeseReiClassNameWarning + kKaeseReiWarning +
                "codewiz: 2 written, 0 unchanged, 2 failed\n");
  EXPECT_EQ(entriesOf(directory), (std::set<std::string>{"PKG.cls", "Käserei.cls"}));
}

// For every target: nothing is written outside the directory, nor under a
// name cut short at a NUL.
// A name from the inputs never reaches standard error raw: terminal escapes,
// controls of bidirectional text and zero-width characters are written as
// escapes in every message that shows one, as warnings write them.
TEST_F(CommandTest, NamesInMessagesAreEscaped) {
  const fs::path file = work() / "escapes.json";
  // As JSON writes them: ESC [ 3 1 m; a right-to-left override and a
  // zero-width space.
  const std::string escape = "E\\u001B[31mX";
  const std::string bidi = "R\\u202EL\\u200BZ";
  writeFile(file, describeFile({{escape, packageObject({{"P", 12, {}}})},
                                {bidi, packageObject({{"P", 12, {{"A", 250, "in"}}}})},
                                {"T\\u202E", namedType(108)}}));
  // The name as decoded, in UTF-8. A `\x` escape takes in all hexadecimal digits that follow it,
  // and here L and Z end the two sequences. A letter from A to F in their place would be read as
  // part of the escape.
  const std::string bidiName = "R\xE2\x80\xAEL\xE2\x80\x8BZ";
  // The order matters: `errors` below is indexed like this list. The name asked for must stay last
  // in each row, since the trace shows `arguments.back()`.
  const std::vector<std::vector<std::string>> runs = {
      // The nearest names of one that is not described.
      {"--from", file.string(), "--target", "class", "NOPE"},
      {"--from", file.string(), "--target", "class", "--verbose", "E\x1B[31mX"},
      {"--from", file.string(), "--target", "class", "--strict", bidiName},
      {"--from", file.string(), "--target", "class", "--verbose", bidiName},
      // The message that a stored object is no package.
      {"--from", file.string(), "--target", "class", "T\xE2\x80\xAE"},
  };
  std::vector<std::string> errors;
  for (const std::vector<std::string>& arguments : runs) {
    const Outcome run = codewiz(arguments);
    SCOPED_TRACE(arguments.back());
    EXPECT_EQ(run.err.find('\x1B'), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("\xE2\x80\xAE"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("\xE2\x80\x8B"), std::string::npos) << run.err;
    errors.push_back(run.err);
  }
  EXPECT_THAT(errors[0], HasSubstr(escape));
  EXPECT_THAT(errors[0], HasSubstr(bidi));
  EXPECT_THAT(errors[2], HasSubstr("codewiz: error: " + bidi + ": 2 warnings with --strict"));
  EXPECT_THAT(errors[3], HasSubstr("codewiz: " + bidi + ": 1 subprogram described"));
  EXPECT_THAT(errors[4], HasSubstr("T\\u202E is not a package name"));

  // The resolver's names in a warning, and a source that cannot be read.
  const fs::path source = work() / "bidi.pks";
  // The name is quoted in the source, since it holds a character that a plain identifier cannot
  // have. It reaches the message through the search for a column or variable, not through a
  // package's name.
  writeFile(source, "create package P as\n  procedure Q(x in \"T\xE2\x80\xAE\"%TYPE);\nend;\n/\n");
  const Outcome unresolved = codewiz({"--source", source.string(), "--target", "class", "P"});
  EXPECT_THAT(unresolved.err,
              HasSubstr("no input holds a table column or package variable T\\u202E"));
  const fs::path broken = work() / "broken.pks";
  writeFile(broken, "create package \"P\xE2\x80\xAE\" ;\n/\n");
  // Asks for P, while the source names a package with one more character after the P. The parse
  // error shows that longer name, and shows it escaped.
  const Outcome unreadable = codewiz({"--source", broken.string(), "--target", "class", "P"});
  EXPECT_EQ(unreadable.exitCode, 1) << unreadable.err;
  EXPECT_THAT(unreadable.err, HasSubstr("after the name of package P\\u202E, found ';'"));
  for (const Outcome& run : {unresolved, unreadable})
    EXPECT_EQ(run.err.find("\xE2\x80\xAE"), std::string::npos) << run.err;
}

// Two packages whose files only letter case sets apart would write one file
// where letter case is ignored: on every system and for every number of jobs,
// the later is an error naming the earlier.
TEST_F(CommandTest, PackagesWhoseFilesDifferOnlyInLetterCaseWriteOneFile) {
  const fs::path file = work() / "cases.json";
  writeFile(file, describeFile({{"pkg", packageObject({{"P", 12, {}}})},
                                {"PKG", packageObject({{"P", 12, {}}})}}));
  // A directory for each number of jobs, so both runs start without pkg.bas and the summary counts
  // it as written.
  for (const std::string jobs : {"1", "2"}) {
    const fs::path dir = work() / ("out" + jobs);
    const Outcome run = codewiz({"--from", file.string(), "--target", "module", "--output-dir",
                                 dir.string(), "--jobs", jobs, "pkg", "PKG"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // The order of the arguments decides which package wins: pkg comes first and is written, PKG
    // is refused. With two jobs this must not depend on which of them finishes first.
    EXPECT_EQ(run.err,
              "codewiz: error: PKG: its file PKG.bas differs only in letter case from the file "
              "of the package pkg, and many file systems ignore letter case; nothing written\n"
              "codewiz: 1 written, 0 unchanged, 1 failed\n");
    EXPECT_EQ(entriesOf(dir), std::set<std::string>{"pkg.bas"});
  }
}

TEST_F(CommandTest, PackageNamesThatAreNoFileNamesAreNotWritten) {
  const fs::path file = work() / "names.json";
  const std::string package = packageObject({{"PING", 12, {}}});
  // The names try different ways out: "../" leads to the parent directory, "A/B" to a
  // subdirectory, and a name with a NUL would be cut to "A". FINE shows that the refusals do not
  // stop the other packages.
  writeFile(file, describeFile({{"../ESCAPE", package},
                                {"../X", package},
                                {"A/B", package},
                                {"A\\u0000B", package},
                                {"..", package},
                                {"FINE", package}}));
  const fs::path directory = work() / "schema";
  const std::pair<std::string, std::string> targets[] = {
      {"class", ".cls"}, {"module", ".bas"}, {"script", ".vbs"}, {"describe", ".json"}};

  for (const auto& [target, extension] : targets) {
    SCOPED_TRACE(target);
    const Outcome run = codewiz(
        {"--from", file.string(), "--target", target, "--all", "--output-dir", directory.string()});

    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.err,
              "codewiz: error: ../ESCAPE: the package's name cannot be a file name; nothing "
              "written\n"
              "codewiz: error: ../X: the package's name cannot be a file name; nothing written\n"
              "codewiz: error: A/B: the package's name cannot be a file name; nothing written\n"
              "codewiz: error: A\\u0000B: the package's name cannot be a file name; nothing "
              "written\n"
              "codewiz: error: ..: the package's name cannot be a file name; nothing written\n"
              "codewiz: 1 written, 0 unchanged, 5 failed\n");
    // The parent directory is checked as well, since that is where ../ESCAPE and ../X would have
    // ended up.
    EXPECT_EQ(entriesOf(work()), (std::set<std::string>{"names.json", "schema"}));
    EXPECT_EQ(entriesOf(directory), std::set<std::string>{"FINE" + extension});
    // Clears the directory for the next target. Otherwise FINE.cls would still be there when the
    // module target expects FINE.bas alone.
    fs::remove_all(directory);
  }
}

#ifdef _WIN32
TEST_F(CommandTest, WindowsDeviceNamesAreNotWritten) {
  const fs::path file = work() / "devices.json";
  const std::string package = packageObject({{"PING", 12, {}}});
  // Windows reserves CON and LPT1 for devices whatever their letter case, and it drops a dot at
  // the end of a name, so these names cannot stand for files of their own.
  writeFile(file, describeFile({{"con", package}, {"LPT1", package}, {"TRAIL.", package}}));
  const fs::path directory = work() / "schema";

  const Outcome run = codewiz(
      {"--from", file.string(), "--target", "module", "--all", "--output-dir", directory.string()});

  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.err,
            "codewiz: error: con: the package's name cannot be a file name; nothing written\n"
            "codewiz: error: LPT1: the package's name cannot be a file name; nothing written\n"
            "codewiz: error: TRAIL.: the package's name cannot be a file name; nothing written\n"
            "codewiz: 0 written, 0 unchanged, 3 failed\n");
  EXPECT_THAT(entriesOf(directory), IsEmpty());
}
#endif

TEST_F(CommandTest, OutputDirectoryThatCannotBeMadeFailsTheRun) {
  // A plain file where a parent directory is needed makes the creation fail without relying on
  // permissions, which would not stop a superuser.
  writeFile(work() / "plain_file", "");
  const fs::path below = work() / "plain_file" / "schema";

  const Outcome run =
      codewiz({"--from", kPkgFile, "--target", "class", "--all", "--output-dir", below.string()});

  EXPECT_EQ(run.exitCode, 1) << run.err;
  // Only the start is compared, because the reason after the colon comes from the system and its
  // wording differs.
  EXPECT_THAT(run.err,
              StartsWith("codewiz: error: cannot create the directory " + below.string() + ": "));
}

}  // namespace
}  // namespace codewiz::test
