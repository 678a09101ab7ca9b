#include "describefile/DeferredDescriptions.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>

#include "common/Parallel.h"
#include "describefile/FastFileReader.h"
#include "describefile/PaddedText.h"

#if defined(__unix__) || defined(__APPLE__)
#define CODEWIZ_READS_FILES_AGAIN 1
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace codewiz::describe_file {

namespace {

class KeptText final : public DeferredDescriptions::Source {
 public:
  explicit KeptText(std::string_view text) : text_(text.begin(), text.end()) {}
  bool read(std::size_t offset, std::size_t size, char* into) override {
    if (offset > text_.size() || size > text_.size() - offset) {
      return false;
    }
    std::memcpy(into, text_.data() + offset, size);
    return true;
  }

 private:
  std::string text_;
};

#if defined(CODEWIZ_READS_FILES_AGAIN)
class OpenFile final : public DeferredDescriptions::Source {
 public:
  explicit OpenFile(int descriptor) : descriptor_(descriptor) {}
  ~OpenFile() override { ::close(descriptor_); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  bool read(std::size_t offset, std::size_t size, char* into) override {
    while (size > 0) {
      const ::ssize_t got = ::pread(descriptor_, into, size, static_cast<::off_t>(offset));
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got <= 0) {
        return false;
      }
      into += got;
      offset += static_cast<std::size_t>(got);
      size -= static_cast<std::size_t>(got);
    }
    return true;
  }

 private:
  int descriptor_;
};
#endif

}  // namespace

DeferredObject::DeferredObject(FileObject& stored)
    : stored_(stored), store_(stored.part().store().shared_from_this()) {}

FileObject& DeferredObject::description() {
  std::call_once(read_, [&] { description_ = store_->deferred->read(stored_); });
  return description_->objects[0];
}

// A text and a parser for reading one description again, kept for the next.
struct DeferredDescriptions::Scratch {
  PaddedText text;
  FastFileReader reader;
};

std::unique_ptr<DeferredDescriptions::Source> DeferredDescriptions::keptText(
    std::string_view text) {
  return std::make_unique<KeptText>(text);
}

bool DeferredDescriptions::canReadFilesAgain() {
#if defined(CODEWIZ_READS_FILES_AGAIN)
  return true;
#else
  return false;
#endif
}

std::unique_ptr<DeferredDescriptions::Source> DeferredDescriptions::openFile(
    [[maybe_unused]] const std::filesystem::path& path, const std::string& sourceName,
    [[maybe_unused]] std::size_t size) {
#if defined(CODEWIZ_READS_FILES_AGAIN)
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    throw DescribeFileError(sourceName + ": cannot read: " + std::strerror(errno));
  }
  auto file = std::make_unique<OpenFile>(descriptor);
  struct ::stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::uintmax_t>(status.st_size) != size) {
    throw changedWhileRead(sourceName);
  }
  return file;
#else
  throw changedWhileRead(sourceName);
#endif
}

DeferredDescriptions::DeferredDescriptions(Store& store)
    : store_(store), sources_(store.parts.size()) {}

DeferredDescriptions::~DeferredDescriptions() {
  // A slot's weak pointers are the last hold on the blocks that counted its
  // description's part and object, made on whichever thread read it: freed
  // one after another on this thread they would delay the end of a large load.
  constexpr std::size_t kSlotsATask = 4096;
  std::vector<std::pair<std::size_t, std::size_t>> tasks;  // source, first slot
  for (std::size_t source = 0; source < slots_.size(); ++source) {
    for (std::size_t first = 0; first < slotCounts_[source]; first += kSlotsATask) {
      tasks.emplace_back(source, first);
    }
  }
  for (std::atomic<Scratch*>& slot : idle_) {
    delete slot.exchange(nullptr);
  }
  forEachIndex(tasks.size(), [&](std::size_t task) {
    const auto [source, first] = tasks[task];
    const std::size_t end = std::min(first + kSlotsATask, slotCounts_[source]);
    for (std::size_t index = first; index < end; ++index) {
      Slot& slot = slots_[source][index];
      slot.handedOut.reset();
      slot.held.reset();
      slot.kept.reset();
    }
  });
}

void DeferredDescriptions::setSource(std::size_t source, std::unique_ptr<Source> text) {
  sources_[source] = std::move(text);
}

void DeferredDescriptions::prepare() {
  slots_.resize(store_.parts.size());
  slotCounts_.assign(store_.parts.size(), 0);
  // Each file's on a thread: the slots of tens of thousands of descriptions
  // are megabytes of fresh pages, which one thread alone takes milliseconds
  // to touch.
  forEachIndex(store_.parts.size(), [&](std::size_t source) {
    const std::size_t deferred = store_.parts[source]->deferred().size();
    if (deferred > 0) {
      slots_[source] = std::make_unique<Slot[]>(deferred);
      slotCounts_[source] = deferred;
    }
  });
}

void DeferredDescriptions::referredTo(const FileObject& stored) {
  // Only whether more than one ref names it counts: a named type that
  // thousands of refs name is not written to by every thread for each.
  std::atomic<std::uint32_t>& referrals =
      slots_[stored.part().source()][stored.deferredIndex()].referrals;
  if (referrals.load(std::memory_order_relaxed) < 2) {
    referrals.fetch_add(1, std::memory_order_relaxed);
  }
}

std::shared_ptr<MetadataObject> DeferredDescriptions::handOut(FileObject& stored) {
  const std::size_t source = stored.part().source();
  const std::size_t index = stored.deferredIndex();
  Slot& slot = slots_[source][index];
  const std::lock_guard guard(lockFor(source, index));
  if (std::shared_ptr<DeferredObject> held = slot.handedOut.lock()) {
    return held;
  }
  // Not made with make_shared, for the reason readAgain() gives.
  std::shared_ptr<DeferredObject> object(new DeferredObject(stored));
  slot.handedOut = object;
  return object;
}

std::shared_ptr<StorePart> DeferredDescriptions::read(FileObject& stored) {
  const StorePart& file = stored.part();
  const std::size_t index = stored.deferredIndex();
  Slot& slot = slots_[file.source()][index];
  std::mutex& lock = lockFor(file.source(), index);
  if (std::shared_ptr<StorePart> held = heldIn(slot, lock)) {
    return held;
  }
  // Read without the lock, which other descriptions share: two threads
  // that ask for one description at once may both read it, and both
  // readings give the same.
  std::shared_ptr<StorePart> description = readAgain(file, file.deferred()[index], stored);
  const std::lock_guard guard(lock);
  if (std::shared_ptr<StorePart> held = slot.kept ? slot.kept : slot.held.lock()) {
    return held;
  }
  if (slot.referrals.load(std::memory_order_relaxed) > 1 && keeps_.load()) {
    slot.kept = description;
    slot.keptRoot.store(&description->objects[0], std::memory_order_release);
  }
  slot.held = description;
  return description;
}

std::shared_ptr<StorePart> DeferredDescriptions::heldIn(Slot& slot, std::mutex& lock) {
  const std::lock_guard guard(lock);
  return slot.kept ? slot.kept : slot.held.lock();
}

void DeferredDescriptions::stopKeeping() {
  keeps_ = false;
  for (std::size_t source = 0; source < slots_.size(); ++source) {
    const std::size_t deferred = slots_[source] ? store_.parts[source]->deferred().size() : 0;
    for (std::size_t index = 0; index < deferred; ++index) {
      Slot& slot = slots_[source][index];
      std::shared_ptr<StorePart> kept;
      {
        const std::lock_guard lock(lockFor(source, index));
        slot.keptRoot.store(nullptr, std::memory_order_release);
        kept = std::move(slot.kept);
      }
    }
  }
}

std::shared_ptr<StorePart> DeferredDescriptions::readAgain(const StorePart& file,
                                                           const DeferredDescription& where,
                                                           FileObject& stored) {
  const std::string& sourceName = store_.sourceNames[file.source()];
  // Not made with make_shared: the slot's weak_ptr would keep the memory of
  // the whole part, not only the count, until the store is freed.
  std::shared_ptr<StorePart> description(
      new StorePart(store_.shared_from_this(), file,
                    DescriptionSizes{where.objects + 1, where.attributes, where.textBytes}));
  std::unique_ptr<Scratch> scratch = takeScratch();
  scratch->text.resize(where.size);
  FileObject& root = description->newObject(stored.place());
  description->setDescribed(stored);
  const bool same =
      sources_[file.source()]->read(where.offset, where.size, scratch->text.data()) &&
      DeferredDescription::hashOf(scratch->text.text()) == where.hash &&
      scratch->reader.readDescription(*description, root, scratch->text.text(),
                                      SourcePlace{file.source(), where.line, where.column}) &&
      description->objects.size() == where.objects + 1 &&
      description->attributes.size() == where.attributes &&
      description->texts.bytesAdded() == where.textBytes && root.hasType() == stored.hasType() &&
      (!root.hasType() || root.type() == stored.type()) && root.count() == stored.count() &&
      description->resolveRefsNow();
  giveBack(std::move(scratch));
  if (!same) {
    throw changedWhileRead(sourceName);
  }
  return description;
}

std::size_t DeferredDescriptions::firstIdleSlotOfThisThread() {
  // Thread ids may be addresses a large power of two apart: mixed, so that
  // their slots differ.
  const std::uint64_t id = std::hash<std::thread::id>{}(std::this_thread::get_id());
  return static_cast<std::size_t>((id * 0x9E3779B97F4A7C15u) >> 32) % kIdleSlots;
}

std::unique_ptr<DeferredDescriptions::Scratch> DeferredDescriptions::takeScratch() {
  const std::size_t first = firstIdleSlotOfThisThread();
  for (std::size_t step = 0; step < idle_.size(); ++step) {
    std::atomic<Scratch*>& slot = idle_[(first + step) % idle_.size()];
    if (slot.load(std::memory_order_relaxed) != nullptr) {
      if (Scratch* scratch = slot.exchange(nullptr, std::memory_order_acquire)) {
        return std::unique_ptr<Scratch>(scratch);
      }
    }
  }
  return std::make_unique<Scratch>();
}

void DeferredDescriptions::giveBack(std::unique_ptr<Scratch> scratch) {
  // One large description (a whole package) leaves its text and the
  // parser's index behind; not kept for the many small ones.
  constexpr std::size_t kLargestKept = std::size_t{4} << 20;
  if (scratch->text.size() > kLargestKept) {
    return;
  }
  const std::size_t first = firstIdleSlotOfThisThread();
  for (std::size_t step = 0; step < idle_.size(); ++step) {
    Scratch* empty = nullptr;
    if (idle_[(first + step) % idle_.size()].compare_exchange_strong(
            empty, scratch.get(), std::memory_order_release, std::memory_order_relaxed)) {
      scratch.release();
      return;
    }
  }
}

}  // namespace codewiz::describe_file
