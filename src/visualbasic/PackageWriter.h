#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/LoadIssue.h"
#include "model/PelgraPackage.h"
#include "visualbasic/TextOutput.h"

namespace codewiz {

// Writes the wrappers of a loaded package's subprograms, in the order of its
// list, each after one empty line (MethodWriter writes each).
class PackageWriter {
 public:
  explicit PackageWriter(const PelgraPackage& package) : package_(package) {}

  // Writes the wrapper of every subprogram for the output's target into its
  // text. A subprogram that cannot be written is left out with a warning
  // among the output's findings; the placeholders for missing types, when the
  // output asks for them, name the subprogram and the argument. Where more
  // threads are available (availableThreads), a large package's wrappers are
  // written on several, in pieces joined in order: the same text and
  // findings. Returns the number of wrappers written.
  std::int32_t output(GenerationOutput& out) const;

  // Writes the wrapper of the subprogram named exactly `requestedName`, the
  // first of that name or, of overloaded ones, the `overload`th (from 1);
  // nothing when there is none (or, with a warning, when it cannot be
  // written). The procedure is named as in the whole package's text.
  struct Overloads {
    std::int32_t count = 0;  // the subprograms of that name
    bool written = false;
  };
  Overloads outputMethod(GenerationOutput& out, const std::u16string& requestedName,
                         std::int32_t overload = 1) const;

  // The declarations of types that Visual Basic lacks in what output()
  // writes, one finding each, naming the subprogram and the argument, as the
  // writing notes them when its output asks for them.
  std::vector<LoadIssue> typePlaceholders() const;

 private:
  // Writes the wrapper of the method at `position` as `procedure`, its name
  // from procedureNames, or leaves it out with a finding when it cannot be
  // written (no name) or does not fit Visual Basic's lines; true when written.
  bool outputIfWritable(GenerationOutput& out, std::int32_t position,
                        std::u16string_view procedure) const;
  // The Visual Basic name of each method's procedure, by position: the first
  // of a name keeps it, a later one that meets it in any letter case gets
  // "_2", "_3", ...; none for a method that cannot be written.
  std::vector<std::u16string> procedureNames(const GenerationTarget& target) const;
  // output() of the methods at positions [first, end), on this thread.
  std::int32_t outputRange(GenerationOutput& out, std::int32_t first, std::int32_t end,
                           const std::vector<std::u16string>& names) const;
  std::int32_t outputInPieces(GenerationOutput& out, std::size_t pieces,
                              const std::vector<std::u16string>& names) const;
  void notePlaceholders(std::int32_t position, std::vector<LoadIssue>& placeholders) const;

  const PelgraPackage& package_;
};

}  // namespace codewiz
