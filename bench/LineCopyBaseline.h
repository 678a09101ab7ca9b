#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// The wizard's core built a second time, with the old line-appending rule: each
// line makes a new copy of the whole text so far (text = text + line + CR LF).
// It lives in a namespace of its own, so that both builds link into one
// program and are measured in the same run.
namespace linecopy_baseline {

class LoadedPackage {
 public:
  // Reads the describe file and loads the package, as the Converter would.
  LoadedPackage(std::string_view json, const std::string& package);
  ~LoadedPackage();
  LoadedPackage(const LoadedPackage&) = delete;
  LoadedPackage& operator=(const LoadedPackage&) = delete;

  struct Outcome {
    std::size_t length = 0;  // of the text written, in UTF-16 code units
    double seconds = 0;
    bool complete = true;  // false: stopped at the time limit, after a line
  };

  // Generation alone for the operation at that position of the seven
  // (bench/Operations.h), stopped after the first line that ends more than
  // `limitSeconds` after the start.
  Outcome generate(int operationIndex, const std::string& subprogram, double limitSeconds = 1e300);
  // The text that the last generate() wrote.
  const std::u16string& text() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace linecopy_baseline
