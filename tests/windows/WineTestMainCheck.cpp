// A GoogleTest program with one test that fails and one that passes, run by
// WineTestMainExit.cmake: WineTestMain.cpp ends the process by terminating
// it, and must still end it with GoogleTest's status.
#include <gtest/gtest.h>

TEST(WineTestMainCheck, Fails) {
  EXPECT_EQ(1 + 1, 3) << "fails on purpose";
}

TEST(WineTestMainCheck, Passes) {
  EXPECT_EQ(1 + 1, 2);
}
