// A whole schema at once: codewiz --all --output-dir over 2,000 packages of
// 50 subprograms, with --jobs 1 to 8 (bench/README.md). Each run writes into
// an empty directory: on disk (Schema), where each file is synced before it
// replaces the old one, and in memory (SchemaInMemory, tmpfs under /dev/shm),
// where syncing costs nothing and the cores alone count. SchemaUnchanged runs
// again over the files of the run before, which it leaves alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SyntheticPackage.h"
#include "codewiz/Command.h"
#include "describefile/DescribeFile.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPackages = 2000;
constexpr std::size_t kSubprograms = 50;
// About 100 KB a package: 250 of them stay well below the 32 MiB that a
// describe file may hold.
constexpr std::size_t kPackagesPerFile = 250;

fs::path workDirectory() {
  return fs::temp_directory_path() / "codewiz-schema-benchmark";
}

std::string packageName(std::size_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "SCHEMA_PKG_%04zu", number);
  return name;
}

// The synthetic package of 50 subprograms under 2,000 names; the named types
// that they share are described once, in the first file.
std::vector<fs::path> writeSchema() {
  const nlohmann::json synthetic =
      nlohmann::json::parse(codewiz::bench::makeDescribeFile(kSubprograms));
  const std::string package = synthetic["objects"][codewiz::bench::kSyntheticPackage].dump();
  nlohmann::json types = nlohmann::json::object();
  for (const auto& [name, object] : synthetic["objects"].items()) {
    if (name != codewiz::bench::kSyntheticPackage)
      types[name] = object;
  }

  fs::create_directories(workDirectory());
  std::vector<fs::path> files;
  for (std::size_t first = 1; first <= kPackages; first += kPackagesPerFile) {
    std::string text = R"({"objects": {)";
    if (first == 1) {
      const std::string typeText = types.dump();
      text += typeText.substr(1, typeText.size() - 2) + ", ";
    }
    for (std::size_t number = first; number < first + kPackagesPerFile; ++number) {
      text += (number == first ? "\"" : ", \"") + packageName(number) + "\": " + package;
    }
    text += "}}";
    files.push_back(workDirectory() / ("schema-" + std::to_string(files.size() + 1) + ".json"));
    std::ofstream(files.back(), std::ios::binary) << text;
  }
  return files;
}

const std::vector<fs::path>& schemaFiles() {
  static const std::vector<fs::path> files = writeSchema();
  return files;
}

codewiz::CommandOptions schemaRun(unsigned jobs, const fs::path& directory) {
  codewiz::CommandOptions options;
  options.describeFiles = schemaFiles();
  options.operation = codewiz::Operation::kGenVBClass;
  options.allPackages = true;
  options.outputDirectory = directory;
  options.jobs = jobs;
  return options;
}

bool runSchema(const codewiz::CommandOptions& options, benchmark::State& state) {
  std::ostringstream out;
  std::ostringstream err;
  if (codewiz::runCommand(options, out, err) != codewiz::kExitSuccess) {
    state.SkipWithError(err.str().c_str());
    return false;
  }
  return true;
}

void runInto(const fs::path& directory, benchmark::State& state) {
  const codewiz::CommandOptions options =
      schemaRun(static_cast<unsigned>(state.range(0)), directory);
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(directory);
    state.ResumeTiming();
    if (!runSchema(options, state))
      break;
  }
  state.counters["packages_per_second"] =
      benchmark::Counter(static_cast<double>(kPackages) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  fs::remove_all(directory);
}

void Schema(benchmark::State& state) {
  runInto(workDirectory() / "out", state);
}

void SchemaInMemory(benchmark::State& state) {
  const fs::path memory = "/dev/shm";
  if (!fs::is_directory(memory)) {
    state.SkipWithError("no /dev/shm");
    return;
  }
  runInto(memory / "codewiz-schema-benchmark", state);
}

void SchemaUnchanged(benchmark::State& state) {
  const fs::path directory = workDirectory() / "out";
  const codewiz::CommandOptions options =
      schemaRun(static_cast<unsigned>(state.range(0)), directory);
  fs::remove_all(directory);
  if (!runSchema(options, state))
    return;
  for (auto _ : state) {
    if (!runSchema(options, state))
      break;
  }
}

// What no number of jobs shortens: reading the describe files.
void ReadDescribeFiles(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(codewiz::DescribeFileDatabase::load(schemaFiles()));
  }
}

BENCHMARK(Schema)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(2)->UseRealTime()->Unit(
    benchmark::kMillisecond);
BENCHMARK(SchemaInMemory)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SchemaUnchanged)->Arg(8)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReadDescribeFiles)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  schemaFiles();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(workDirectory());
  return 0;
}
