#include "common/SystemBlock.h"

#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CODEWIZ_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define CODEWIZ_ADDRESS_SANITIZER 1
#endif

#if defined(CODEWIZ_ADDRESS_SANITIZER)
#elif defined(_WIN32)
#define CODEWIZ_SYSTEM_BLOCK_WINDOWS 1
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#elif defined(__unix__) || defined(__APPLE__)
#define CODEWIZ_SYSTEM_BLOCK_MMAP 1
#include <sys/mman.h>
#endif

namespace codewiz {

namespace {

void* takeFromSystem(std::size_t bytes) {
  if (bytes < SystemBlock::kSmallBytes) {
    return ::operator new(bytes);
  }
#if defined(CODEWIZ_SYSTEM_BLOCK_MMAP)
  void* taken = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (taken == MAP_FAILED) {
    throw std::bad_alloc();
  }
#if defined(MADV_HUGEPAGE)
  // The text of a describe file, tens of megabytes written once and then
  // read through by the parser: in small pages every page of it costs a fault
  // when written and a miss of the address cache when read, a share of
  // loading that shows (bench/README.md). Only the whole large
  // pages inside the block are large pages, so it holds no more memory than
  // it did. Where the system offers none, the advice is refused and changes
  // nothing.
  if (bytes >= SystemBlock::kLargePageBytes) {
    madvise(taken, bytes, MADV_HUGEPAGE);
  }
#endif
  return taken;
#elif defined(CODEWIZ_SYSTEM_BLOCK_WINDOWS)
  void* taken = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (taken == nullptr) {
    throw std::bad_alloc();
  }
  return taken;
#else
  return ::operator new(bytes);
#endif
}

void giveBackToSystem(void* taken, [[maybe_unused]] std::size_t bytes) {
  if (bytes < SystemBlock::kSmallBytes) {
    ::operator delete(taken);
    return;
  }
#if defined(CODEWIZ_SYSTEM_BLOCK_MMAP)
  // Threads freeing side by side give their pages back faster this way: the
  // pages go under the memory map's shared lock, then the mapping under the
  // exclusive one, held only briefly.
  madvise(taken, bytes, MADV_DONTNEED);
  munmap(taken, bytes);
#elif defined(CODEWIZ_SYSTEM_BLOCK_WINDOWS)
  VirtualFree(taken, 0, MEM_RELEASE);
#else
  ::operator delete(taken);
#endif
}

}  // namespace

SystemBlock::SystemBlock(std::size_t bytes)
    : bytes_(bytes == 0 ? nullptr : takeFromSystem(bytes)), size_(bytes) {}

SystemBlock::~SystemBlock() {
  if (bytes_ != nullptr) {
    giveBackToSystem(bytes_, size_);
  }
}

}  // namespace codewiz
