#pragma once

// Both readers of describe files over one text, and what tells their stores
// apart: where the fast reader reads a file, it must build what the exact
// reader builds.
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "describefile/DescribeFile.h"
#include "describefile/DescribeFileStore.h"
#include "describefile/ExactFileReader.h"
#include "describefile/FastFileReader.h"

namespace codewiz::describe_file::testing {

// A store of one source, its part empty.
inline std::shared_ptr<Store> emptyStore() {
  auto store = std::make_shared<Store>();
  store->sourceNames.push_back("<text>");
  store->parts.push_back(std::make_unique<StorePart>(*store, 0));
  return store;
}

// Null when the fast reader gave up.
inline std::shared_ptr<Store> readFast(std::string_view text) {
  // The reader gets a view of the text alone, with kPadding blanks behind it in the same buffer,
  // so a read up to that far past the view's end stays within this string.
  std::string padded(text);
  padded.append(FastFileReader::kPadding, ' ');
  auto store = emptyStore();
  FastFileReader reader;
  return reader.read(*store->parts[0], std::string_view(padded.data(), text.size())) ? store
                                                                                     : nullptr;
}

// Throws DescribeFileError for a faulty text.
inline std::shared_ptr<Store> readExactly(std::string_view text) {
  auto store = emptyStore();
  ExactFileReader::read(*store->parts[0], text);
  return store;
}

inline std::string placeOf(const StorePart& part, const FileObject& object) {
  return part.placeText(object.place());
}

// The missing name has no quotes, so it differs from an attribute that is really named (none).
inline std::string nameOf(const StorePart& part, const FileAttribute& attribute) {
  const AttributeName* name = part.attributeNameOf(attribute.storedName());
  return name == nullptr ? std::string("(none)") : inQuotes(name->text);
}

// The value as stored, objects by their place.
inline std::string valueOf(const StorePart& part, const FileAttribute& attribute) {
  FileAttribute copy = attribute;
  switch (attribute.kind()) {
    // The ref is not followed: its index leads to the entry in the part's refs, whose name and
    // place are compared.
    case FileAttribute::Kind::kRef:
      return "ref " + inQuotes(part.refs[attribute.ref()].name) + " at " +
             part.placeText(part.refs[attribute.ref()].place);
    case FileAttribute::Kind::kObject: {
      // Giving the place alone keeps this from descending into the nested object, so deep nesting
      // costs no stack here.
      const auto object = std::get<std::shared_ptr<MetadataObject>>(copy.value());
      return "object at " + placeOf(part, *static_cast<const FileObject*>(object.get()));
    }
    case FileAttribute::Kind::kDouble: {
      // The bits tell apart what printed decimals would not, such as 0.0 and -0.0 or two doubles
      // that differ in the last place: 0.5 becomes "double 4602678819172646912".
      const double number = std::get<double>(copy.value());
      std::uint64_t bits = 0;
      std::memcpy(&bits, &number, sizeof bits);
      return "double " + std::to_string(bits);
    }
    default:
      return std::string(variantKindName(copy.value())) + " " +
             (attribute.kind() == FileAttribute::Kind::kText ||
                      attribute.kind() == FileAttribute::Kind::kInt32 ||
                      attribute.kind() == FileAttribute::Kind::kBool
                  ? inQuotes(toText(copy.value()))
                  : std::string());
  }
}

// Empty when both stores hold the same objects, attributes, places and refs
// in the same order; else the first difference.
inline std::string firstDifference(const Store& fastStore, const Store& exactStore) {
  const StorePart& fast = *fastStore.parts[0];
  const StorePart& exact = *exactStore.parts[0];
  // The sizes must agree before the loops below, which run to the exact store's sizes and index
  // both stores.
  if (fast.objects.size() != exact.objects.size()) {
    return "objects: " + std::to_string(fast.objects.size()) + " against " +
           std::to_string(exact.objects.size());
  }
  if (fast.refs.size() != exact.refs.size() ||
      fast.namedObjects().size() != exact.namedObjects().size()) {
    return "refs or names differ in number";
  }
  for (std::size_t index = 0; index < exact.namedObjects().size(); ++index) {
    const StorePart::NamedObject& named = exact.namedObjects()[index];
    const StorePart::NamedObject& other = fast.namedObjects()[index];
    if (other.name != named.name || placeOf(fast, *other.object) != placeOf(exact, *named.object)) {
      return "the object named " + inQuotes(named.name);
    }
  }
  for (std::size_t index = 0; index < exact.objects.size(); ++index) {
    // The cast is allowed because emptyStore() makes its stores as non-const objects.
    FileObject& a = const_cast<FileObject&>(fast.objects[index]);
    FileObject& b = const_cast<FileObject&>(exact.objects[index]);
    const std::string where = "the object at " + placeOf(exact, b);
    if (placeOf(fast, a) != placeOf(exact, b) || a.count() != b.count()) {
      return where + ": its place or number of attributes";
    }
    // type() throws for a description without a type, and its text then stays empty. No number has
    // an empty text, so a type missing on one side differs even from 0 on the other.
    std::string typeA;
    std::string typeB;
    try {
      typeA = std::to_string(a.type());
    } catch (const std::exception&) {
    }
    try {
      typeB = std::to_string(b.type());
    } catch (const std::exception&) {
    }
    if (typeA != typeB) {
      return where + ": its type";
    }
    for (std::int32_t position = 0; position < b.count(); ++position) {
      const auto at = static_cast<std::size_t>(position);
      const FileAttribute& attributeA = a.storedAttribute(at);
      const FileAttribute& attributeB = b.storedAttribute(at);
      if (nameOf(fast, attributeA) != nameOf(exact, attributeB) ||
          valueOf(fast, attributeA) != valueOf(exact, attributeB)) {
        return where + ", attribute " + std::to_string(position) + ": " + nameOf(fast, attributeA) +
               " = " + valueOf(fast, attributeA) + " against " + nameOf(exact, attributeB) + " = " +
               valueOf(exact, attributeB);
      }
    }
  }
  return {};
}

// Everything a database's stored objects give through the metadata
// interface, walked from each in the files' order: types, counts, names,
// values, and the messages that name places. An object met again, by its
// identity, is named by the number of its first meeting; what lies more
// than kDeepest levels down is left out.
class DatabaseDump {
 public:
  static std::string of(DescribeFileDatabase& database) {
    DatabaseDump dump;
    for (const DescribedFile& file : database.files()) {
      for (const std::u16string& name : file.objectNames) {
        std::u16string asked = name;
        dump.text_ += inQuotes(name) + ": ";
        dump.object(database.describe(asked), 1);
      }
    }
    return dump.text_;
  }

 private:
  template <typename Call>
  void orFailure(Call call) {
    try {
      call();
    } catch (const std::exception& failure) {
      text_ += std::string("fails: ") + failure.what();
    }
  }

  void object(std::shared_ptr<MetadataObject> held, int depth) {
    MetadataObject& object = *held;
    auto [seen, first] = seen_.try_emplace(object.identity(), seen_.size());
    if (!first) {
      text_ += "again #" + std::to_string(seen->second) + "\n";
      return;
    }
    // Identities are those of objects alive: all are held to the end.
    held_.push_back(std::move(held));
    if (depth > kDeepest) {
      text_ += "deeper\n";
      return;
    }
    text_ += "#" + std::to_string(seen->second) + " type ";
    orFailure([&] { text_ += std::to_string(object.type()); });
    text_ += ", absent attribute ";
    orFailure([&] { object.attribute(u"\u0001absent"); });
    const std::int32_t count = object.count();
    text_ += ", " + std::to_string(count) + " attributes\n";
    for (std::int32_t position = 0; position < count; ++position) {
      text_ += std::string(static_cast<std::size_t>(depth) * 2, ' ');
      const std::shared_ptr<MetadataAttribute> attribute = object.attribute(position);
      text_ += inQuotes(attribute->name()) + " = ";
      const Variant value = attribute->value();
      if (const auto* nested = std::get_if<std::shared_ptr<MetadataObject>>(&value)) {
        this->object(*nested, depth + 1);
      } else {
        text_ += std::string(variantKindName(value)) + " ";
        orFailure([&] { text_ += inQuotes(toText(value)); });  // Null is no text
        text_ += "\n";
      }
    }
  }

  static constexpr int kDeepest = 300;  // a walk in the call stack

  std::string text_;
  std::map<const void*, std::size_t> seen_;
  std::vector<std::shared_ptr<MetadataObject>> held_;
};

}  // namespace codewiz::describe_file::testing
