/*
 * Checks that status codes have a padded hexadecimal form and a text of their own, using a
 * hand-written list of statuses.
 */
#include "common/Status.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace codewiz {
namespace {

const Status kEveryStatus[] = {
    Status::kSuccess,         Status::kInvalidArgument,    Status::kOverflow,
    Status::kOutOfMemory,     Status::kPositionOutOfRange, Status::kTypeMismatch,
    Status::kOutOfStackSpace, Status::kNoObject,           Status::kDuplicateKey,
};

TEST(StatusTest, HexFormIsPaddedUpperCase) {
  EXPECT_EQ(statusHex(Status::kSuccess), "0x00000000");
  EXPECT_EQ(statusHex(Status::kPositionOutOfRange), "0x800A0009");
  EXPECT_EQ(statusHex(Status::kDuplicateKey), "0x800A01C9");
}

TEST(StatusTest, EveryStatusHasItsOwnText) {
  std::set<std::string_view> texts;
  for (const Status status : kEveryStatus) {
    SCOPED_TRACE(statusHex(status));
    // No listed status has the value -1, so one sharing its text would have none of its own.
    EXPECT_NE(statusText(status), statusText(static_cast<Status>(-1)));
    // A text already in the set makes second false.
    EXPECT_TRUE(texts.insert(statusText(status)).second);
  }
}

}  // namespace
}  // namespace codewiz
