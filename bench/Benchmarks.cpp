// Loading and generation for the seven operations on synthetic packages of
// 10 to 100,000 subprograms (bench/README.md).
//
//   Load/OP/N      PackageLoader::load, the Converter's load, alone
//   Generate/OP/N  the operation's writing from a loaded package, alone
//   Both/OP/N      the Converter's operation: load, generation, result
//   LineCopy/OP/N  generation alone with the old line rule (N <= 100, and
//                  1,000 for one operation; the checks program measures
//                  N = 10,000)
//
// Counters: per_subprogram is the time per subprogram of the package,
// bytes_per_second the generated text (ASCII: characters are bytes).
#include <benchmark/benchmark.h>

#include <string>

#include "BenchSupport.h"
#include "LineCopyBaseline.h"
#include "describefile/DescribeFile.h"
#include "loader/PackageLoader.h"
#include "model/PelgraPackage.h"
#include "wizard/Converter.h"
#include "wizard/GenerationContext.h"

namespace codewiz::bench {
namespace {

void setCounters(benchmark::State& state, std::size_t subprograms, std::size_t outputBytes) {
  state.counters["per_subprogram"] = benchmark::Counter(
      static_cast<double>(subprograms),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["output_bytes"] = static_cast<double>(outputBytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(outputBytes));
}

void load(benchmark::State& state, Operation operation, std::size_t subprograms) {
  const Fixture& fixture = fixtureFor(subprograms);
  useDatabase(fixture);
  setTarget(operation, fixture.package);
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const LoadedPackage loaded = PackageLoader::load(Context().currentDatabase, fixture.package);
    state.SetIterationTime(secondsSince(start));
    benchmark::DoNotOptimize(loaded.package.methods());
  }  // taking the package down is not timed
  setCounters(state, subprograms, 0);
}

void generate(benchmark::State& state, Operation operation, std::size_t subprograms) {
  const Fixture& fixture = fixtureFor(subprograms);
  const std::unique_ptr<PelgraPackage> package = loadPackage(fixture);
  setTarget(operation, fixture.package);
  for (auto _ : state) {
    generateOnly(*package, operation, fixture.middle);
    benchmark::DoNotOptimize(generatedText().data());
  }
  setCounters(state, subprograms, generatedText().size());
  clearText();
}

void both(benchmark::State& state, Operation operation, std::size_t subprograms) {
  const Fixture& fixture = fixtureFor(subprograms);
  Converter converter;
  converter.Init(fixture.database);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::u16string subprogram = fixture.middle;
    GenerationResult result = runGeneration(converter, operation, fixture.package, subprogram);
    if (!result.succeeded()) {
      state.SkipWithError("the operation failed");
      break;
    }
    bytes = result.text.size();
    benchmark::DoNotOptimize(result.text.data());
  }
  setCounters(state, subprograms, bytes);
  clearText();
}

void lineCopy(benchmark::State& state, Operation operation, std::size_t subprograms) {
  const Fixture& fixture = fixtureFor(subprograms);
  linecopy_baseline::LoadedPackage package(fixture.json, "BENCH_PKG");
  const int index = static_cast<int>(operation);
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = package.generate(index, fixture.middleUtf8).length;
  }
  setCounters(state, subprograms, bytes);
}

void registerAll() {
  // Size first, so that each description is read once.
  for (std::size_t subprograms : kSizes) {
    for (Operation operation : kOperations) {
      // Appended piece by piece: GCC 12 warns, wrongly, about "a" + b + c.
      const auto caseName = [&](const char* kind) {
        return std::string(kind)
            .append("/")
            .append(operationName(operation))
            .append("/")
            .append(std::to_string(subprograms));
      };
      benchmark::RegisterBenchmark(caseName("Load").c_str(), load, operation, subprograms)
          ->UseManualTime()
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(caseName("Generate").c_str(), generate, operation, subprograms)
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(caseName("Both").c_str(), both, operation, subprograms)
          ->Unit(benchmark::kMicrosecond);
      // The line-copy rule takes seconds at 1,000 already: that size for one
      // operation only.
      if (subprograms <= 100 ||
          (subprograms == 1000 && operation == Operation::kGenCodeForVBModule)) {
        benchmark::RegisterBenchmark(caseName("LineCopy").c_str(), lineCopy, operation, subprograms)
            ->Unit(benchmark::kMicrosecond);
      }
    }
  }
}

}  // namespace
}  // namespace codewiz::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  codewiz::bench::registerAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
