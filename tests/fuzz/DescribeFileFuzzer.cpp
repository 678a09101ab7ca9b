// The describe-file reader over any bytes: it accepts them or refuses them
// with a DescribeFileError that gives the place; what it accepts can be walked
// throughout, and every name under "objects" is found. Whatever the fast
// reader reads, the exact reader reads too, into the same objects; and the
// descriptions it reads again when asked for are those it kept whole.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "DescribeFileReaders.h"
#include "FuzzSupport.h"
#include "common/Text.h"
#include "describefile/DescribeFile.h"

using namespace codewiz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::textOf(data, size);
  if (const auto fast = describe_file::testing::readFast(text)) {
    std::shared_ptr<describe_file::Store> exact;
    try {
      exact = describe_file::testing::readExactly(text);
    } catch (const DescribeFileError& error) {
      std::fprintf(stderr, "the fast reader read what the exact reader refuses: %s\n",
                   error.what());
      std::abort();
    }
    const std::string difference = describe_file::testing::firstDifference(*fast, *exact);
    if (!difference.empty()) {
      std::fprintf(stderr, "the readers differ: %s\n", difference.c_str());
      std::abort();
    }
  }
  std::shared_ptr<DescribeFileDatabase> database;
  try {
    database = DescribeFileDatabase::parse(text, "fuzz.json");
  } catch (const DescribeFileError& error) {
    const std::string_view message = error.what();
    FUZZ_CHECK(message.starts_with("fuzz.json:"));
    FUZZ_CHECK(utf8ToUtf16(message).has_value());
    return 0;
  }
  FUZZ_CHECK(database != nullptr);
  // Descriptions read again from the text give what they gave when kept.
  FUZZ_CHECK(describe_file::testing::DatabaseDump::of(*database) ==
             describe_file::testing::DatabaseDump::of(
                 *DescribeFileDatabase::parse(text, "fuzz.json", true)));
  // JSON text holds no NUL byte: one that was let through hid what followed it.
  FUZZ_CHECK(text.find('\0') == std::string_view::npos);

  std::vector<std::u16string> names = fuzz::describedNames(text, 16);
  for (const std::u16string& name : names) {
    std::u16string asked = name;
    FUZZ_CHECK(database->describe(asked) != nullptr);
    fuzz::walkDescription(*database, name, 512);
    fuzz::walkDescription(*database, upperCase(name), 64);
  }
  fuzz::walkDescription(*database, u"", 64);
  return 0;
}
