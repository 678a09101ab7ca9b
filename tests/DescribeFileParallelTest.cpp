// Describe files read side by side on several threads: the same objects, refs,
// names and order as read one after another, and the same first fault when
// several files are faulty.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "SyntheticPackage.h"
#include "common/Parallel.h"
#include "common/Status.h"
#include "common/Text.h"
#include "describefile/DescribeFile.h"

namespace codewiz {
namespace {

namespace fs = std::filesystem;

constexpr unsigned kThreadCounts[] = {2, 4, 8};
constexpr int kRepetitions = 3;  // threads finish in another order each time

class DescribeFilesSideBySide : public ::testing::Test {
 protected:
  DescribeFilesSideBySide() {
    std::string pattern = (fs::temp_directory_path() / "codewiz-side-by-side-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot create a scratch directory");
    }
    directory_ = pattern;
  }
  ~DescribeFilesSideBySide() override {
    setParallelThreads(1);
    fs::remove_all(directory_);
  }

  // The texts as files, in their order; "-" stands for a file that is not there.
  std::vector<fs::path> write(const std::vector<std::string>& texts) {
    std::vector<fs::path> paths;
    for (const std::string& text : texts) {
      paths.push_back(directory_ / ("file-" + std::to_string(written_++) + ".json"));
      if (text != "-") {
        std::ofstream(paths.back(), std::ios::binary) << text;
      }
    }
    return paths;
  }

 private:
  fs::path directory_;
  int written_ = 0;
};

// Objects PREFIX_0 ... PREFIX_{count-1}, one a line, each referring to itself
// and to FIRST_0; `last` ends the file's objects as it stands.
std::string objects(const std::string& prefix, int count, const std::string& last = "") {
  std::string text = "{\"objects\": {\n";
  for (int index = 0; index < count; ++index) {
    const std::string name = prefix + "_" + std::to_string(index);
    text += "\"" + name +
            "\": {\"type\": 12, \"attributes\": {\"Position\": " + std::to_string(index) +
            ", \"Self\": {\"ref\": \"" + name + "\"}, \"First\": {\"ref\": \"FIRST_0\"}}},\n";
  }
  text += last.empty() ? "\"" + prefix + "_END\": {}" : last;
  return text + "\n}}\n";
}

const std::string kFirst = objects("FIRST", 50);
const std::string kTypo = R"("TYPO": {"typo": 1})";

// The fault of reading the files, or "" when they are read.
std::string faultOf(const std::vector<fs::path>& files,
                    std::uintmax_t maxBytes = DescribeFileDatabase::kMaxFileBytes) {
  try {
    DescribeFileDatabase::load(files, maxBytes);
  } catch (const DescribeFileError& error) {
    return error.what();
  }
  return "";
}

struct FaultCase {
  const char* what;
  std::vector<std::string> texts;
  std::size_t faultyFile;  // whose name the message begins with
  std::string reason;      // part of the message
  std::uintmax_t maxBytes = DescribeFileDatabase::kMaxFileBytes;
};

std::vector<FaultCase> faultCases() {
  // Files are read side by side while they add up to half of all at most.
  std::vector<std::string> slowFaultFirst = {objects("SLOW", 4000, kTypo)};
  for (int file = 0; file < 12; ++file) {
    std::string prefix = "Q";
    prefix += std::to_string(file);
    slowFaultFirst.push_back(file == 6 ? objects("QUICK", 10, kTypo) : objects(prefix, 1000));
  }
  slowFaultFirst.push_back(kFirst);
  return {
      {"a slow file's fault before a quick file's", slowFaultFirst, 0, R"(unknown key "typo")"},
      {"a fault of reading before refs to nothing in an earlier file",
       {objects("A", 5, R"("A_END": {"attributes": {"r": {"ref": "NOWHERE"}}})"), kFirst,
        objects("B", 5, kTypo)},
       2,
       R"(unknown key "typo")"},
      {"a name described before, met before the file's own fault",
       {kFirst, objects("B", 5, R"("FIRST_7": {}, )" + kTypo)},
       1,
       R"("FIRST_7" is already described at )"},
      {"of names described again, the first in the file's order",
       {kFirst, objects("B", 5,
                        R"("FIRST_30": {}, "FIRST_3": {}, "FIRST_17": {}, "FIRST_41": {}, )"
                        R"("FIRST_8": {}, "FIRST_25": {}, "FIRST_12": {}, "FIRST_0": {})")},
       1,
       R"("FIRST_30" is already described at )"},
      {"the file's own fault before a name described again",
       {kFirst, objects("B", 5, kTypo + R"(, "FIRST_7": {})")},
       1,
       R"(unknown key "typo")"},
      {"a name described in three files: the second names the first",
       {kFirst, objects("B", 3000, R"("FIRST_9": {})"), objects("C", 5, R"("FIRST_9": {})")},
       1,
       R"("FIRST_9" is already described at )"},
      {"a file that is not there, between faulty ones",
       {kFirst, objects("B", 5, R"("FIRST_1": {})"), "-", objects("C", 5, kTypo)},
       1,
       R"("FIRST_1" is already described at )"},
      {"a missing file before faulty ones",
       {kFirst, "-", objects("C", 5, kTypo), objects("D", 5, R"("FIRST_1": {})")},
       1,
       ": cannot read: No such file or directory"},
      {"an empty file", {kFirst, "", objects("C", 5, kTypo)}, 1, ": the file is empty; "},
      {"a file too large among faulty ones",
       {kFirst, objects("B", 5, kTypo), objects("C", 3000), objects("D", 5, kTypo)},
       1,
       R"(unknown key "typo")",
       20'000},
      {"too large before faulty ones",
       {kFirst, objects("B", 3000), objects("C", 5, kTypo)},
       1,
       ": too large: ",
       20'000},
      {"refs to nothing in two files",
       {objects("A", 2000, R"("A_END": {"attributes": {"r": {"ref": "NOWHERE_A"}}})"), kFirst,
        objects("B", 5, R"("B_END": {"attributes": {"r": {"ref": "NOWHERE_B"}}})")},
       0,
       R"(: the ref names "NOWHERE_A", which none of the files read describes)"},
      {"a ref to nothing after thousands of refs, before one in a later file",
       {objects("A", 3000, R"("A_END": {"attributes": {"r": {"ref": "NOWHERE_A"}}})"), kFirst,
        objects("B", 5, R"("B_END": {"attributes": {"r": {"ref": "NOWHERE_B"}}})")},
       0,
       R"(: the ref names "NOWHERE_A", which none of the files read describes)"},
      {"the first of several refs to nothing, in a file after one of many refs",
       {objects("A", 3000), kFirst,
        objects("B", 2000,
                R"("B_END": {"attributes": {"r": {"ref": "NOWHERE_B1"}, "s": {"ref": "A_9"}, )"
                R"("t": {"ref": "NOWHERE_B2"}}})"),
        objects("C", 5, R"("C_END": {"attributes": {"r": {"ref": "NOWHERE_C"}}})"),
        objects("D", 5, R"("D_END": {"attributes": {"r": {"ref": "NOWHERE_D"}}})")},
       2,
       R"(: the ref names "NOWHERE_B1", which none of the files read describes)"},
  };
}

TEST_F(DescribeFilesSideBySide, ReportTheFaultThatReadingInOrderReports) {
  for (const FaultCase& fault : faultCases()) {
    const std::vector<fs::path> files = write(fault.texts);
    setParallelThreads(1);
    const std::string inOrder = faultOf(files, fault.maxBytes);
    ASSERT_TRUE(inOrder.starts_with(files[fault.faultyFile].string() + ":")) << inOrder;
    ASSERT_NE(inOrder.find(fault.reason), std::string::npos) << fault.what << ": " << inOrder;
    for (unsigned threads : kThreadCounts) {
      setParallelThreads(threads);
      for (int repetition = 0; repetition < kRepetitions; ++repetition)
        ASSERT_EQ(faultOf(files, fault.maxBytes), inOrder) << fault.what << ", " << threads;
    }
  }
}

TEST_F(DescribeFilesSideBySide, NameADuplicateWithItsFirstPlaceWhicheverFileIsReadFirst) {
  // The file describing the name first is far larger, so read last.
  const std::vector<fs::path> files =
      write({kFirst, objects("B", 4000, R"("TWICE": {})"), objects("C", 1, R"("TWICE": {})")});
  setParallelThreads(8);
  EXPECT_EQ(faultOf(files), files[2].string() + R"(:3:1: "TWICE" is already described at )" +
                                files[1].string() +
                                ":4002:1; a name may be described only once in the files "
                                "read together");
}

// Everything that the database tells of its files and objects, in its order:
// the files with their objects' names, the defined names with their places,
// and every stored object walked through, nested descriptions in full and
// stored objects by their name.
class DatabaseText {
 public:
  explicit DatabaseText(DescribeFileDatabase& database) : database_(database) {
    for (const DefinedName& name : database.definedNames()) {
      std::u16string asked = name.name;
      stored_[database.describe(asked)->identity()] = utf16ToUtf8(name.name);
    }
  }

  std::string text() {
    std::string text;
    for (const DescribedFile& file : database_.files()) {
      text += "file " + file.name + ":";
      for (const std::u16string& name : file.objectNames)
        text.append(" ").append(utf16ToUtf8(name));
      text += "\n";
    }
    for (const DefinedName& name : database_.definedNames()) {
      std::u16string asked = name.name;
      text += utf16ToUtf8(name.name) + " at " + name.place + " = ";
      add(*database_.describe(asked), text);
      text += "\n";
    }
    return text;
  }

 private:
  void add(MetadataObject& object, std::string& text) {
    try {
      text += std::to_string(object.type());
    } catch (const Failure&) {
      text += "-";
    }
    text += " {";
    for (std::int32_t position = 0; position < object.count(); ++position) {
      const std::shared_ptr<MetadataAttribute> attribute = object.attribute(position);
      text += utf16ToUtf8(attribute->name()) + ": ";
      const Variant value = attribute->value();
      if (const auto* nested = std::get_if<std::shared_ptr<MetadataObject>>(&value)) {
        auto found = stored_.find((*nested)->identity());
        if (found != stored_.end()) {
          text += "ref " + found->second;
        } else {
          add(**nested, text);
        }
      } else {
        text += std::string(variantKindName(value)) + " " + utf16ToUtf8(toText(value));
      }
      text += ", ";
    }
    text += "}";
  }

  DescribeFileDatabase& database_;
  std::map<const void*, std::string> stored_;
};

TEST_F(DescribeFilesSideBySide, BuildWhatReadingInOrderBuilds) {
  // Parts of one package, referring to one another, the first far larger; one of
  // them read by the exact reader (a key escaped, which the fast reader
  // takes as well, and a number beyond 64 bits, which it leaves).
  std::vector<std::string> texts;
  for (std::size_t part = 1; part <= 9; ++part)
    texts.push_back(bench::makeDescribeFilePart(600, part, 9));
  texts.push_back(
      objects("BIG", 3, R"("BIG\u005fNUMBER": {"attributes": {"n": 18446744073709551616}})"));
  texts.push_back(kFirst);
  const std::vector<fs::path> files = write(texts);

  setParallelThreads(1);
  const auto inOrder = DescribeFileDatabase::load(files);
  const std::string expected = DatabaseText(*inOrder).text();
  ASSERT_NE(expected.find("file " + files[4].string() + ": BENCH_PKG#"), std::string::npos);
  for (unsigned threads : kThreadCounts) {
    setParallelThreads(threads);
    for (int repetition = 0; repetition < kRepetitions; ++repetition) {
      const auto sideBySide = DescribeFileDatabase::load(files);
      ASSERT_EQ(DatabaseText(*sideBySide).text(), expected) << threads << " threads";
      std::u16string lowerCase = u"first_3";
      std::u16string upperCase = u"FIRST_3";
      EXPECT_EQ(sideBySide->describe(lowerCase)->identity(),
                sideBySide->describe(upperCase)->identity());
    }
  }
}

// One file of `count` objects FIRST_0 ... as objects() writes them, with
// `middle` among them after the first half and `last` ending them: some
// megabytes, which a load of that file alone shares out among the threads.
std::string largeFile(int count, const std::string& middle, const std::string& last) {
  std::string text = "{\"objects\": {\n";
  for (int index = 0; index < count; ++index) {
    const std::string name = "FIRST_" + std::to_string(index);
    text += "\"" + name +
            "\": {\"type\": 12, \"attributes\": {\"Position\": " + std::to_string(index) +
            ", \"Self\": {\"ref\": \"" + name + "\"}, \"First\": {\"ref\": \"FIRST_0\"}}},\n";
    if (index == count / 2 && !middle.empty()) {
      text += middle + ",\n";
    }
  }
  return text + last + "\n}}\n";
}

TEST_F(DescribeFilesSideBySide, ShareOutOneLargeFileAndBuildWhatReadingInOrderBuilds) {
  // Among small descriptions, read again when asked for: one kept whole for
  // its size, names escaped, attribute names met only late in the file, a
  // stored object named by refs before and after it.
  const std::string middle = R"("BIG": {"attributes": {"Text": ")" + std::string(1'200'000, 'x') +
                             R"(", "Late": {"ref": "ESC_APED"}}})";
  const std::string last =
      R"("ESC\u005fAPED": {"type": 3, "attributes": {"\u00e9t\u00e9": 1, "OnlyHere": )"
      R"({"attributes": [{"name": "Entry", "value": {"ref": "BIG"}}]}}}, "LAST": {})";
  const std::vector<fs::path> files = write({largeFile(40'000, middle, last)});
  ASSERT_GT(fs::file_size(files[0]), std::uintmax_t{5} << 20);

  setParallelThreads(1);
  const std::string expected = DatabaseText(*DescribeFileDatabase::load(files)).text();
  ASSERT_NE(expected.find("ESC_APED at " + files[0].string() + ":40003:1 = 3 {\u00e9t\u00e9"),
            std::string::npos);
  for (unsigned threads : kThreadCounts) {
    setParallelThreads(threads);
    const auto sharedOut = DescribeFileDatabase::load(files);
    ASSERT_EQ(DatabaseText(*sharedOut).text(), expected) << threads << " threads";
  }
}

TEST_F(DescribeFilesSideBySide, ShareOutOneLargeFileAndReportTheFaultThatReadingInOrderReports) {
  // A description kept whole for its size, read beside the others.
  const auto keptWhole = [](const std::string& rest) {
    return R"("BIG": {"attributes": {"Text": ")" + std::string(1'200'000, 'x') + "\", " + rest +
           "}}";
  };
  const struct {
    const char* what;
    std::string middle;
    std::string last;
  } faults[] = {
      {"an unknown key", kTypo, R"("LAST": {})"},
      {"a fault of the text", R"("BROKEN": {"attributes": {"a": 1,}})", R"("LAST": {})"},
      {"a name described twice", R"("FIRST_3": {})", R"("LAST": {})"},
      {"a ref to nothing, before a fault of the text",
       R"("NOWHERE": {"attributes": {"r": {"ref": "NOWHERE_1"}}})", R"("LAST": {)"},
      {"refs to nothing", R"("A": {"attributes": {"r": {"ref": "NOWHERE_1"}}})",
       R"("B": {"attributes": {"r": {"ref": "NOWHERE_2"}}})"},
      {"the top level unended", R"("A": {})", R"("LAST": {}} )"},
      {"a ref to nothing before one in a description kept whole",
       R"("A": {"attributes": {"r": {"ref": "NOWHERE_1"}}}, )" +
           keptWhole(R"("r": {"ref": "NOWHERE_2"})"),
       R"("LAST": {})"},
      {"a ref to nothing in a description kept whole before another",
       keptWhole(R"("r": {"ref": "NOWHERE_1"})"),
       R"("B": {"attributes": {"r": {"ref": "NOWHERE_2"}}})"},
      {"a fault of the text in a description kept whole", keptWhole(R"("a": 1,)"), R"("LAST": {})"},
  };
  for (const auto& fault : faults) {
    const std::vector<fs::path> files = write({largeFile(40'000, fault.middle, fault.last)});
    setParallelThreads(1);
    const std::string inOrder = faultOf(files);
    ASSERT_TRUE(inOrder.starts_with(files[0].string() + ":")) << fault.what << ": " << inOrder;
    for (unsigned threads : kThreadCounts) {
      setParallelThreads(threads);
      ASSERT_EQ(faultOf(files), inOrder) << fault.what << ", " << threads << " threads";
    }
  }
}

TEST_F(DescribeFilesSideBySide, ShareOutTheLargestOfSeveralFilesAsReadingInOrderDoes) {
  // The large file among small ones is shared out among the threads that
  // the others leave: what it builds, and a fault of it or of a file before
  // it, are those of reading in order.
  const std::string large =
      largeFile(40'000, R"("MIDDLE": {"attributes": {"r": {"ref": "SMALL_1"}}})",
                R"("LAST": {"attributes": {"r": {"ref": "FIRST_7"}}})");
  const std::vector<fs::path> files =
      write({objects("SMALL", 2, R"("A": {"attributes": {"r": {"ref": "FIRST_3"}}})"), large,
             objects("OTHER", 2, R"("B": {})")});
  const std::vector<fs::path> twice = write({objects("SMALL", 2, R"("FIRST_20000": {})"), large});
  setParallelThreads(1);
  const std::string expected = DatabaseText(*DescribeFileDatabase::load(files)).text();
  const std::string describedTwice = faultOf(twice);
  ASSERT_NE(describedTwice.find("FIRST_20000"), std::string::npos) << describedTwice;
  for (unsigned threads : kThreadCounts) {
    setParallelThreads(threads);
    ASSERT_EQ(DatabaseText(*DescribeFileDatabase::load(files)).text(), expected)
        << threads << " threads";
    ASSERT_EQ(faultOf(twice), describedTwice) << threads << " threads";
  }
}

}  // namespace
}  // namespace codewiz
