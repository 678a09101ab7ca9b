#include "describe/DescribeFileWriter.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/Status.h"
#include "common/Text.h"
#include "describe/DescribeFile.h"
#include "model/ArgumentColl.h"
#include "model/DataTypeCodes.h"
#include "model/PelgraMethodColl.h"
#include "model/PelgraPackage.h"

namespace codewiz {

namespace {

// Keys stay in the order in which they are set.
using Json = nlohmann::ordered_json;

constexpr std::int32_t kPackageType = 16;
constexpr std::int32_t kProcedureType = 12;
constexpr std::int32_t kFunctionType = 17;
// The "TypeCode" of a named collection type's description; its
// "CollectionTypeCode" says which kind of collection it is.
constexpr std::int16_t kCollectionTypeCode = 122;

// A describe file is UTF-8, which cannot carry a lone surrogate: a text that
// holds one is refused rather than written as another text.
std::string text(const std::u16string& value) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char16_t unit = value[i];
    if (unit < 0xD800 || unit > 0xDFFF)
      continue;
    const bool paired =
        unit <= 0xDBFF && i + 1 < value.size() && value[i + 1] >= 0xDC00 && value[i + 1] <= 0xDFFF;
    if (!paired) {
      throw Failure(Status::kInvalidArgument, "the text \"" + utf16ToUtf8(value) +
                                                  "\" holds a lone surrogate, which a describe "
                                                  "file (UTF-8) cannot hold");
    }
    ++i;
  }
  return utf16ToUtf8(value);
}

// A list of entries, each named; an empty list is written as {}.
Json listOf(std::vector<Json> entries) {
  if (entries.empty())
    return Json::object();
  return Json{{"attributes", std::move(entries)}};
}

Json listEntry(const std::u16string& name, Json value) {
  return Json{{"name", text(name)}, {"value", std::move(value)}};
}

// The description of a named type that gives the model's code back: an object
// type keeps 108, a collection carries the code of its kind.
Json namedTypeDescription(std::int16_t code) {
  if (code == TypeCode::kNamedType)
    return Json{{"attributes", {{"TypeCode", code}}}};
  return Json{{"attributes", {{"TypeCode", kCollectionTypeCode}, {"CollectionTypeCode", code}}}};
}

class Writer {
 public:
  explicit Writer(const PelgraPackage& package) : package_(package) {}

  std::string write() {
    // The package is looked up under the name as given, then in upper case:
    // no type may have either name.
    const std::string givenName = text(package_.name());
    const std::string packageKey = text(upperCase(package_.name()));
    Json packageObject = {{"type", kPackageType}, {"attributes", {{"Subprograms", subprograms()}}}};

    std::vector<std::pair<const std::string, Json>> objects;
    objects.emplace_back(packageKey, std::move(packageObject));
    for (const auto& [name, code] : namedTypes_) {
      if (name == packageKey || name == givenName) {
        throw Failure(Status::kTypeMismatch,
                      "the type name \"" + name + "\" is the package's own name");
      }
      objects.emplace_back(name, namedTypeDescription(code));
    }
    // Built from the whole range at once: inserting key by key would search the
    // keys so far each time.
    const Json document = {{"objects", Json::object_t(objects.begin(), objects.end())}};

    // ASCII only, other characters escaped: the text passes unchanged through
    // whatever a client writes it with, a code page or UTF-8.
    std::string written = document.dump(2, ' ', true);
    written += '\n';
    if (written.size() > DescribeFileDatabase::kMaxFileBytes) {
      throw Failure(Status::kOverflow, "its describe file would hold " +
                                           std::to_string(written.size()) +
                                           " bytes, more than the " +
                                           std::to_string(DescribeFileDatabase::kMaxFileBytes) +
                                           " bytes that a describe file may hold");
    }
    return written;
  }

 private:
  Json subprograms() {
    const std::shared_ptr<PelgraMethodColl>& methods = package_.methods();
    if (!methods) {
      throw Failure(Status::kNoObject, "the package \"" + utf16ToUtf8(package_.name()) +
                                           "\" has no list of subprograms");
    }
    std::vector<Json> entries;
    for (const auto& entry : methods->NewEnum())
      entries.push_back(listEntry(entry.member->name(), subprogram(*entry.member)));
    return listOf(std::move(entries));
  }

  // A function's return value is the first of its argument entries. A
  // function may also lack one (its argument list was empty), and a return
  // value of type -1 makes a function that the model takes for a procedure.
  Json subprogram(const PelgraMethod& method) {
    const bool isFunction = method.returnArg() != nullptr || method.isFunction();
    std::vector<Json> entries;
    if (method.returnArg())
      entries.push_back(argumentEntry(*method.returnArg()));
    appendEntries(method.argments().get(), entries);
    return Json{{"type", isFunction ? kFunctionType : kProcedureType},
                {"attributes", {{"Arguments", listOf(std::move(entries))}}}};
  }

  void appendEntries(const ArgumentColl* arguments, std::vector<Json>& entries) {
    if (arguments == nullptr)
      return;
    for (const auto& entry : arguments->NewEnum())
      entries.push_back(argumentEntry(*entry.member));
  }

  Json argumentEntry(const Argument& argument) {
    Json attributes = {{"name", text(argument.name())}};
    // A named type: an object type keeps the code 108, a collection has the
    // code of its kind and the type's name.
    if (argument.dataType() == TypeCode::kNamedType || !argument.typeName().empty()) {
      attributes["DataType"] = TypeCode::kNamedType;
      attributes["TypeName"] = text(argument.typeName());
      attributes["RefTDO"] = namedType(argument);
    } else {
      attributes["DataType"] = argument.dataType();
    }
    attributes["IO mode"] = text(argument.iomode());
    attributes["DataSize"] = argument.dataSize();
    attributes["Precision"] = argument.dataPrecision();
    attributes["Scale"] = argument.dataScale();
    std::vector<Json> inner;
    appendEntries(argument.nextLevelArgumnets().get(), inner);
    attributes["Next-Level-Arguments"] = listOf(std::move(inner));
    return listEntry(argument.name(), Json{{"attributes", std::move(attributes)}});
  }

  // A type without a name has no object of its own: it is described in place.
  Json namedType(const Argument& argument) {
    if (argument.typeName().empty())
      return namedTypeDescription(argument.dataType());
    std::string name = text(argument.typeName());
    const auto [known, added] = namedTypes_.emplace(name, argument.dataType());
    if (!added && known->second != argument.dataType()) {
      throw Failure(Status::kTypeMismatch, "the type \"" + name + "\" is described as " +
                                               kindOf(known->second) + " and as " +
                                               kindOf(argument.dataType()));
    }
    return Json{{"ref", std::move(name)}};
  }

  static std::string kindOf(std::int16_t code) {
    if (code == TypeCode::kNamedType)
      return "an object type";
    return "a collection of code " + std::to_string(code);
  }

  const PelgraPackage& package_;
  // By the names as written, in the order of their bytes.
  std::map<std::string, std::int16_t> namedTypes_;
};

}  // namespace

std::string DescribeFileWriter::write(const PelgraPackage& package) {
  return Writer(package).write();
}

}  // namespace codewiz
