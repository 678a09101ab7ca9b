// The thread's generation context, its output text and the class scaffolding.
#include <gtest/gtest.h>

#include <thread>

#include "TestSupport.h"
#include "visualbasic/ClassScaffolding.h"
#include "wizard/GenerationContext.h"

namespace codewiz::test {
namespace {

TEST(OutputText, EveryLineEndsWithCarriageReturnAndLineFeed) {
  ClearOutput();
  OutputLine(u"A");
  OutputLine(u"B");
  EXPECT_EQ(Context().outputText, u"A\r\nB\r\n");

  ClearOutput();
  OutputLine(u"");
  OutputLine(u"x\ry\nz");
  EXPECT_EQ(Context().outputText, u"\r\nx\ry\nz\r\n");
}

TEST(OutputText, PiecesAndNumbers) {
  ClearOutput();
  OutputLine(u"n = ", std::int16_t{-32768}, u", ", 0, u", ", std::int16_t{251});
  EXPECT_EQ(Context().outputText, u"n = -32768, 0, 251\r\n");
}

TEST(OutputText, ClearingLeavesTheOtherSettings) {
  GenerationContext& context = Context();
  context.packageName = u"PKG";
  context.isVB = true;
  context.isVBModule = true;
  OutputLine(u"text");
  ClearOutput();
  EXPECT_EQ(context.outputText, u"");
  EXPECT_EQ(context.packageName, u"PKG");
  EXPECT_TRUE(context.isVB && context.isVBModule);
}

TEST(OutputText, EachThreadHasItsOwnContext) {
  Context().packageName = u"MAIN";
  std::u16string seenByOtherThread = u"unset";
  std::thread([&] {
    seenByOtherThread = Context().packageName;
    Context().packageName = u"OTHER";
  }).join();
  EXPECT_EQ(seenByOtherThread, u"");
  EXPECT_EQ(Context().packageName, u"MAIN");
}

// The scaffolding without the comment line, which the operations write
// between the two procedures.
std::vector<std::string> scaffolding(const std::string& className) {
  std::vector<std::string> lines = classScaffolding(className);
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
    ClearOutput();
    Context().generationIssues.clear();
    GenerationOutput out = ContextOutput();
    OutputClassHeader(out, u(given));
    OutputDatabaseProperty(out);
    EXPECT_EQ(utf8(Context().outputText), crlfLines(scaffolding(written)));
    EXPECT_EQ(Context().generationIssues.size(), given == written ? 0u : 1u) << given;
  }
}

}  // namespace
}  // namespace codewiz::test
