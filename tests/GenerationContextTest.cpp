// The thread's generation context, the line writer and the class scaffolding.
#include <gtest/gtest.h>

#include <thread>

#include "TestSupport.h"
#include "describefile/DescribeFile.h"
#include "visualbasic/ClassScaffolding.h"
#include "wizard/GenerationContext.h"

namespace codewiz::test {
namespace {

// Where the line writer writes: a text and its findings, for a target.
struct Written {
  std::u16string text;
  std::vector<LoadIssue> findings;
  // Declared after text and findings because members are initialised in declaration order; what is
  // written through out appears in those two.
  GenerationOutput out{{VisualBasicTarget::kStandardModule, u"PKG"}, text, findings};
};

TEST(OutputText, EveryLineEndsWithCarriageReturnAndLineFeed) {
  Written written;
  OutputLine(written.out, u"A");
  OutputLine(written.out, u"B");
  EXPECT_EQ(written.text, u"A\r\nB\r\n");

  // An empty line still gets its ending, and a CR or LF inside the text passes through unchanged.
  Written other;
  OutputLine(other.out, u"");
  OutputLine(other.out, u"x\ry\nz");
  EXPECT_EQ(other.text, u"\r\nx\ry\nz\r\n");
}

TEST(OutputText, PiecesAndNumbers) {
  Written written;
  // Pieces are joined with nothing between them; -32768 is the lowest 16-bit value, and the plain
  // int 0 goes through the same call.
  OutputLine(written.out, u"n = ", std::int16_t{-32768}, u", ", 0, u", ", std::int16_t{251});
  EXPECT_EQ(written.text, u"n = -32768, 0, 251\r\n");
}

TEST(GenerationContext, EachThreadHasItsOwnDatabase) {
  Context().currentDatabase = DescribeFileDatabase::parse(R"({"objects": {}})");
  // Starts as true, so the test passes only if the thread ran and found no database. The join
  // comes before the read, so the two threads never touch it at once.
  bool otherThreadHadOne = true;
  std::thread([&] {
    otherThreadHadOne = Context().currentDatabase != nullptr;
    Context().currentDatabase = DescribeFileDatabase::parse(R"({"objects": {}})");
  }).join();
  EXPECT_FALSE(otherThreadHadOne);
  EXPECT_NE(Context().currentDatabase, nullptr);
  // The context outlives the test, so a later test on this thread would otherwise find this
  // database.
  Context().currentDatabase = nullptr;
}

// The scaffolding without the comment line, which the operations write
// between the two procedures.
std::vector<std::string> scaffolding(const std::string& className) {
  std::vector<std::string> lines = classScaffolding(className);
  // Index 10 is the eleventh line, so a change to the scaffolding above the comment line must move
  // this number too.
  lines.erase(lines.begin() + 10);
  return lines;
}

TEST(ClassScaffolding, NamesTheClassAsVisualBasicTakesIt) {
  const std::pair<std::string, std::string> classNames[] = {{"PKG", "PKG"},
                                                            {"pkg", "pkg"},
                                                            {"", "X"},
                                                            {"order desk", "order_desk"},
                                                            {"SCOTT.PKG", "SCOTT_PKG"}};
  for (const auto& [given, written] : classNames) {
    Written scaffold;
    OutputClassHeader(scaffold.out, u(given));
    OutputDatabaseProperty(scaffold.out);
    EXPECT_EQ(utf8(scaffold.text), crlfLines(scaffolding(written)));
    // One finding when the name had to change, as for "SCOTT.PKG", and none when it was kept, as
    // for "pkg".
    EXPECT_EQ(scaffold.findings.size(), given == written ? 0u : 1u) << given;
  }
}

}  // namespace
}  // namespace codewiz::test
