// Reading describe files against the floor (bench/README.md): the codewiz
// command on the package of 50,000 subprograms spread over eleven describe
// files, end to end (read, load, generate, write to a file) and loading alone
// (--header-only), against a simdjson DOM parse of the same files plus one
// memcpy of the output, all measured in this run. Printed, not checked.
//
// Usage: codewiz_reading_bench [SUBPROGRAMS [PARTS [CODEWIZ]]]   (CODEWIZ: another build's
// command, e.g. one built before a change, measured against the same floor)
#include <fcntl.h>
#include <simdjson.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SyntheticPackage.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Run {
  double seconds = 0;
  double peakBytes = 0;
};

// One run of the command, its output and messages dropped; its wall-clock
// time and peak resident size.
Run runCommand(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The synthetic package's placeholder types give warnings by the thousand.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::perror("posix_spawn");
    std::exit(2);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Run run{secondsSince(start), static_cast<double>(usage.ru_maxrss) * 1024};
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the run failed: %s ...\n", arguments[0].c_str());
    std::exit(2);
  }
  return run;
}

Run bestRun(int repetitions, const std::vector<std::string>& arguments) {
  Run best{1e300, 0};
  for (int repetition = 0; repetition < repetitions; ++repetition) {
    const Run run = runCommand(arguments);
    best.seconds = std::min(best.seconds, run.seconds);
    best.peakBytes = std::max(best.peakBytes, run.peakBytes);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::size_t subprograms = argc > 1 ? std::stoul(argv[1]) : 50000;
  const std::size_t parts = argc > 2 ? std::stoul(argv[2]) : 11;
  constexpr int kRepetitions = 5;

  const fs::path work = fs::temp_directory_path() / ("codewiz-reading-" + std::to_string(getpid()));
  fs::create_directories(work);
  std::vector<std::string> files;
  double inputBytes = 0;
  for (std::size_t part = 1; part <= parts; ++part) {
    const std::string json = codewiz::bench::makeDescribeFilePart(subprograms, part, parts);
    files.push_back((work / ("part-" + std::to_string(part) + ".json")).string());
    std::ofstream(files.back(), std::ios::binary) << json;
    inputBytes += static_cast<double>(json.size());
  }

  // The floor: a DOM parse of every file (the parser kept from one to the
  // next), and one copy of the output.
  simdjson::dom::parser parser;
  std::vector<simdjson::padded_string> texts;
  for (const std::string& file : files)
    texts.push_back(simdjson::padded_string::load(file).value());
  double parse = 1e300;
  for (int repetition = 0; repetition < kRepetitions; ++repetition) {
    const Clock::time_point start = Clock::now();
    for (const simdjson::padded_string& text : texts) {
      if (parser.parse(text).error() != simdjson::SUCCESS) {
        std::fprintf(stderr, "simdjson refused a synthetic file\n");
        return 2;
      }
    }
    parse = std::min(parse, secondsSince(start));
  }
  texts.clear();

  std::vector<std::string> from = {argc > 3 ? argv[3] : CODEWIZ_COMMAND_PATH};
  for (const std::string& file : files) {
    from.push_back("--from");
    from.push_back(file);
  }
  const std::string output = (work / "BENCH_PKG.cls").string();
  std::vector<std::string> whole = from;
  whole.insert(whole.end(), {"--target", "class", "--output", output, "BENCH_PKG"});
  std::vector<std::string> loading = from;
  loading.insert(loading.end(), {"--target", "class", "--header-only", "BENCH_PKG"});

  const Run endToEnd = bestRun(kRepetitions, whole);
  const Run loadOnly = bestRun(kRepetitions, loading);
  const auto outputBytes = static_cast<std::size_t>(fs::file_size(output));

  std::vector<char> source(outputBytes, 1);
  std::vector<char> target(outputBytes, 2);  // touched, so no page faults are timed
  double copy = 1e300;
  for (int repetition = 0; repetition < kRepetitions + 4; ++repetition) {
    const Clock::time_point start = Clock::now();
    std::memcpy(target.data(), source.data(), outputBytes);
    copy = std::min(copy, secondsSince(start));
    if (target[outputBytes / 2] == 0x7F)
      std::puts("");
  }
  fs::remove_all(work);

  const double floor = parse + copy;
  const double mb = 1e6;
  std::printf("Reading: %s\n", from[0].c_str());
  std::printf("  N = %zu subprograms in %zu describe files, %.1f MB of JSON, %.1f MB out\n",
              subprograms, parts, inputBytes / mb, static_cast<double>(outputBytes) / mb);
  std::printf("  floor: simdjson DOM parse %.3f s + memcpy of the output %.3f s = %.3f s\n", parse,
              copy, floor);
  std::printf("  codewiz, whole class module to a file  %7.3f s  %6.2f x the floor (bound 4)\n",
              endToEnd.seconds, endToEnd.seconds / floor);
  std::printf("  codewiz --header-only (loading)        %7.3f s  %6.2f x the parse (bound 2)\n",
              loadOnly.seconds, loadOnly.seconds / parse);
  std::printf("  peak memory, whole class module  %8.1f MB  %5.2f x (input + output) (bound 2)\n",
              endToEnd.peakBytes / mb,
              endToEnd.peakBytes / (inputBytes + static_cast<double>(outputBytes)));
  std::printf("  peak memory, loading alone       %8.1f MB  %5.2f x the input (bound 1.5)\n",
              loadOnly.peakBytes / mb, loadOnly.peakBytes / inputBytes);
  return 0;
}
