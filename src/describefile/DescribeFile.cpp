#include "describefile/DescribeFile.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <numeric>
#include <utility>

#include "common/InputFile.h"
#include "common/LineIndex.h"
#include "common/Parallel.h"
#include "common/Status.h"
#include "common/SystemBlock.h"
#include "common/Text.h"
#include "describefile/DeferredDescriptions.h"
#include "describefile/DescribeFileStore.h"
#include "describefile/FastFileReader.h"
#include "describefile/PaddedText.h"
#include "describefile/StoreBuilder.h"

namespace codewiz {

namespace {

using describe_file::DeferredDescriptions;
using describe_file::FastFileReader;
using describe_file::FileObject;
using describe_file::inQuotes;
using describe_file::PaddedText;
using describe_file::Store;
using describe_file::StoreBuilder;
using describe_file::StorePart;

// A file's text and the fast reader's parser, kept from one file to the next:
// the most memory that reading a file takes, had once per thread.
struct FileReading {
  PaddedText text;
  FastFileReader fastReader;
};

// The readings of the files being read. Reading a file takes about its size:
// its text, and the parser's index of one stored object's description at a
// time (FastFileReader). All files are read side by side, the readings then
// taking about the input's size, which is below what the package's model
// takes once loaded, the peak of a load where the store keeps little beyond
// the names (DeferredDescriptions). A file whose size is not known before it
// is read (a pipe) is read alone.
class ReadingPool {
 public:
  ReadingPool(std::uintmax_t totalBytes, std::size_t files)
      : budget_(std::max<std::uintmax_t>(totalBytes, 1)), filesToBegin_(files) {}
  ReadingPool(const ReadingPool&) = delete;
  ReadingPool& operator=(const ReadingPool&) = delete;
  // A reading holds its file's text and the parser's index of it, each in
  // large blocks that go back to the system one at a time: given back side
  // by side.
  ~ReadingPool() {
    forEachIndex(idle_.size(), [&](std::size_t reading) { idle_[reading].reset(); });
  }

  // A reading for a file of `bytes` (0: not known), given back when the
  // lease ends; waits while others take the budget.
  class Lease {
   public:
    Lease(ReadingPool& pool, std::uintmax_t bytes)
        : pool_(pool), bytes_(bytes), reading_(pool.take(bytes)) {}
    ~Lease() { pool_.giveBack(std::move(reading_), bytes_); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    FileReading* operator->() const { return reading_.get(); }

   private:
    ReadingPool& pool_;
    std::uintmax_t bytes_;
    std::unique_ptr<FileReading> reading_;
  };

 private:
  std::uintmax_t shareOf(std::uintmax_t bytes) const {
    return bytes == 0 ? budget_ : std::min(bytes, budget_);
  }

  // A new reading is made, and room kept for its return, before the budget
  // is taken: running out of memory here leaves the pool as it was, and
  // giving a reading back, in a destructor, cannot fail.
  std::unique_ptr<FileReading> take(std::uintmax_t bytes) {
    std::unique_lock lock(mutex_);
    budgetFreed_.wait(lock, [&] { return reading_ == 0 || shareOf(bytes) <= budget_ - reading_; });
    std::unique_ptr<FileReading> reading;
    if (idle_.empty()) {
      idle_.reserve(readingsMade_ + 1);
      reading = std::make_unique<FileReading>();
      ++readingsMade_;
    } else {
      reading = std::move(idle_.back());
      idle_.pop_back();
    }
    reading_ += shareOf(bytes);
    --filesToBegin_;  // a file takes one reading
    return reading;
  }

  // A reading that no file left to begin will need is freed at once: while
  // the last files are read, the store has grown nearly whole.
  void giveBack(std::unique_ptr<FileReading> reading, std::uintmax_t bytes) {
    std::unique_ptr<FileReading> unneeded;
    {
      const std::lock_guard lock(mutex_);
      if (idle_.size() < filesToBegin_) {
        idle_.push_back(std::move(reading));
      } else {
        unneeded = std::move(reading);
      }
      reading_ -= shareOf(bytes);
    }
    budgetFreed_.notify_all();
  }

  const std::uintmax_t budget_;
  std::mutex mutex_;  // guards what follows
  std::condition_variable budgetFreed_;
  std::uintmax_t reading_ = 0;  // bytes of the files being read, each at most the budget
  std::vector<std::unique_ptr<FileReading>> idle_;  // with room for every reading made
  std::size_t readingsMade_ = 0;
  std::size_t filesToBegin_;  // that have taken no reading yet
};

// A byte as a message shows it: in quotes when it is printable ASCII, else
// in hexadecimal.
std::string byteText(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x20 && byte < 0x7F) {
    return c == '"' || c == '\\' ? std::string("\"\\") + c + '"' : std::string("\"") + c + '"';
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::string hex = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
  return byte == 0 ? "a NUL byte (" + hex + ")" : "the byte " + hex;
}

// For a file that is no describe file: what it looks like, and what to do
// with it. `text` begins where the object should.
std::string whatItIsInstead(std::string_view text) {
  if (utf16ByteOrderMark(text)) {
    return " (a UTF-16 byte order mark: save the file as UTF-8)";
  }
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (letter(text[0]) || text.starts_with("--") || text.starts_with("/*") ||
      text.starts_with("@")) {
    return " (it reads as a Pelgra source script: give it with --source)";
  }
  return "";
}

// Whether the first bytes of a file, `read`, begin its object: a "{" after
// JSON white space, and a UTF-8 byte order mark before that, if any (where
// the readers take one). False while nothing else has been read, `scanned`
// then telling how far; an empty file or white space alone is left to the
// readers. Throws for anything else, which no describe file begins with
// however long it is: a file without end such as /dev/zero is refused at its
// first byte, not at the bound.
bool beginsAnObject(std::string_view read, std::size_t& scanned, const std::string& sourceName) {
  if (scanned == 0) {
    if (read.size() < kUtf8ByteOrderMark.size() && kUtf8ByteOrderMark.starts_with(read)) {
      return false;
    }
    if (read.starts_with(kUtf8ByteOrderMark)) {
      scanned = kUtf8ByteOrderMark.size();
    }
  }
  while (scanned < read.size() && (read[scanned] == ' ' || read[scanned] == '\t' ||
                                   read[scanned] == '\n' || read[scanned] == '\r')) {
    ++scanned;
  }
  if (scanned == read.size()) {
    return false;
  }
  if (read[scanned] == '{') {
    return true;
  }
  const LineAndColumn place = LineIndex(read).placeOf(scanned);
  throw DescribeFileError(sourceName + ":" + std::to_string(place.line) + ":" +
                          std::to_string(place.column) +
                          ": a describe file must be one JSON object, {\"objects\": {...}}, "
                          "beginning with \"{\"; found " +
                          byteText(read[scanned]) + whatItIsInstead(read.substr(scanned)));
}

// Reads the whole file into `text`. A file that cannot be a describe file by
// its first bytes is refused once they are read (beginsAnObject()).
void readFile(const std::filesystem::path& path, const std::string& sourceName,
              std::uintmax_t maxBytes, PaddedText& text) {
  std::size_t scanned = 0;  // of what may come before the "{"
  const InputFileRules rules{
      .kind = "describe file",
      .tooLargeAdvice = "; split the descriptions over several files read together",
      .tooLargeGivesSize = true,
      .maxBytes = maxBytes,
      .padding = FastFileReader::kPadding,
      .firstBytes =
          [&](std::string_view read) { return beginsAnObject(read, scanned, sourceName); },
  };
  try {
    readInputFile(path, sourceName, rules, [&](std::size_t size) {
      text.resize(size);
      return text.data();
    });
  } catch (const InputFileError& error) {
    throw DescribeFileError(error.what());
  }
}

// A stored object's name as the database gives it: the readers let only
// well-formed UTF-8 in.
std::u16string textOf(std::string_view utf8) {
  return utf8ToUtf16(utf8).value_or(std::u16string());
}

}  // namespace

std::shared_ptr<DescribeFileDatabase> DescribeFileDatabase::load(
    const std::vector<std::filesystem::path>& files, std::uintmax_t maxFileBytes, bool keepWhole) {
  std::vector<std::string> sourceNames;
  sourceNames.reserve(files.size());
  for (const std::filesystem::path& file : files)
    sourceNames.push_back(file.string());
  std::vector<std::uintmax_t> sizes;
  sizes.reserve(files.size());
  for (const std::filesystem::path& file : files)
    sizes.push_back(knownFileSize(file));
  StoreBuilder builder(std::move(sourceNames),
                       !keepWhole && DeferredDescriptions::canReadFilesAgain());
  ReadingPool readings(std::accumulate(sizes.begin(), sizes.end(), std::uintmax_t{0}),
                       files.size());
  // With fewer files than threads, the largest file, which finishes last,
  // is shared out among those left over (a package's list and its share of
  // its subprograms in one file, the rest of them in others).
  const auto largest =
      static_cast<std::size_t>(std::max_element(sizes.begin(), sizes.end()) - sizes.begin());
  const unsigned threads = availableThreads();
  const unsigned leftOver =
      threads > files.size() ? threads - static_cast<unsigned>(files.size()) : 0;
  builder.readEach([&](std::size_t source) {
    const LentThreads lent(source == largest ? 1 + leftOver : 1);
    const ReadingPool::Lease reading(readings, sizes[source]);
    readFile(files[source], builder.sourceName(source), maxFileBytes, reading->text);
    // A pipe cannot be read again; a file that has its size can.
    const std::string_view text = reading->text.text();
    if (builder.read(source, text, reading->fastReader, sizes[source] == text.size())) {
      builder.setSource(source, DeferredDescriptions::openFile(
                                    files[source], builder.sourceName(source), text.size()));
    }
  });
  return std::shared_ptr<DescribeFileDatabase>(new DescribeFileDatabase(builder.finish()));
}

std::shared_ptr<DescribeFileDatabase> DescribeFileDatabase::parse(std::string_view json,
                                                                  std::string sourceName,
                                                                  bool keepWhole) {
  StoreBuilder builder({std::move(sourceName)}, !keepWhole);
  builder.readEach([&](std::size_t source) {
    const PaddedText text(json);
    FastFileReader fastReader;
    if (builder.read(source, text.text(), fastReader, !keepWhole)) {
      builder.setSource(source, DeferredDescriptions::keptText(json));
    }
  });
  return std::shared_ptr<DescribeFileDatabase>(new DescribeFileDatabase(builder.finish()));
}

std::shared_ptr<MetadataObject> DescribeFileDatabase::describe(std::u16string& name) {
  // Stored names are well-formed: one holding a lone surrogate names nothing.
  FileObject* object = nullptr;
  if (!holdsLoneSurrogate(name)) {
    object = store_->find(utf16ToUtf8(name));
    if (object == nullptr) {
      std::u16string upper = upperCase(name);
      object = store_->find(utf16ToUtf8(upper));
      if (object != nullptr)
        name = std::move(upper);
    }
  }
  if (object == nullptr) {
    throw Failure(Status::kInvalidArgument, "no stored object is named " + inQuotes(name));
  }
  return object->share();
}

std::vector<DescribedFile> DescribeFileDatabase::files() const {
  // A file on a thread: a file may define tens of thousands of names.
  std::vector<DescribedFile> files(store_->sourceNames.size());
  forEachIndex(files.size(), [&](std::size_t source) {
    DescribedFile& file = files[source];
    file.name = store_->sourceNames[source];
    const auto& named = store_->parts[source]->namedObjects();
    file.objectNames.reserve(named.size());
    for (const StorePart::NamedObject& object : named)
      file.objectNames.push_back(textOf(object.name));
  });
  return files;
}

std::vector<DefinedName> DescribeFileDatabase::definedNames() const {
  std::vector<DefinedName> names;
  for (const std::unique_ptr<StorePart>& part : store_->parts) {
    for (const StorePart::NamedObject& named : part->namedObjects()) {
      names.push_back(DefinedName{textOf(named.name), part->placeText(named.object->place())});
    }
  }
  return names;
}

DescribeFileDatabase::DescribeFileDatabase(std::shared_ptr<Store> store)
    : store_(std::move(store)) {}

DescribeFileDatabase::~DescribeFileDatabase() {
  if (store_->deferred) {
    store_->deferred->stopKeeping();
  }
}

}  // namespace codewiz
