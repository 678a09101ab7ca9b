/*
 * Shared checks that drive a description database and the converter with input of unknown quality.
 * A Failure caught here counts as a legitimate answer, while a broken property aborts the process
 * through FUZZ_CHECK. walkDescription explores the objects below one name and compares the
 * different ways of reading them. runEveryOperation takes a package through the generation
 * operations and ends with expectDescribeFileReadsBack. That last step swaps the converter's
 * database for a while, so the database found in Context() must be the one that the caller wants
 * put back.
 */
#include "FuzzSupport.h"

#include <nlohmann/json.hpp>

#include <unordered_set>
#include <utility>

#include "common/Status.h"
#include "common/Text.h"
#include "describefile/DescribeFile.h"
#include "metadata/Variant.h"
#include "model/LoadIssue.h"
#include "wizard/Converter.h"
#include "wizard/GenerationContext.h"
#include "wizard/GenerationOperation.h"

namespace codewiz::fuzz {

std::vector<std::u16string> describedNames(std::string_view json, std::size_t limit) {
  std::vector<std::u16string> names;
  const nlohmann::json document = nlohmann::json::parse(json, nullptr, false);
  // With exceptions switched off in the call above, a syntax error comes back as a discarded value
  // instead of a throw.
  FUZZ_CHECK(!document.is_discarded());  // the describe-file reader took it
  const auto objects = document.find("objects");
  FUZZ_CHECK(objects != document.end() && objects->is_object());
  for (auto entry = objects->begin(); entry != objects->end() && names.size() < limit; ++entry) {
    std::optional<std::u16string> name = utf8ToUtf16(entry.key());
    FUZZ_CHECK(name.has_value());
    names.push_back(std::move(*name));
  }
  return names;
}

namespace {

// Reads a value in every way a caller of the describe facility does; each
// either succeeds or fails with a Failure, never otherwise.
void readEveryWay(const Variant& value) {
  // Each conversion has its own try block, so that a Failure from one does not skip the ones after
  // it.
  try {
    toText(value);
  } catch (const Failure&) {
  }
  try {
    toInt16(value);
  } catch (const Failure&) {
  }
  try {
    toInt32(value);
  } catch (const Failure&) {
  }
  try {
    FUZZ_CHECK(toMetadataObject(value) != nullptr);
  } catch (const Failure&) {
  }
  FUZZ_CHECK(variantKindName(value) != nullptr);
}

constexpr std::int32_t kAttributesPerObject = 64;

}  // namespace

// Depth-first walk with an explicit stack, so deep nesting costs no call stack. A Failure from
// count(), or from fetching an attribute within the count, is not caught and reaches the caller.
void walkDescription(Database& database, const std::u16string& name, std::size_t budget) {
  std::u16string asked = name;
  std::shared_ptr<MetadataObject> root;
  try {
    root = database.describe(asked);
  } catch (const Failure&) {
    return;
  }
  FUZZ_CHECK(root != nullptr);
  // describe takes its name by mutable reference; a successful call must leave it as it was asked.
  FUZZ_CHECK(asked == name);

  std::vector<std::shared_ptr<MetadataObject>> pending{root};
  // Objects are marked when they are pushed, not when they are popped, so one reached by several
  // paths or by a cycle is queued once.
  std::unordered_set<const void*> seen{root->identity()};
  while (!pending.empty() && budget > 0) {
    --budget;
    const std::shared_ptr<MetadataObject> object = std::move(pending.back());
    pending.pop_back();
    try {
      object->type();
    } catch (const Failure&) {
    }
    const std::int32_t count = object->count();
    FUZZ_CHECK(count >= 0);
    // The nearest positions on either side of the valid range: with a count of 3 these are -1 and
    // 3, with 0 they are -1 and 0.
    for (const std::int32_t outside : {-1, count}) {
      try {
        object->attribute(outside);
        // This aborts rather than throws, so the handler below cannot swallow it.
        FUZZ_CHECK(false);
      } catch (const Failure& failure) {
        FUZZ_CHECK(failure.status() == Status::kPositionOutOfRange);
      }
    }
    for (std::int32_t position = 0; position < std::min(count, kAttributesPerObject); ++position) {
      const std::shared_ptr<MetadataAttribute> attribute = object->attribute(position);
      FUZZ_CHECK(attribute != nullptr);
      Variant value;
      try {
        value = attribute->value();
      } catch (const Failure&) {
        // A read may fail, as the facility's calls may; the default member
        // fails alike.
        bool failedAlike = false;
        try {
          attribute->defaultValue();
        } catch (const Failure&) {
          failedAlike = true;
        }
        FUZZ_CHECK(failedAlike);
        continue;
      }
      FUZZ_CHECK(attribute->defaultValue() == value);
      readEveryWay(value);
      // By name, an attribute gives the first of its name.
      const std::shared_ptr<MetadataAttribute> named = object->attribute(attribute->name());
      // With duplicate names this may be an earlier attribute than the one at this position, so
      // its name is compared here and not its value.
      FUZZ_CHECK(named->name() == attribute->name());
      FUZZ_CHECK(readAttribute(*object, attribute->name()) == named->value());
      if (const auto* inner = std::get_if<std::shared_ptr<MetadataObject>>(&value)) {
        FUZZ_CHECK(*inner != nullptr);
        if (seen.insert((*inner)->identity()).second) {
          pending.push_back(*inner);
        }
      }
    }
  }
}

void runEveryOperation(Converter& converter, const std::u16string& package,
                       const std::vector<std::u16string>& subprograms) {
  for (const GenerationOperation operation : kGenerationOperations) {
    const bool oneSubprogram = takesProcedureName(operation);
    for (std::size_t i = 0; i < (oneSubprogram ? subprograms.size() : 1); ++i) {
      // A fresh copy for each run, because runGeneration changes the name it is given.
      std::u16string name = oneSubprogram ? subprograms[i] : u"";
      const GenerationResult result = runGeneration(converter, operation, package, name);
      for (const LoadIssue& issue : result.issues)
        FUZZ_CHECK(!describeLoadIssue(issue, package).empty());
      if (result.succeeded()) {
        FUZZ_CHECK(result.description.empty());
      } else {
        FUZZ_CHECK(result.text.empty());
        FUZZ_CHECK(!result.description.empty());
      }
      if (oneSubprogram)
        FUZZ_CHECK(name == upperCase(subprograms[i]));
    }
  }
  expectDescribeFileReadsBack(converter, package);
}

void expectDescribeFileReadsBack(Converter& converter, const std::u16string& package) {
  const GenerationResult described = converter.DescribePackage(package);
  if (!described.succeeded()) {
    FUZZ_CHECK(described.text.empty());
    FUZZ_CHECK(!described.description.empty());
    return;
  }
  // Holding the pointer keeps the original database alive while the parsed one takes its place.
  const std::shared_ptr<Database> given = Context().currentDatabase;
  // Throws, and so fails the run, when the text is no describe file.
  converter.Init(DescribeFileDatabase::parse(utf16ToUtf8(described.text)));
  const GenerationResult again = converter.DescribePackage(package);
  // Put back before the results are judged, since the caller goes on to use the converter for
  // other packages.
  converter.Init(given);
  FUZZ_CHECK(again.succeeded());
  FUZZ_CHECK(again.text == described.text);
}

}  // namespace codewiz::fuzz
