#pragma once

// What the tests of the codewiz command share: the built command run as a
// user runs it, in a temporary directory of each test's own, and the inputs
// and texts that several of their topics read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace codewiz::test {

inline const std::filesystem::path kFixtures =
    std::filesystem::path(CODEWIZ_FIXTURES_DIR) / "command";
inline const std::string kPkgFile = (kFixtures / "pkg.json").string();
inline const std::string kScaffoldingOfPkg = crlfLines(classScaffolding("PKG"));

// One package for each kind of fault that loading passes over.
inline const std::string kLoadFaults = (kFixtures / "load_faults.json").string();

// The bundled example's describe file.
inline const std::string kExample =
    (std::filesystem::path(CODEWIZ_EXAMPLES_DIR) / "order_desk.json").string();

// What pkg.json's package Käserei, whose names Visual Basic cannot take as
// they are, is warned of in the script target; the class target warns of its
// class name first.
inline const std::string kKaeseReiClassNameWarning =
    "codewiz: warning: Käserei: the class name \"Käserei\" is written \"K_serei\" in Visual "
    "Basic\n";
inline const std::string kKaeseReiWarning =
    "codewiz: warning: Käserei.PRÜFE_REIFE (subprogram 1): the subprogram name \"PRÜFE_REIFE\" "
    "is written \"PR_FE_REIFE\" in Visual Basic\n";

// The package BIG of kLongNames procedures, each named "S<number>_" and
// `clefs` musical symbols, a character beyond the Basic Multilingual Plane: a
// class module of over a megabyte, more than the command converts to UTF-8 at
// once.
inline constexpr int kLongNames = 2000;
std::string packageOfLongNames(int clefs);

// The lines of standard error that are warnings.
std::vector<std::string> warningsIn(const std::string& err);

// Regular expressions of ECMAScript on every system: GoogleTest's own are
// POSIX ones, or on Windows a simple dialect without brackets.
MATCHER_P(MatchesPattern, pattern, "matches the regular expression " + std::string(pattern)) {
  return std::regex_match(arg, std::regex(pattern));
}

struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// A temporary directory per test, for outputs and captured streams.
class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path capture() const { return root_ / "capture"; }
  std::filesystem::path work() const { return root_ / "work"; }

  // Runs the built codewiz as a user would, with these arguments.
  Outcome codewiz(const std::vector<std::string>& arguments) const;

#ifndef _WIN32
  // The same on a disk that is full once a file that it writes holds `bytes`.
  Outcome codewizOnAFullDisk(const std::vector<std::string>& arguments, std::uintmax_t bytes) const;
#endif

  // What a run that ended with `exitCode` wrote to the captured streams.
  Outcome outcome(int exitCode) const;

  std::filesystem::path root_;
};

}  // namespace codewiz::test
