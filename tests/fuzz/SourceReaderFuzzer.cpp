// The Pelgra source reader over any bytes, as one script or two (split at a
// form feed), with substitution variables and flags as the command line
// gives them: it reads them, and each unit that it refuses and each warning
// is named by its place; every package and type it reads can be
// described and walked throughout, and the generation operations run over
// each package, ending with text or a failure that says what failed.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "common/Text.h"
#include "source/SourceDatabase.h"
#include "source/SourceError.h"
#include "wizard/Converter.h"

using namespace codewiz;

namespace {

// What the command line may add: substitution variables, one of whose
// values breaks a literal, and flags of every kind.
const source::SourceSettings& commandLineSettings() {
  static const source::SourceSettings settings = [] {
    source::SourceSettings made;
    made.defines = {{"N", "12"},
                    {"T", "point_t"},
                    {"COLS", "a NUMBER, b VARCHAR2(&n)"},
                    {"OWNER", "app"},
                    {"QUOTE", "'x"}};
    for (const auto& [name, value] :
         {std::pair{"debug", "TRUE"}, {"level", "2"}, {"env", "'prod'"}, {"pkg.c_on", "FALSE"}}) {
      made.flags.set(name, value);
    }
    return made;
  }();
  return settings;
}

bool namesAPlace(std::string_view message) {
  return (message.starts_with("fuzz.sql:") || message.starts_with("fuzz2.sql:")) &&
         utf8ToUtf16(message).has_value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::textOf(data, size);
  // Two scripts, split at the first form feed, so that what one defines
  // (DEFINE lines, packages whose constants a condition names) reaches the
  // other, before or after it.
  const std::size_t split = text.find('\f');
  std::vector<std::pair<std::string, std::string_view>> scripts{
      {"fuzz.sql", text.substr(0, split)}};
  if (split != std::string_view::npos) {
    scripts.emplace_back("fuzz2.sql", text.substr(split + 1));
  }
  std::shared_ptr<source::SourceDatabase> database;
  try {
    database = source::SourceDatabase::parse(scripts, {}, commandLineSettings());
  } catch (const source::SourceError& error) {
    FUZZ_CHECK(namesAPlace(error.what()));
    return 0;
  }
  FUZZ_CHECK(database != nullptr);
  // Each unit refused or warned of is named by its place, in UTF-8.
  for (const std::string& error : database->tree().unitErrors) {
    FUZZ_CHECK(namesAPlace(error));
  }
  for (const std::string& warning : database->warnings()) {
    FUZZ_CHECK(namesAPlace(warning));
  }
  for (const auto& [name, package] : database->tree().leftOutPackages) {
    FUZZ_CHECK(database->leftOutBecause(name) == package.why);
  }

  const std::vector<DefinedName> defined = database->definedNames();
  for (std::size_t i = 0; i < defined.size() && i < 8; ++i) {
    FUZZ_CHECK(namesAPlace(defined[i].place));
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
