// Reading Pelgra sources: SourceDatabase::parse over a synthetic install
// script of 50 MB (bench/README.md), and describing one of its packages.
//
//   ReadScript/50MB        lexing, passing over bodies, parsing each
//                          package specification, type and table
//   DescribePackage/50MB   the description of one package of that script
//
// Counters: bytes_per_second of the script read.
#include <benchmark/benchmark.h>

#include <string>

#include "SyntheticScript.h"
#include "source/SourceDatabase.h"

namespace codewiz::bench {
namespace {

constexpr std::size_t kScriptBytes = std::size_t{50} << 20;

const std::string& script() {
  static const std::string text = makePelgraScript(kScriptBytes);
  return text;
}

void readScript(benchmark::State& state) {
  const std::string& text = script();
  for (auto _ : state) {
    auto database = source::SourceDatabase::parse(text, "install.sql");
    benchmark::DoNotOptimize(database.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
  state.counters["script_bytes"] = static_cast<double>(text.size());
}

void describePackage(benchmark::State& state) {
  auto database = source::SourceDatabase::parse(script(), "install.sql");
  for (auto _ : state) {
    std::u16string name = u"MODULE_100";
    benchmark::DoNotOptimize(database->describe(name));
  }
}

BENCHMARK(readScript)->Name("ReadScript/50MB")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(describePackage)->Name("DescribePackage/50MB")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace codewiz::bench

BENCHMARK_MAIN();
