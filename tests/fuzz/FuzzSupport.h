#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace codewiz {
class Converter;
class Database;
class DescribeFileDatabase;
}  // namespace codewiz

namespace codewiz::fuzz {

// Stops the run with a message when a property of the code under test does
// not hold; libFuzzer keeps the input that did it.
#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)

// The text of a fuzzer's input.
inline std::string_view textOf(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The names under "objects" of a describe file the reader accepted, in the
// order of their UTF-8 bytes, at most `limit` of them.
std::vector<std::u16string> describedNames(std::string_view json, std::size_t limit);

// Walks what the database gives for `name`: types, counts, every attribute by
// position and by name, each value read in every way, and the objects below,
// `budget` objects at most. Checks that the answers agree with each other.
void walkDescription(Database& database, const std::u16string& name, std::size_t budget);

// Runs every generation operation for the package, those for one subprogram
// once for each of the names, and checks each outcome: text and no
// description, or a failure with a description and no text; the name
// upper-cased in any case. Then checks the package's describe file.
void runEveryOperation(Converter& converter, const std::u16string& package,
                       const std::vector<std::u16string>& subprograms);

// Writes the package's describe file, unless that fails with a description,
// reads it back and checks that writing it again gives the same text.
void expectDescribeFileReadsBack(Converter& converter, const std::u16string& package);

}  // namespace codewiz::fuzz
