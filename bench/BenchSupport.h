#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "Operations.h"

namespace codewiz {
class DescribeFileDatabase;
class PelgraPackage;
}  // namespace codewiz

namespace codewiz::bench {

inline constexpr std::size_t kSizes[] = {10, 100, 1000, 10000, 100000};

// One synthetic package, its describe file read once: reading JSON is not
// part of any measurement.
struct Fixture {
  std::size_t subprograms = 0;
  std::string json;
  std::shared_ptr<DescribeFileDatabase> database;
  std::u16string package;
  std::u16string middle;  // the middle subprogram's name, upper case
  std::string middleUtf8;
};

std::unique_ptr<Fixture> makeFixture(std::size_t subprograms);

// The fixture of that size; the one asked for before is dropped when the
// size changes, so that at most one large description is held.
const Fixture& fixtureFor(std::size_t subprograms);

// Gives the thread's context the fixture's database, as Converter::Init does.
void useDatabase(const Fixture& fixture);

// The load of the Converter's path (PackageLoader::load); fails when the
// loader passed over anything, which the synthetic files never give it.
std::unique_ptr<PelgraPackage> loadPackage(const Fixture& fixture);

using Clock = std::chrono::steady_clock;
inline double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace codewiz::bench
