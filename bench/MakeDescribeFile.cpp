// make-describe-file N [PART PARTS]: writes the synthetic describe file of N
// subprograms (package BENCH_PKG) to standard output; with PART and PARTS,
// part PART (from 1) of the package spread over PARTS files that are read
// together (codewiz --from part1 --from part2 ...).
#include <charconv>
#include <cstdio>
#include <iostream>
#include <string_view>

#include "SyntheticPackage.h"

namespace {

bool readCount(const char* text, std::size_t& count) {
  const std::string_view view(text);
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), count);
  return !view.empty() && error == std::errc() && end == view.data() + view.size();
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t count = 0;
  std::size_t part = 1;
  std::size_t parts = 1;
  const bool valid = (argc == 2 || argc == 4) && readCount(argv[1], count) &&
                     (argc == 2 || (readCount(argv[2], part) && readCount(argv[3], parts) &&
                                    part >= 1 && part <= parts));
  if (!valid) {
    std::cerr << "usage: make-describe-file N [PART PARTS] > FILE.json\n"
                 "  N subprograms of the package "
              << codewiz::bench::kSyntheticPackage
              << "; PART of PARTS files read together (from 1)\n";
    return 2;
  }
  const std::string json = codewiz::bench::makeDescribeFilePart(count, part, parts);
  std::fwrite(json.data(), 1, json.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
