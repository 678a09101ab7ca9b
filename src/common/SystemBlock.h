#pragma once

#include <cstddef>
#include <utility>

namespace codewiz {

// A block of memory taken from the system itself and given back to it when
// the block is freed, on the thread that frees it. The allocator, which would
// otherwise hold it, keeps freed memory for later requests: a store of
// hundreds of megabytes freed block by block would stay with the process
// until trimmed or ended. The system hands out fresh pages, backed with
// memory at their first write only. Where the system has no such calls, and
// under AddressSanitizer, which then checks every access to it, the block
// comes from the allocator. So does a block of less than kSmallBytes: for a
// few pages the system's calls cost more than the allocator, and the
// descriptions read one at a time take and free thousands of such blocks.
class SystemBlock {
 public:
  static constexpr std::size_t kSmallBytes = std::size_t{64} << 10;
  // A block of this size or more is backed by the system's large pages
  // where it has them.
  static constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

  SystemBlock() = default;
  // Throws std::bad_alloc when the system has no memory for it.
  explicit SystemBlock(std::size_t bytes);
  ~SystemBlock();
  SystemBlock(SystemBlock&& other) noexcept
      : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  SystemBlock& operator=(SystemBlock&& other) noexcept {
    std::swap(bytes_, other.bytes_);
    std::swap(size_, other.size_);
    return *this;
  }
  SystemBlock(const SystemBlock&) = delete;
  SystemBlock& operator=(const SystemBlock&) = delete;

  char* data() const { return static_cast<char*>(bytes_); }
  std::size_t size() const { return size_; }

 private:
  void* bytes_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace codewiz
