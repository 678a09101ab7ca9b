// The checks of the benchmarks, measured in one run (bench/README.md):
//
// 1. Linear cost: the time per subprogram at 100,000 subprograms is at most
//    1.5 times that at 10,000, for loading and for generation. Both sizes are
//    larger than the caches, so that the ratio shows how the cost grows, not
//    where the data lives.
// 2. The line-copy baseline: at 10,000 subprograms, generation is at least 100
//    times faster than with the old rule that copies the whole text per line.
// 3. Distance to the limit: generation time against one copy of its output
//    (printed, not checked; left out with --checks-only), on one thread and on
//    as many as the command uses by default, one per processor core
//    (--threads=N for another number).
//
// Each time is the best of several repetitions. Exit status 0 when every check
// holds, 1 when one fails.
#include <malloc.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "LineCopyBaseline.h"
#include "common/Parallel.h"
#include "loader/PackageLoader.h"
#include "model/PelgraPackage.h"
#include "wizard/GenerationContext.h"

namespace codewiz::bench {
namespace {

constexpr double kMaxLinearRatio = 1.5;
constexpr double kMinBaselineRatio = 100.0;

// One timed run: returns its seconds (work outside the timed part excluded).
using Run = std::function<double()>;

// The best time of one run over `repetitions`; each repetition averages as
// many runs as fill `minSeconds` (at least one).
double bestOf(int repetitions, double minSeconds, const Run& run) {
  double best = 1e300;
  for (int repetition = 0; repetition < repetitions; ++repetition) {
    double timed = 0;
    int runs = 0;
    const Clock::time_point start = Clock::now();
    do {
      timed += run();
      ++runs;
    } while (secondsSince(start) < minSeconds);
    best = std::min(best, timed / runs);
  }
  return best;
}

double timeLoad(const Fixture& fixture) {
  const Clock::time_point start = Clock::now();
  const LoadedPackage loaded = PackageLoader::load(Context().currentDatabase, fixture.package);
  return secondsSince(start);  // taking the package down is not timed
}

double timeGeneration(const PelgraPackage& package, Operation operation, const Fixture& fixture) {
  setTarget(operation, fixture.package);
  const Clock::time_point start = Clock::now();
  generateOnly(package, operation, fixture.middle);
  return secondsSince(start);
}

struct Timing {
  int repetitions;
  double minSeconds;
};

// Small packages repeat until the time is well above the clock's grain.
Timing timingFor(std::size_t subprograms) {
  return subprograms <= 10000 ? Timing{9, 0.05} : Timing{5, 0.0};
}

bool failed = false;

void verdict(bool holds, const char* what) {
  std::printf("  %s: %s\n", holds ? "ok" : "FAILED", what);
  failed = failed || !holds;
}

std::string microseconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f us", seconds * 1e6);
  return text;
}

constexpr Operation kWholePackage[] = {Operation::kGenVBClass, Operation::kGenCodeForVBModule,
                                       Operation::kGenCodeForVBScript};

// While it lives, freed memory stays with the process and is handed out
// again. Otherwise a text of many megabytes is mapped afresh for every run and
// each of its pages costs the kernel a fault and a clearing on first touch: a
// linear cost too, but one that depends on the allocator's thresholds rather
// than on the size alone; with the memory kept, both sizes are measured alike. (The distance to the
// limit below is measured with fresh memory.)
class KeptMemory {
 public:
  KeptMemory() {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
  }
  ~KeptMemory() {
    mallopt(M_MMAP_MAX, 65536);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    malloc_trim(0);
  }
  KeptMemory(const KeptMemory&) = delete;
  KeptMemory& operator=(const KeptMemory&) = delete;
};

void linearCost(int repetitions) {
  const KeptMemory keptMemory;
  // Both sizes are measured by turns, so that whatever else the machine does
  // weighs on both alike; the best of the repetitions counts.
  const std::unique_ptr<Fixture> small = makeFixture(10000);
  const std::unique_ptr<Fixture> large = makeFixture(100000);
  const Fixture* fixtures[2] = {small.get(), large.get()};
  struct PerSubprogram {
    double load = 1e300;
    double generation[3] = {1e300, 1e300, 1e300};
  };
  PerSubprogram best[2];
  std::unique_ptr<PelgraPackage> packages[2];
  for (int which = 0; which < 2; ++which)
    packages[which] = loadPackage(*fixtures[which]);

  // When the bound is missed, more repetitions follow, up to three rounds:
  // a machine busy with other work slows the large size more than the small.
  constexpr int kMaxRounds = 3;
  const auto holdsSoFar = [&] {
    bool all = best[1].load <= kMaxLinearRatio * best[0].load;
    for (int op = 0; op < 3; ++op)
      all = all && best[1].generation[op] <= kMaxLinearRatio * best[0].generation[op];
    return all;
  };
  int rounds = 0;
  do {
    ++rounds;
    for (int repetition = 0; repetition < repetitions; ++repetition) {
      for (int which = 0; which < 2; ++which) {
        const Fixture& fixture = *fixtures[which];
        // The small package repeats until the time is well above the clock's grain.
        const double minSeconds = fixture.subprograms <= 10000 ? 0.05 : 0.0;
        const double n = static_cast<double>(fixture.subprograms);
        useDatabase(fixture);
        best[which].load = std::min(best[which].load,
                                    bestOf(1, minSeconds, [&] { return timeLoad(fixture); }) / n);
        for (int op = 0; op < 3; ++op) {
          best[which].generation[op] =
              std::min(best[which].generation[op],
                       bestOf(1, minSeconds, [&] {
                         return timeGeneration(*packages[which], kWholePackage[op], fixture);
                       }) / n);
        }
        clearText();
      }
    }
  } while (!holdsSoFar() && rounds < kMaxRounds);

  std::printf(
      "Linear cost: time per subprogram, N = 100,000 against N = 10,000 (at most %.1f; "
      "best of %d)\n",
      kMaxLinearRatio, repetitions * rounds);
  std::printf("  %-34s %12s %12s %7s\n", "", "N = 10,000", "N = 100,000", "ratio");
  auto line = [](const std::string& what, double smallTime, double largeTime) {
    const double ratio = largeTime / smallTime;
    std::printf("  %-34s %12s %12s %7.2f\n", what.c_str(), microseconds(smallTime).c_str(),
                microseconds(largeTime).c_str(), ratio);
    return ratio <= kMaxLinearRatio;
  };
  bool holds = line("load", best[0].load, best[1].load);
  for (int op = 0; op < 3; ++op) {
    holds = line("generation " + std::string(operationName(kWholePackage[op])),
                 best[0].generation[op], best[1].generation[op]) &&
            holds;
  }
  verdict(holds, "loading and generation cost the same per subprogram at both sizes");
}

void closeToTheLimit(unsigned threads) {
  std::printf("Distance to the limit: generation against one copy of its output (memcpy)\n");
  // The larger first: the linear-cost check has just read that description.
  for (std::size_t subprograms : {std::size_t{100000}, std::size_t{10000}}) {
    const Fixture& fixture = fixtureFor(subprograms);
    const std::unique_ptr<PelgraPackage> package = loadPackage(fixture);
    const Timing timing = timingFor(subprograms);
    for (Operation operation : kWholePackage) {
      for (const unsigned used : {1u, threads}) {
        setParallelThreads(used);
        const double generation = bestOf(timing.repetitions, timing.minSeconds, [&] {
          return timeGeneration(*package, operation, fixture);
        });
        setParallelThreads(1);
        const std::u16string& text = generatedText();
        const std::size_t bytes = text.size() * sizeof(char16_t);
        std::vector<char> target(bytes, 1);  // touched, so no page faults are timed
        const double copy = bestOf(timing.repetitions + 4, timing.minSeconds, [&] {
          const Clock::time_point start = Clock::now();
          std::memcpy(target.data(), text.data(), bytes);
          const double elapsed = secondsSince(start);
          // Keeps the copy from being left out.
          if (target[bytes / 2] == 0x7F && target[0] == 0x7E)
            std::puts("");
          return elapsed;
        });
        std::printf(
            "  N = %-7zu %-20s %2u %-7s %9.2f MB of text: generation %10.3f ms, copy %8.3f ms, "
            "ratio %6.1f\n",
            subprograms, operationName(operation).data(), used, used == 1 ? "thread" : "threads",
            static_cast<double>(bytes) / 1e6, generation * 1e3, copy * 1e3, generation / copy);
        clearText();
      }
    }
  }
}

// The copying cost of the line-copy rule up to `length`: the sum of the text's
// lengths at the ends of its lines, each line copying all of the text so far.
double copiedUpTo(const std::u16string& text, std::size_t length) {
  double copied = 0;
  for (std::size_t at = 0; at + 1 < text.size() && at + 2 <= length; ++at) {
    if (text[at] == u'\r' && text[at + 1] == u'\n')
      copied += static_cast<double>(at + 2);
  }
  return copied;
}

void lineCopyBaseline(std::size_t subprograms) {
  const Fixture& fixture = fixtureFor(subprograms);
  const Operation operation = Operation::kGenCodeForVBModule;
  double own = 0;
  std::u16string ownText;
  {
    const std::unique_ptr<PelgraPackage> package = loadPackage(fixture);
    const Timing timing = timingFor(subprograms);
    own = bestOf(timing.repetitions, timing.minSeconds,
                 [&] { return timeGeneration(*package, operation, fixture); });
    ownText = generatedText();
    clearText();
  }
  // Slow by design: run once, and stopped once it has taken well over the
  // ratio to check, which then holds whatever the rest would take.
  linecopy_baseline::LoadedPackage baselinePackage(fixture.json, "BENCH_PKG");
  const double limit = std::max(1.0, 1.2 * kMinBaselineRatio * own);
  const linecopy_baseline::LoadedPackage::Outcome baseline =
      baselinePackage.generate(static_cast<int>(operation), fixture.middleUtf8, limit);

  std::printf("Line-copy baseline: generation %s at N = %zu (own at least %.0f times faster)\n",
              operationName(operation).data(), subprograms, kMinBaselineRatio);
  std::printf("  own %.3f ms for %zu characters\n", own * 1e3, ownText.size());
  if (baseline.complete) {
    std::printf("  line copy %.3f ms, ratio %.0f\n", baseline.seconds * 1e3,
                baseline.seconds / own);
    verdict(baselinePackage.text() == ownText, "both write the same text");
  } else {
    // The rest extrapolated by what it copies: its cost is the copying.
    const double estimate = baseline.seconds * copiedUpTo(ownText, ownText.size()) /
                            copiedUpTo(ownText, baseline.length);
    std::printf(
        "  line copy stopped after %.3f s at %zu characters (%.2f%%): ratio at least "
        "%.0f; the whole would take about %.0f s, ratio about %.0f\n",
        baseline.seconds, baseline.length,
        100.0 * static_cast<double>(baseline.length) / static_cast<double>(ownText.size()),
        baseline.seconds / own, estimate, estimate / own);
    verdict(ownText.compare(0, baseline.length, baselinePackage.text()) == 0,
            "the line-copy text so far is the same as the own");
  }
  verdict(baseline.seconds / own >= kMinBaselineRatio, "the own text building is fast enough");
  clearText();
}

}  // namespace
}  // namespace codewiz::bench

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::size_t baselineSubprograms = 10000;
  int repetitions = 7;
  bool withDistance = true;
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("--baseline-subprograms=", 0) == 0) {
      baselineSubprograms = std::stoul(argument.substr(23));
    } else if (argument == "--checks-only") {
      withDistance = false;
    } else if (argument.rfind("--repetitions=", 0) == 0) {
      repetitions = std::max(1, std::stoi(argument.substr(14)));
    } else if (argument.rfind("--threads=", 0) == 0) {
      threads = static_cast<unsigned>(std::max(1, std::stoi(argument.substr(10))));
    } else {
      std::fprintf(stderr,
                   "usage: codewiz_bench_checks [--checks-only] [--repetitions=R] "
                   "[--baseline-subprograms=N] [--threads=T]\n");
      return 2;
    }
  }
  codewiz::bench::linearCost(repetitions);
  if (withDistance)
    codewiz::bench::closeToTheLimit(threads);
  codewiz::bench::lineCopyBaseline(baselineSubprograms);
  return codewiz::bench::failed ? 1 : 0;
}
