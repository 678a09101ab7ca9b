#include "common/SystemBlock.h"

#include <limits>
#include <new>

#include <gtest/gtest.h>

namespace codewiz {
namespace {

// A request that no system can meet ends in std::bad_alloc, as the
// allocator's would, not in a pointer that faults at its first use. Under
// AddressSanitizer the block comes from the allocator, which then aborts.
TEST(SystemBlock, ABlockTheSystemCannotGiveThrowsBadAlloc) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer aborts on a request this large";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "AddressSanitizer aborts on a request this large";
#endif
#endif
  EXPECT_THROW(SystemBlock(std::numeric_limits<std::size_t>::max() - 65535), std::bad_alloc);
}

}  // namespace
}  // namespace codewiz
