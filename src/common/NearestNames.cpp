/*
 * Ranks names by edit distance: nearestFirst measures each candidate with nameDistance, which
 * upper-cases both names and fills a table row by row, then sorts by the result.
 */
#include "common/NearestNames.h"

#include <algorithm>
#include <utility>

#include "common/Text.h"

namespace codewiz {

// The optimal string alignment distance, over three rows of the table.
std::size_t nameDistance(std::u16string_view a, std::u16string_view b) {
  const std::u16string left = upperCase(a);
  const std::u16string right = upperCase(b);
  const std::size_t width = right.size() + 1;
  std::vector<std::size_t> beforeLast(width), last(width), current(width);
  // Row 0: reaching j characters from none takes j insertions, so an empty `a` yields the length
  // of `b`.
  for (std::size_t j = 0; j < width; ++j)
    last[j] = j;
  for (std::size_t i = 1; i <= left.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j < width; ++j) {
      const std::size_t substitution = left[i - 1] == right[j - 1] ? 0 : 1;
      current[j] = std::min({last[j] + 1, current[j - 1] + 1, last[j - 1] + substitution});
      // For "AB" and "BA" this takes beforeLast[0] + 1 = 1, where substitutions alone give 2.
      if (i > 1 && j > 1 && left[i - 1] == right[j - 2] && left[i - 2] == right[j - 1])
        current[j] = std::min(current[j], beforeLast[j - 2] + 1);
    }
    // After both swaps last holds row i, beforeLast row i - 1, and current the oldest row, free to
    // overwrite.
    std::swap(beforeLast, last);
    std::swap(last, current);
  }
  return last[right.size()];
}

std::vector<std::u16string> nearestFirst(std::u16string_view name,
                                         std::vector<std::u16string> candidates) {
  std::vector<std::pair<std::size_t, std::u16string>> ranked;
  ranked.reserve(candidates.size());
  for (std::u16string& candidate : candidates) {
    const std::size_t distance = nameDistance(name, candidate);
    ranked.emplace_back(distance, std::move(candidate));
  }
  // Comparing whole pairs would order equal distances by their text, losing the caller's order.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::u16string> ordered;
  ordered.reserve(ranked.size());
  for (auto& [distance, candidate] : ranked)
    ordered.push_back(std::move(candidate));
  return ordered;
}

}  // namespace codewiz
