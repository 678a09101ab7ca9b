// A package's text written on several threads is the text written on one,
// byte for byte, with the same findings in the same order, for every
// operation and target; so is the failure that ends an operation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "common/Parallel.h"
#include "common/Text.h"
#include "describefile/DescribeFile.h"
#include "wizard/Converter.h"
#include "wizard/GenerationOperation.h"

namespace codewiz::test {
namespace {

// Subprograms that rename, clash, leave out, hold placeholders and fault as
// the loader reads them, one of each kind after another. Names are JSON text.
std::vector<Sub> oddKinds() {
  const Arg array{"P1", 251, "in", 0, {{"ELEMENT", 2, "in", 22}}};
  const Arg object{"O", 108, "out", 0, {}, "OBJ_T", "OBJ_T"};
  const Arg collection{"C", 248, "in/out", 0, {}, "NAMES_T", "NAMES_T"};
  const Arg record{"R", 250, "out", 0, {{"X", 2, "in"}, {"Y", 12, "in"}}};
  return {
      {"GET", 12, {{"KivDatabase", 1, "in"}, {"database", 2, "out"}}},
      {"Loop", 1, {{"", 1, "out"}, {"Loop", 12, "IN"}, {"loop", 23, "in/out"}, {"LOOP_2", 96}}},
      {"A B", 12, {array, {"P1_KivParamArray", 1, "in/out"}}},
      {"1A", 12, {{"A B", 1, "in"}}},                                  // no bind name: left out
      {"\\u00c4RGER", 8484, {{"", 8484, "out"}, {"V", 8484, "out"}}},  // placeholders
      {"A\\nB", 12, {}},  // a control character: left out
      {"End", 108, {{"", 108, "out", 0, {}, "OBJ_T", "OBJ_T"}, object, collection}},
      {std::string(300, 'L'), 12, {record, {"W", 251, "out", 0, {{"ELEMENT", 9999, "in"}}}}},
      {"x#y", 247, {{"", 247, "out", 0, {}, "NAMES_T", "NAMES_T"}, {"Sub", 113, "in"}}},
      {"A\\\"B", 112, {{"", 112, "out"}, {"database_2", 1, "in"}, {"DATABASE", 2, "in"}}},
      {"GET", 12, {{"T", 108, "in"}}},  // no type description: faults in the loader
  };
}

// `count` subprograms of the odd kinds in turn, each named after its kind
// and, mostly, its position; the kind at each of `failing` positions is
// replaced by one whose wrapper cannot be written at all.
std::string oddPackage(std::size_t count, const std::vector<std::size_t>& failing = {}) {
  const std::vector<Sub> kinds = oddKinds();
  std::vector<Sub> subprograms;
  for (std::size_t position = 0; position < count; ++position) {
    Sub sub = kinds[position % kinds.size()];
    if (position % 7 != 0)
      sub.name += std::to_string(position);
    for (const std::size_t failure : failing) {
      if (position == failure)
        sub = {"NO_ELEMENT" + std::to_string(position), 12, {{"A", 251, "in"}}};
    }
    subprograms.push_back(std::move(sub));
  }
  return describeFile({{"SCOTT.ODD_PKG", packageObject(subprograms)},
                       {"OBJ_T", namedType(108)},
                       {"NAMES_T", namedType(122, 248)}});
}

// All that an operation hands back and shows, in a form to compare whole.
struct Generated {
  Status status = Status::kSuccess;
  std::u16string text;
  std::size_t pieces = 0;
  std::u16string description;
  std::vector<std::string> issues;
  std::int32_t listed = 0;
  std::int32_t written = 0;
  std::vector<std::string> messages;
};

std::string shownIssue(const LoadIssue& issue) {
  return std::to_string(static_cast<int>(issue.step)) + "|" +
         std::to_string(issue.entry.value_or(-1)) + "|" +
         std::to_string(static_cast<int>(issue.status)) + "|" + issue.why + "|" +
         (issue.leavesOut ? "out" : "in") + "|" + describeLoadIssue(issue, u"SCOTT.ODD_PKG");
}

class ParallelGenerationTest : public ::testing::Test {
 protected:
  void TearDown() override { setParallelThreads(1); }

  static Generated generate(const std::shared_ptr<Database>& database,
                            GenerationOperation operation, unsigned threads,
                            bool inPieces = false) {
    Generated generated;
    {
      setParallelThreads(threads);
      Converter converter;
      converter.Init(database);
      GenerationRequest request;
      request.operation = operation;
      request.package = u"SCOTT.ODD_PKG";
      request.subprogram = u"get";
      request.textInPieces = inPieces;
      GenerationResult result = converter.Generate(request);
      converter.Init(nullptr);
      setParallelThreads(1);
      if (result.notAPackage)
        generated.messages.push_back(messageOf(result.notAPackage));

      generated.status = result.status;
      generated.text = std::move(result.text);
      generated.pieces = result.utf8Pieces.size();
      for (const std::string& piece : result.utf8Pieces) {
        EXPECT_FALSE(piece.empty());
        if (!generated.text.empty()) {
          EXPECT_TRUE(generated.text.ends_with(u"\r\n")) << "cut between lines";
        }
        generated.text += *utf8ToUtf16(piece);
      }
      generated.description = std::move(result.description);
      for (const LoadIssue& issue : result.issues)
        generated.issues.push_back(shownIssue(issue));
      generated.listed = result.subprogramsListed;
      generated.written = result.subprogramsWritten;
    }
    return generated;
  }

  static void expectSame(const Generated& shared, const Generated& alone, const std::string& what) {
    EXPECT_EQ(shared.status, alone.status) << what;
    EXPECT_TRUE(shared.text == alone.text) << what;
    EXPECT_EQ(utf8(shared.description), utf8(alone.description)) << what;
    EXPECT_EQ(shared.issues, alone.issues) << what;
    EXPECT_EQ(shared.listed, alone.listed) << what;
    EXPECT_EQ(shared.written, alone.written) << what;
    EXPECT_EQ(shared.messages, alone.messages) << what;
  }
};

std::vector<GenerationOperation> everyOperation() {
  std::vector<GenerationOperation> operations(kGenerationOperations.begin(),
                                              kGenerationOperations.end());
  operations.push_back(GenerationOperation::kDescribePackage);
  return operations;
}

TEST_F(ParallelGenerationTest, EveryOperationIsTheSameOnAnyNumberOfThreads) {
  const std::shared_ptr<Database> database = DescribeFileDatabase::parse(oddPackage(1'500));
  for (const GenerationOperation operation : everyOperation()) {
    const std::string name(operationName(operation));
    const Generated alone = generate(database, operation, 1);
    ASSERT_TRUE(alone.status == Status::kSuccess) << name << ": " << utf8(alone.description);
    if (operation == GenerationOperation::kGenVBClass) {
      // The package holds every kind of finding; the writing's first is the
      // class name's, from before the wrappers.
      ASSERT_GT(alone.written, 1'000);
      ASSERT_LT(alone.written, 1'500);
      ASSERT_GT(alone.issues.size(), 2'000u);
      const auto writing = std::find_if(alone.issues.begin(), alone.issues.end(),
                                        [](const std::string& issue) { return issue[0] == '0'; });
      ASSERT_NE(writing, alone.issues.end());
      EXPECT_NE(writing->find("the class name \"SCOTT.ODD_PKG\" is written"), std::string::npos);
    }
    for (const unsigned threads : {2u, 3u, 8u, 33u}) {
      expectSame(generate(database, operation, threads), alone,
                 name + " on " + std::to_string(threads) + " threads");
    }
  }
}

TEST_F(ParallelGenerationTest, TextInPiecesIsTheWholeTextCutBetweenLines) {
  const std::shared_ptr<Database> database = DescribeFileDatabase::parse(oddPackage(1'500));
  for (const GenerationOperation operation :
       {GenerationOperation::kGenVBClass, GenerationOperation::kGenCodeForVBModule,
        GenerationOperation::kGenCodeForVBScript, GenerationOperation::kGenProcCodeForVBClass,
        GenerationOperation::kGenVBClassHeader, GenerationOperation::kDescribePackage}) {
    const std::string name(operationName(operation));
    const Generated whole = generate(database, operation, 1);
    EXPECT_EQ(whole.pieces, 0u) << name;
    for (const unsigned threads : {1u, 8u}) {
      const Generated inPieces = generate(database, operation, threads, true);
      expectSame(inPieces, whole, name + " in pieces on " + std::to_string(threads) + " threads");
      const bool shared = threads > 1 && (operation == GenerationOperation::kGenVBClass ||
                                          operation == GenerationOperation::kGenCodeForVBModule ||
                                          operation == GenerationOperation::kGenCodeForVBScript);
      if (shared) {
        EXPECT_GT(inPieces.pieces, 8u) << name;
      } else {
        EXPECT_EQ(inPieces.pieces, 1u) << name << " on " << threads << " threads";
      }
    }
  }
}

TEST_F(ParallelGenerationTest, TheFailureIsTheFirstInTheOrderOfThePackage) {
  // Wrappers that cannot be written near the start, in the middle and near
  // the end: whichever thread meets its failure first, the one reported is
  // the failure that writing them in order meets first.
  const std::vector<std::vector<std::size_t>> failures = {{5, 700, 1'400}, {1'100, 1'499}};
  for (const std::vector<std::size_t>& failing : failures) {
    const std::shared_ptr<Database> database =
        DescribeFileDatabase::parse(oddPackage(1'500, failing));
    for (const GenerationOperation operation :
         {GenerationOperation::kGenVBClass, GenerationOperation::kGenCodeForVBModule,
          GenerationOperation::kGenCodeForVBScript}) {
      const std::string name(operationName(operation));
      const Generated alone = generate(database, operation, 1);
      ASSERT_EQ(alone.status, Status::kPositionOutOfRange) << name;
      EXPECT_NE(utf8(alone.description).find("the array argument \"A\" has no element description"),
                std::string::npos);
      EXPECT_TRUE(alone.text.empty());
      for (const unsigned threads : {4u, 16u}) {
        expectSame(generate(database, operation, threads, true), alone,
                   name + " on " + std::to_string(threads) + " threads");
      }
    }
  }
}

}  // namespace
}  // namespace codewiz::test
