// The package loader and all seven generation operations over the
// descriptions of any describe file: every operation succeeds with text or
// fails with a status and a description, never otherwise.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "common/Status.h"
#include "describefile/DescribeFile.h"
#include "metadata/Metadata.h"
#include "metadata/Variant.h"
#include "model/LoadIssue.h"
#include "wizard/Converter.h"

using namespace codewiz;

namespace {

// The names of the entries of the package's "Subprograms", as far as they can
// be read, and some that match nothing.
std::vector<std::u16string> subprogramNames(Database& database, const std::u16string& package) {
  std::vector<std::u16string> names{u"", u"NO_SUCH_SUBPROGRAM"};
  try {
    std::u16string asked = package;
    const std::shared_ptr<MetadataObject> description = database.describe(asked);
    const std::shared_ptr<MetadataObject> list =
        toMetadataObject(readAttribute(*description, u"Subprograms"));
    for (std::int32_t position = 0; position < std::min(list->count(), 4); ++position) {
      names.push_back(list->attribute(position)->name());
    }
  } catch (const Failure&) {
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::textOf(data, size);
  std::shared_ptr<DescribeFileDatabase> database;
  try {
    database = DescribeFileDatabase::parse(text, "fuzz.json");
  } catch (const DescribeFileError&) {
    return 0;
  }

  Converter converter;
  converter.Init(database);

  std::vector<std::u16string> packages = fuzz::describedNames(text, 4);
  packages.push_back(u"");
  for (const std::u16string& package : packages) {
    fuzz::runEveryOperation(converter, package, subprogramNames(*database, package));
  }
  // The thread's context lets the database go, so that nothing of this input
  // outlives it.
  converter.Init(nullptr);
  return 0;
}
