#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "describefile/DescribeFileStore.h"

namespace codewiz::describe_file {

// A deferred stored object as describe() and refs hand it out: its type is
// known, and its description is read again from the file when anything else
// is first asked of it, then held while this is. Its identity is the stored
// object's, whichever reading of it is held.
class DeferredObject final : public MetadataObject {
 public:
  explicit DeferredObject(FileObject& stored);

  std::int32_t type() override { return stored_.type(); }
  std::int32_t count() override { return stored_.count(); }
  std::shared_ptr<MetadataAttribute> attribute(const std::u16string& name) override {
    return description().attribute(name);
  }
  std::shared_ptr<MetadataAttribute> attribute(std::int32_t position) override {
    return description().attribute(position);
  }
  Variant read(const std::u16string& name) override { return description().read(name); }
  Variant readEntry(std::int32_t position) override { return description().readEntry(position); }
  MetadataObject& readObject(const std::u16string& name,
                             std::shared_ptr<MetadataObject>& holder) override {
    return description().readObject(name, holder);
  }
  MetadataObject& readEntryObject(std::int32_t position,
                                  std::shared_ptr<MetadataObject>& holder) override {
    return description().readEntryObject(position, holder);
  }
  const void* identity() const override { return &stored_; }

 private:
  // Safe from several threads at once, as every read of the store is.
  FileObject& description();

  FileObject& stored_;
  std::shared_ptr<Store> store_;
  std::once_flag read_;
  std::shared_ptr<StorePart> description_;
};

// The descriptions of stored objects that the store does not keep. Reading
// a file whole checks it and finds its names and refs; of each stored
// object whose description is small (not a package's whole description or
// most of its file), only its type and the place of its description in the
// file are kept, and the description is read again from there when it is
// asked for, into a part of its own that lives while it is held. A
// package's subprograms, each described once and read once by the loader,
// are then never all in memory at once. A description that several refs
// name (a named type) is kept once read.
class DeferredDescriptions {
 public:
  // Where the text of a file is read again from.
  class Source {
   public:
    virtual ~Source() = default;
    // The `size` bytes from `offset` into `into`; false when the file no
    // longer holds them.
    virtual bool read(std::size_t offset, std::size_t size, char* into) = 0;
  };
  // The text kept in memory, for a text that was given in memory.
  static std::unique_ptr<Source> keptText(std::string_view text);
  // The file opened again; null where files cannot be read at an offset.
  // Throws DescribeFileError when it cannot be opened, or no longer has
  // `size` bytes.
  static std::unique_ptr<Source> openFile(const std::filesystem::path& path,
                                          const std::string& sourceName, std::size_t size);
  // Whether openFile() can read files again here.
  static bool canReadFilesAgain();

  explicit DeferredDescriptions(Store& store);
  ~DeferredDescriptions();
  DeferredDescriptions(const DeferredDescriptions&) = delete;
  DeferredDescriptions& operator=(const DeferredDescriptions&) = delete;

  // For every part with deferred descriptions, before refs are resolved.
  void setSource(std::size_t source, std::unique_ptr<Source> text);
  // Once all files are read: makes room for what the parts defer.
  void prepare();
  // A ref found to name `stored`, a deferred stored object; any thread.
  void referredTo(const FileObject& stored);

  // Keeps no description from now on, and lets go of those kept: they hold
  // the store, which no longer keeps them once its database is gone.
  void stopKeeping();

  // The part that holds the description of `stored`, read again unless it is
  // held; its first object is the description. Throws DescribeFileError
  // when the file no longer holds what it held when it was read.
  std::shared_ptr<StorePart> read(FileObject& stored);

  // The description of `stored` if it is kept once read, else null; any
  // thread, without a lock.
  FileObject* keptDescription(const FileObject& stored) const {
    return slots_[stored.part().source()][stored.deferredIndex()].keptRoot.load(
        std::memory_order_acquire);
  }

  // The object that stands for `stored`: the same one while it is held, as
  // an object kept whole is handed out as the same object each time.
  std::shared_ptr<MetadataObject> handOut(FileObject& stored);

 private:
  struct Slot {
    std::weak_ptr<DeferredObject> handedOut;
    std::weak_ptr<StorePart> held;
    std::shared_ptr<StorePart> kept;             // for a description that several refs name
    std::atomic<FileObject*> keptRoot{nullptr};  // the description in `kept`
    std::atomic<std::uint32_t> referrals{0};
  };
  struct Scratch;

  static std::shared_ptr<StorePart> heldIn(Slot& slot, std::mutex& lock);
  std::shared_ptr<StorePart> readAgain(const StorePart& file, const DeferredDescription& where,
                                       FileObject& stored);
  std::unique_ptr<Scratch> takeScratch();
  void giveBack(std::unique_ptr<Scratch> scratch);
  static std::size_t firstIdleSlotOfThisThread();
  std::mutex& lockFor(std::size_t source, std::size_t index) {
    return locks_[(source * 31 + index) % locks_.size()];
  }

  Store& store_;
  std::vector<std::unique_ptr<Source>> sources_;  // by source; null for a part kept whole
  std::vector<std::unique_ptr<Slot[]>> slots_;    // by source, then deferred index
  std::vector<std::size_t> slotCounts_;           // by source
  std::array<std::mutex, 64> locks_;
  std::atomic<bool> keeps_{true};
  // Scratches left for the next reading, taken and given back without a
  // lock, which all threads of a load would otherwise wait on in turn: each
  // thread starts at a slot of its own.
  static constexpr std::size_t kIdleSlots = 32;
  std::array<std::atomic<Scratch*>, kIdleSlots> idle_{};
};

}  // namespace codewiz::describe_file
