/*
 * Builds the synthetic input for one package size and turns it into a loaded package. A Fixture
 * holds the parsed database and the names; useDatabase puts that database in the thread's context,
 * and loadPackage loads from that context, so it switches the database first.
 */
#include "BenchSupport.h"

#include <stdexcept>

#include "SyntheticPackage.h"
#include "common/Text.h"
#include "describefile/DescribeFile.h"
#include "loader/PackageLoader.h"
#include "model/PelgraPackage.h"
#include "wizard/Converter.h"
#include "wizard/GenerationContext.h"

namespace codewiz::bench {

std::unique_ptr<Fixture> makeFixture(std::size_t subprograms) {
  auto fixture = std::make_unique<Fixture>();
  fixture->subprograms = subprograms;
  fixture->json = makeDescribeFile(subprograms);
  fixture->database = DescribeFileDatabase::parse(fixture->json, "synthetic");
  fixture->package = utf8ToUtf16(kSyntheticPackage).value_or(u"");
  fixture->middleUtf8 = middleSubprogramName(subprograms);
  fixture->middle = upperCase(utf8ToUtf16(fixture->middleUtf8).value_or(u""));
  return fixture;
}

const Fixture& fixtureFor(std::size_t subprograms) {
  static std::unique_ptr<Fixture> current;
  if (!current || current->subprograms != subprograms) {
    // A reference returned earlier for another size dangles from here on; code that needs two
    // sizes at once holds its own from makeFixture.
    current.reset();
    current = makeFixture(subprograms);
  }
  return *current;
}

void useDatabase(const Fixture& fixture) {
  Converter().Init(fixture.database);
}

std::unique_ptr<PelgraPackage> loadPackage(const Fixture& fixture) {
  useDatabase(fixture);
  LoadedPackage loaded = PackageLoader::load(Context().currentDatabase, fixture.package);
  const auto& methods = loaded.package.methods();
  // The count is compared as well, so a load that came up short without reporting an issue is not
  // timed as a full one.
  if (!loaded.issues.empty() || !methods ||
      methods->Count() != static_cast<std::int32_t>(fixture.subprograms)) {
    throw std::runtime_error("the synthetic package did not load cleanly");
  }
  return std::make_unique<PelgraPackage>(std::move(loaded.package));
}

}  // namespace codewiz::bench
