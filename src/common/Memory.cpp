#include "common/Memory.h"

#include <cstdint>

#include "common/Parallel.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace codewiz {

#if defined(__linux__) && defined(MADV_POPULATE_WRITE)

void populateForWriting(void* begin, std::size_t bytes) {
  const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  // Only whole pages inside the range: the memory around it is not ours.
  const std::uintptr_t first =
      (reinterpret_cast<std::uintptr_t>(begin) + pageSize - 1) / pageSize * pageSize;
  const std::uintptr_t end =
      (reinterpret_cast<std::uintptr_t>(begin) + bytes) / pageSize * pageSize;
  if (end <= first)
    return;
  // Spans large enough that the call's own cost does not count, small enough
  // to share among the threads.
  constexpr std::uintptr_t kSpan = std::uintptr_t{8} << 20;
  const std::size_t spans = static_cast<std::size_t>((end - first + kSpan - 1) / kSpan);
  forEachIndex(spans, [first, end](std::size_t index) {
    const std::uintptr_t from = first + index * kSpan;
    const std::uintptr_t to = end - from < kSpan ? end : from + kSpan;
    // An older kernel does not know the request (EINVAL); a failure to find
    // the memory now is met again, as usual, when it is written.
    (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
  });
}

#else

void populateForWriting(void*, std::size_t) {}

#endif

}  // namespace codewiz
