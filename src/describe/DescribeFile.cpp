/*
 * Turns describe files, or JSON text passed in directly, into one store of objects and answers
 * lookups by name from it. Each source is held whole in a padded buffer and given to the fast
 * reader; when that one returns false, the exact reader gets the same text. A ref may name an
 * object of a later file, so refs are linked only in finish(), after the last add(). A failure at
 * any step throws, so a database exists only when every source was read and every ref found.
 */
#include "describe/DescribeFile.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <limits>
#include <system_error>
#include <utility>

#include "common/Status.h"
#include "common/Text.h"
#include "describe/DescribeFileStore.h"
#include "describe/ExactFileReader.h"
#include "describe/FastFileReader.h"

namespace codewiz {

using Store = DescribeFileDatabase::Store;

namespace {

using describe_file::ExactFileReader;
using describe_file::FastFileReader;
using describe_file::FileAttribute;
using describe_file::FileObject;
using describe_file::inQuotes;

// The text of a file followed by the padding that the fast reader needs.
class PaddedText {
 public:
  PaddedText() = default;
  explicit PaddedText(std::string_view text) {
    resize(text.size());
    std::copy(text.begin(), text.end(), bytes_.begin());
  }

  std::string_view text() const { return {bytes_.data(), size_}; }
  char* data() { return bytes_.data(); }
  std::size_t size() const { return size_; }
  // The padding lies beyond size_, so text() leaves it out. When the text grows, the old padding
  // becomes part of it and has to be overwritten by the caller, as readFile() does.
  void resize(std::size_t size) {
    bytes_.resize(size);
    bytes_.append(FastFileReader::kPadding, ' ');
    size_ = size;
  }

 private:
  std::string bytes_;
  std::size_t size_ = 0;
};

// Gathers the files of one database and links their refs once all are read.
class StoreBuilder {
 public:
  StoreBuilder() : store_(std::make_shared<Store>()) {}

  void add(std::string sourceName, const PaddedText& padded) {
    const std::string_view text = padded.text();
    if (text.empty()) {
      throw DescribeFileError(sourceName +
                              ": the file is empty; a describe file holds one JSON object, "
                              "{\"objects\": {...}}");
    }
    // Added before the text is read, because placeText() looks up the source of a place among
    // these names.
    store_->sourceNames.push_back(std::move(sourceName));
    if (!fastReader_.read(*store_, text)) {
      ExactFileReader::read(*store_, text);
    }
  }

  std::shared_ptr<Store> finish() {
    // The first ref that names nothing, in the order of the files, is the one
    // reported.
    std::vector<FileObject*> targets;
    // targets runs parallel to refs: the object for refs[2] is targets[2], which is how an
    // attribute finds its own by the index it holds.
    targets.reserve(store_->refs.size());
    for (const describe_file::PendingRef& ref : store_->refs) {
      FileObject* target = store_->find(ref.name);
      if (target == nullptr) {
        throw DescribeFileError(store_->placeText(ref.place) + ": the ref names " +
                                inQuotes(ref.name) + ", which none of the files read describes");
      }
      targets.push_back(target);
    }
    // Without refs the walk over all attributes of the store is spared.
    if (!targets.empty()) {
      store_->attributes.forEach([&](FileAttribute& attribute) {
        if (attribute.kind() == FileAttribute::Kind::kRef) {
          // The index and the object pointer share one union, so the index is read before
          // setObject() overwrites it and changes the kind to kObject.
          attribute.setObject(targets[attribute.ref()]);
        }
      });
    }
    store_->refs = {};
    // Leaves the builder without a store, so finish() is the last call it can take.
    return std::move(store_);
  }

 private:
  std::shared_ptr<Store> store_;
  FastFileReader fastReader_;
};

DescribeFileError cannotRead(const std::string& sourceName, const std::string& reason) {
  return DescribeFileError(sourceName + ": cannot read: " + reason);
}

// A stream may fail without setting errno; 0 would otherwise be worded as if there had been no
// error.
std::string errnoText(int error) {
  return error == 0 ? std::string("unknown reason")
                    : std::error_code(error, std::generic_category()).message();
}

// `size` is empty when the file's size is not known.
DescribeFileError tooLarge(const std::string& sourceName, const std::string& size,
                           std::uintmax_t maxBytes) {
  return DescribeFileError(sourceName + ": too large: " + (size.empty() ? "" : size + " bytes, ") +
                           "more than the " + std::to_string(maxBytes) +
                           " bytes that a describe file may hold; split the descriptions over "
                           "several files read together");
}

// Reads the whole file into `text`: at once when its size is known, else in
// growing pieces. Files whose size is not known beforehand, or that grow,
// stop at the limit.
void readFile(const std::filesystem::path& path, const std::string& sourceName,
              std::uintmax_t maxBytes, PaddedText& text) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    throw cannotRead(sourceName, "it is a directory, not a file");
  }
  // Stays 0 for whatever is not a regular file, such as a pipe, and when the size cannot be found
  // out; the loop below then finds the end by reading.
  std::uintmax_t expected = 0;
  if (std::filesystem::is_regular_file(path, ignored)) {
    const std::uintmax_t size = std::filesystem::file_size(path, ignored);
    if (!ignored && size > maxBytes) {
      throw tooLarge(sourceName, std::to_string(size), maxBytes);
    }
    expected = ignored ? 0 : size;
  }
  // What memory can hold at most, the padding and the byte that shows an end
  // as expected aside.
  const std::uintmax_t addressable =
      std::numeric_limits<std::size_t>::max() - FastFileReader::kPadding - 1;
  if (expected > addressable) {
    throw cannotRead(sourceName, "it does not fit in memory");
  }
  // Capped so that limit + 1 and the padding after it still fit in a size_t.
  const auto limit = static_cast<std::size_t>(std::min(maxBytes, addressable));
  // Cleared so that an error left by an earlier call is not reported as the reason here.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw cannotRead(sourceName, errnoText(errno));
  }
  constexpr std::size_t kPiece = std::size_t{1} << 16;
  std::size_t size = 0;
  // One byte more than expected lets the first read show the end: for a file of 100 bytes it asks
  // for 101, gets 100 and stops the loop. With room for just 100 the read would succeed in full,
  // and the buffer would have to grow to find the end.
  text.resize(static_cast<std::size_t>(expected) + 1);
  for (;;) {
    if (size == text.size()) {
      if (size > limit) {
        throw tooLarge(sourceName, "", maxBytes);
      }
      // Doubles the buffer, by at least 64 KiB, but never past limit + 1, the one byte that proves
      // a file too large. With a limit of 100000 and an unknown size it goes from 1 to 65537 to
      // 100001 bytes; if those fill up too, the check above throws.
      text.resize(size + std::min(std::max(size, kPiece), limit + 1 - size));
    }
    in.read(text.data() + size, static_cast<std::streamsize>(text.size() - size));
    size += static_cast<std::size_t>(in.gcount());
    if (!in) {
      break;
    }
  }
  // Reaching the end sets only the eof and fail bits; bad() means that the reading itself failed,
  // and the bytes so far must not pass for the whole file.
  if (in.bad()) {
    throw cannotRead(sourceName, errnoText(errno));
  }
  if (size > limit) {
    throw tooLarge(sourceName, "", maxBytes);
  }
  // Cuts off the unused room and puts the padding right behind the last byte read.
  text.resize(size);
}

}  // namespace

// One buffer serves all files in turn, so nothing that add() keeps may point into it. The order of
// the files gives the order of the source names and decides which unresolved ref is reported.
std::shared_ptr<DescribeFileDatabase> DescribeFileDatabase::load(
    const std::vector<std::filesystem::path>& files, std::uintmax_t maxFileBytes) {
  StoreBuilder builder;
  PaddedText text;
  for (const std::filesystem::path& file : files) {
    std::string sourceName = file.string();
    readFile(file, sourceName, maxFileBytes, text);
    builder.add(std::move(sourceName), text);
  }
  return std::shared_ptr<DescribeFileDatabase>(new DescribeFileDatabase(builder.finish()));
}

std::shared_ptr<DescribeFileDatabase> DescribeFileDatabase::parse(std::string_view json,
                                                                  std::string sourceName) {
  StoreBuilder builder;
  builder.add(std::move(sourceName), PaddedText(json));
  return std::shared_ptr<DescribeFileDatabase>(new DescribeFileDatabase(builder.finish()));
}

// The name as given wins over its upper-case form: "p_order" finds an object of just that name
// first, and "P_ORDER" only when there is none. The caller's string is not changed.
std::shared_ptr<MetadataObject> DescribeFileDatabase::describe(std::u16string& name) {
  FileObject* object = store_->find(name);
  if (object == nullptr) {
    object = store_->find(upperCase(name));
  }
  if (object == nullptr) {
    throw Failure(Status::kInvalidArgument, "no stored object is named " + inQuotes(name));
  }
  return object->share();
}

std::vector<DescribeFileDatabase::DescribedFile> DescribeFileDatabase::files() const {
  std::vector<DescribedFile> files;
  for (std::size_t source = 0; source < store_->sourceNames.size(); ++source) {
    DescribedFile& file = files.emplace_back();
    file.name = store_->sourceNames[source];
    // objectsBySource may be shorter than sourceNames; a source beyond its end is still listed,
    // with no object names.
    if (source < store_->objectsBySource.size()) {
      for (const Store::NamedObject& named : store_->objectsBySource[source])
        file.objectNames.push_back(named.name);
    }
  }
  return files;
}

// Goes source by source, and pairs each name with a place such as "orders.json:12:5", its line and
// column.
std::vector<DefinedName> DescribeFileDatabase::definedNames() const {
  std::vector<DefinedName> names;
  for (const std::vector<Store::NamedObject>& objects : store_->objectsBySource) {
    for (const Store::NamedObject& named : objects) {
      names.push_back(DefinedName{named.name, store_->placeText(named.object->place())});
    }
  }
  return names;
}

DescribeFileDatabase::DescribeFileDatabase(std::shared_ptr<Store> store)
    : store_(std::move(store)) {}

DescribeFileDatabase::~DescribeFileDatabase() = default;

}  // namespace codewiz
