#include "describefilewriter/DescribeFileWriter.h"

#include <cstdint>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/Status.h"
#include "common/Text.h"
#include "metadata/DescriptionVocabulary.h"
#include "model/ArgumentColl.h"
#include "model/DataTypeCodes.h"
#include "model/PelgraMethodColl.h"
#include "model/PelgraPackage.h"

namespace codewiz {

namespace {

// Keys stay in the order in which they are set.
using Json = nlohmann::ordered_json;

using namespace description;
namespace key = description::attribute;

// A describe file is UTF-8, which cannot carry a lone surrogate: a text that
// holds one is refused rather than written as another text.
std::string text(const std::u16string& value) {
  if (holdsLoneSurrogate(value)) {
    throw Failure(Status::kInvalidArgument, "the text \"" + utf16ToUtf8(value) +
                                                "\" holds a lone surrogate, which a describe "
                                                "file (UTF-8) cannot hold");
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
  return Json{{key::kName, text(name)}, {"value", std::move(value)}};
}

// The description of a named type that gives the model's code back: an object
// type keeps 108, a collection carries the code of its kind.
Json namedTypeDescription(std::int16_t code) {
  if (code == TypeCode::kNamedType)
    return Json{{"attributes", {{key::kTypeCode, code}}}};
  return Json{
      {"attributes", {{key::kTypeCode, kCollectionTypeCode}, {key::kCollectionTypeCode, code}}}};
}

class Writer {
 public:
  Writer(const PelgraPackage& package, std::uintmax_t maxBytes)
      : package_(package), maxBytes_(maxBytes) {}

  // The package and the named types are written one subprogram and one type
  // at a time, in the form that nlohmann-json gives the whole document: the
  // tree of a whole package would take several times the text's memory, and a
  // text too large for a describe file is refused as soon as it passes the
  // limit.
  std::string write() {
    const std::shared_ptr<PelgraMethodColl>& methods = package_.methods();
    if (!methods) {
      throw Failure(Status::kNoObject, "the package \"" + utf16ToUtf8(package_.name()) +
                                           "\" has no list of subprograms");
    }
    // The package is looked up under the name as given, then in upper case:
    // no type may have either name.
    const std::string givenName = text(package_.name());
    const std::string packageKey = text(package_.storedName());

    append("{\n  \"objects\": {\n    " + quoted(packageKey) + ": {\n      \"type\": " +
           std::to_string(kPackageType) + ",\n      \"attributes\": {\n        \"Subprograms\": ");
    if (methods->Count() == 0) {
      append("{}");
    } else {
      append("{\n          \"attributes\": [\n");
      std::string_view separator;
      for (const auto& entry : methods->NewEnum()) {
        append(separator);
        append(std::string(kEntryIndent, ' '));
        appendIndented(listEntry(entry.member->name(), subprogram(*entry.member)), kEntryIndent);
        separator = ",\n";
      }
      append("\n          ]\n        }");
    }
    append("\n      }\n    }");

    for (const auto& [name, code] : namedTypes_) {
      if (name == packageKey || name == givenName) {
        throw Failure(Status::kTypeMismatch,
                      "the type name \"" + name + "\" is the package's own name");
      }
      append(",\n    " + quoted(name) + ": ");
      appendIndented(namedTypeDescription(code), kObjectIndent);
    }
    append("\n  }\n}\n");
    return std::move(written_);
  }

 private:
  // The indent of the stored objects and of the package's subprogram entries.
  static constexpr std::size_t kObjectIndent = 4;
  static constexpr std::size_t kEntryIndent = 12;

  // A string as JSON writes it: quoted, escaped, ASCII.
  static std::string quoted(const std::string& value) { return Json(value).dump(-1, ' ', true); }

  void append(std::string_view piece) {
    if (written_.size() + piece.size() > maxBytes_) {
      throw Failure(Status::kOverflow, "its describe file would hold more than the " +
                                           std::to_string(maxBytes_) +
                                           " bytes that a describe file may hold");
    }
    written_.append(piece);
  }

  // The value with a two-space indent, each of its lines after the first
  // indented by `indent` more. ASCII only, other characters escaped: the text
  // passes unchanged through whatever a client writes it with, a code page or
  // UTF-8. A line end stands only between lines: strings escape theirs.
  void appendIndented(const Json& value, std::size_t indent) {
    const std::string dumped = value.dump(2, ' ', true);
    std::string lineStart(indent + 1, ' ');
    lineStart.front() = '\n';
    std::size_t from = 0;
    for (std::size_t end = dumped.find('\n'); end != std::string::npos;
         end = dumped.find('\n', from)) {
      append(std::string_view(dumped).substr(from, end - from));
      append(lineStart);
      from = end + 1;
    }
    append(std::string_view(dumped).substr(from));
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
                {"attributes", {{key::kArguments, listOf(std::move(entries))}}}};
  }

  void appendEntries(const ArgumentColl* arguments, std::vector<Json>& entries) {
    if (arguments == nullptr)
      return;
    for (const auto& entry : arguments->NewEnum())
      entries.push_back(argumentEntry(*entry.member));
  }

  Json argumentEntry(const Argument& argument) {
    Json attributes = {{key::kName, text(argument.name())}};
    // A named type: an object type keeps the code 108, a collection has the
    // code of its kind and the type's name.
    if (argument.dataType() == TypeCode::kNamedType || !argument.typeName().empty()) {
      attributes[key::kDataType] = TypeCode::kNamedType;
      attributes[key::kTypeName] = text(argument.typeName());
      attributes[key::kRefTdo] = namedType(argument);
    } else {
      attributes[key::kDataType] = argument.dataType();
    }
    attributes[key::kIoMode] = text(argument.iomode());
    attributes[key::kDataSize] = argument.dataSize();
    attributes[key::kPrecision] = argument.dataPrecision();
    attributes[key::kScale] = argument.dataScale();
    std::vector<Json> inner;
    appendEntries(argument.nextLevelArgumnets().get(), inner);
    attributes[key::kNextLevelArguments] = listOf(std::move(inner));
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
  std::uintmax_t maxBytes_;
  std::string written_;
  // By the names as written, in the order of their bytes.
  std::map<std::string, std::int16_t> namedTypes_;
};

}  // namespace

std::string DescribeFileWriter::write(const PelgraPackage& package, std::uintmax_t maxBytes) {
  return Writer(package, maxBytes).write();
}

}  // namespace codewiz
