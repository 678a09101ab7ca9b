// The Pelgra source reader over any bytes: it reads them, and each unit that
// it refuses is named by its place; every package and type it reads can be
// described and walked throughout, and the generation operations run over
// each package, ending with text or a failure that says what failed.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "common/Text.h"
#include "source/SourceDatabase.h"
#include "source/SourceError.h"
#include "wizard/Converter.h"

using namespace codewiz;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::silenceMessageBoxes();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::textOf(data, size);
  std::shared_ptr<SourceDatabase> database;
  try {
    database = SourceDatabase::parse(text, "fuzz.sql");
  } catch (const SourceError& error) {
    const std::string_view message = error.what();
    FUZZ_CHECK(message.starts_with("fuzz.sql:"));
    FUZZ_CHECK(utf8ToUtf16(message).has_value());
    return 0;
  }
  FUZZ_CHECK(database != nullptr);
  // Each unit refused or warned of is named by its place, in UTF-8.
  for (const std::string& error : database->tree().unitErrors) {
    FUZZ_CHECK(error.starts_with("fuzz.sql:"));
    FUZZ_CHECK(utf8ToUtf16(error).has_value());
  }
  for (const auto& [name, package] : database->tree().leftOutPackages) {
    FUZZ_CHECK(database->leftOutBecause(name) == package.why);
  }

  const std::vector<DefinedName> defined = database->definedNames();
  for (std::size_t i = 0; i < defined.size() && i < 8; ++i) {
    FUZZ_CHECK(defined[i].place.starts_with("fuzz.sql:"));
    fuzz::walkDescription(*database, defined[i].name, 512);
  }

  Converter converter;
  converter.Init(database);
  std::size_t packages = 0;
  for (const auto& [name, package] : database->tree().packages) {
    std::vector<std::u16string> subprograms{u"NO_SUCH_SUBPROGRAM"};
    if (!package.subprograms.empty()) {
      subprograms.push_back(package.subprograms.front().name);
    }
    fuzz::runEveryOperation(converter, name, subprograms);
    if (++packages == 2) {
      break;
    }
  }
  converter.Init(nullptr);
  return 0;
}
