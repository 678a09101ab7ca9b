#include "loader/ArgumentTreeReader.h"

#include <algorithm>
#include <string>

#include "common/Status.h"
#include "common/Text.h"
#include "metadata/DescriptionVocabulary.h"
#include "metadata/Metadata.h"
#include "model/ArgumentColl.h"
#include "model/DataTypeCodes.h"
#include "model/PelgraPackage.h"

namespace codewiz {

namespace {

// The attribute names, made once rather than for every read.
const std::u16string kName = description::wide(description::attribute::kName);
const std::u16string kDataType = description::wide(description::attribute::kDataType);
const std::u16string kRefTdo = description::wide(description::attribute::kRefTdo);
const std::u16string kTypeCode = description::wide(description::attribute::kTypeCode);
const std::u16string kCollectionTypeCode =
    description::wide(description::attribute::kCollectionTypeCode);
const std::u16string kTypeName = description::wide(description::attribute::kTypeName);
const std::u16string kIoMode = description::wide(description::attribute::kIoMode);
const std::u16string kDataSize = description::wide(description::attribute::kDataSize);
const std::u16string kPrecision = description::wide(description::attribute::kPrecision);
const std::u16string kScale = description::wide(description::attribute::kScale);
const std::u16string kNextLevelArguments =
    description::wide(description::attribute::kNextLevelArguments);

constexpr std::int32_t kMostEntriesReserved = 1024;

// Runs the read of one attribute; its failure names the attribute.
template <typename Read>
decltype(auto) readNamed(const std::u16string& attribute, Read read) {
  try {
    return read();
  } catch (const Failure& failure) {
    throw Failure(failure.status(), "\"" + utf16ToUtf8(attribute) + "\": " + failure.detail());
  }
}

std::u16string readText(MetadataObject& object, const std::u16string& attribute) {
  return readNamed(attribute, [&] { return toText(readAttribute(object, attribute)); });
}

std::int16_t readInt16(MetadataObject& object, const std::u16string& attribute) {
  return readNamed(attribute, [&] { return toInt16(readAttribute(object, attribute)); });
}

// Lent, not shared: the entries' objects are read by the million, on several
// threads at once.
MetadataObject& readObject(MetadataObject& object, const std::u16string& attribute,
                           std::shared_ptr<MetadataObject>& holder) {
  return readNamed(attribute,
                   [&]() -> MetadataObject& { return object.readObject(attribute, holder); });
}

// Too many entries: reported for the argument of the subprogram's own list
// that they belong to, not for the entry deep below it where the count ran
// over.
class TooManyEntries : public Failure {
 public:
  using Failure::Failure;
};

// Pops the list off the chain whichever way its read ends.
class ChainLink {
 public:
  explicit ChainLink(std::vector<const void*>& chain, const void* list) : chain_(chain) {
    chain_.push_back(list);
  }
  ~ChainLink() { chain_.pop_back(); }
  ChainLink(const ChainLink&) = delete;
  ChainLink& operator=(const ChainLink&) = delete;

 private:
  std::vector<const void*>& chain_;
};

}  // namespace

std::shared_ptr<ArgumentColl> ArgumentTreeReader::read(MetadataObject& list) {
  path_.clear();
  entriesMade_ = 0;
  describedEntries_.clear();
  heldEntries_.clear();
  return readList(list, false);
}

std::vector<const void*> ArgumentTreeReader::takeDescribedEntries() {
  std::sort(describedEntries_.begin(), describedEntries_.end());
  describedEntries_.erase(std::unique(describedEntries_.begin(), describedEntries_.end()),
                          describedEntries_.end());
  return std::move(describedEntries_);
}

void ArgumentTreeReader::countEntry() {
  if (shared_ && shared_->made.fetch_add(1, std::memory_order_relaxed) >= shared_->limit)
    throw EntriesSpent{};
  if (++entriesMade_ > kMaxEntries) {
    throw TooManyEntries(Status::kOutOfMemory, "its description would hold more than " +
                                                   std::to_string(kMaxEntries) +
                                                   " argument entries");
  }
}

// `elements`: the list holds the element of a collection or array.
std::shared_ptr<ArgumentColl> ArgumentTreeReader::readList(MetadataObject& list, bool elements) {
  if (chain_.size() == kMaxNestingDepth) {
    throw Failure(Status::kOutOfStackSpace, "argument lists are nested deeper than " +
                                                std::to_string(kMaxNestingDepth) + " levels");
  }
  if (std::find(chain_.begin(), chain_.end(), list.identity()) != chain_.end()) {
    throw Failure(Status::kOutOfStackSpace, "the description refers back to itself");
  }
  // The subprogram's own list is its own: the loader takes a function's value
  // out of it.
  const bool innerList = !chain_.empty();
  const ChainLink link(chain_, list.identity());

  const std::int32_t count = list.count();
  if (count <= 0 && innerList) {
    if (!noInnerArguments_)
      noInnerArguments_ = std::make_shared<ArgumentColl>();
    return noInnerArguments_;
  }
  auto arguments = std::make_shared<ArgumentColl>();
  // Room for all entries at once, but no more than a list of plausible length
  // takes: the count is the facility's word, not yet proved by the entries.
  arguments->reserve(std::clamp(count, 0, kMostEntriesReserved));
  for (std::int32_t position = 0; position < count; ++position) {
    readEntry(list, position, elements, *arguments);
  }
  return arguments;
}

namespace {

bool holdsElements(std::int16_t dataType) {
  return dataType == TypeCode::kVarray || dataType == TypeCode::kNestedTable ||
         dataType == TypeCode::kArray;
}

// Takes the entry's step off the path whichever way its read ends.
template <typename Step>
class PathLink {
 public:
  PathLink(std::vector<Step>& path, Step step) : path_(path) { path_.push_back(step); }
  ~PathLink() { path_.pop_back(); }
  PathLink(const PathLink&) = delete;
  PathLink& operator=(const PathLink&) = delete;

 private:
  std::vector<Step>& path_;
};

}  // namespace

std::u16string ArgumentTreeReader::pathText() const {
  std::u16string path;
  for (const PathStep& step : path_) {
    const std::u16string number = utf8ToUtf16(std::to_string(step.position + 1)).value_or(u"");
    if (step.element) {
      path.append(u"(").append(number).append(u")");
      continue;
    }
    if (!path.empty())
      path.append(u".");
    if (step.name->empty()) {
      path.append(u"(entry ").append(number).append(u")");
    } else {
      path.append(*step.name);
    }
  }
  return path;
}

void ArgumentTreeReader::readEntry(MetadataObject& list, std::int32_t position, bool element,
                                   ArgumentColl& into) {
  // Outside the try, so that the path can still name the entry when it fails.
  std::u16string name;
  const PathLink link(path_, PathStep{element, position, &name});
  try {
    std::shared_ptr<MetadataObject> entryHolder;
    MetadataObject& entry = list.readEntryObject(position, entryHolder);
    countEntry();
    describedEntries_.push_back(entry.identity());
    if (holdEntries_ && entryHolder)
      heldEntries_.push_back(entryHolder);

    name = readText(entry, kName);
    std::int16_t dataType = readInt16(entry, kDataType);
    std::u16string typeName;
    if (dataType == TypeCode::kNamedType) {
      // A named collection type carries the code of its kind of collection; a
      // named object type keeps 108.
      std::shared_ptr<MetadataObject> typeHolder;
      MetadataObject& namedType = readObject(entry, kRefTdo, typeHolder);
      dataType = readInt16(namedType, kTypeCode);
      if (dataType != TypeCode::kNamedType) {
        dataType = readInt16(namedType, kCollectionTypeCode);
      }
      typeName = readText(entry, kTypeName);
    }
    std::u16string iomode = readText(entry, kIoMode);
    const std::int16_t dataSize = readInt16(entry, kDataSize);
    const std::int16_t precision = readInt16(entry, kPrecision);
    const std::int16_t scale = readInt16(entry, kScale);
    std::shared_ptr<MetadataObject> innerHolder;
    std::shared_ptr<ArgumentColl> inner =
        readList(readObject(entry, kNextLevelArguments, innerHolder), holdsElements(dataType));

    into.Add(std::move(name), dataType, std::move(typeName), dataSize, precision, scale,
             std::move(iomode), std::move(inner), u"");
  } catch (const ArgumentFailure&) {
    throw;  // it names the inner entry that failed
  } catch (const TooManyEntries& failure) {
    if (path_.size() > 1)
      throw;
    throw ArgumentFailure(failure, pathText());
  } catch (const Failure& failure) {
    throw ArgumentFailure(failure, pathText());
  }
}

}  // namespace codewiz
