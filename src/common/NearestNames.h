#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace codewiz {

// The number of single-character insertions, deletions, substitutions and
// swaps of neighbours that turn one name into the other, letter case aside
// ("ORDER_DEKS" and "order_desk" are 1 apart from "ORDER_DESK").
std::size_t nameDistance(std::u16string_view a, std::u16string_view b);

// `candidates` ordered by their distance from `name`, the nearest first; names
// equally near keep their order.
std::vector<std::u16string> nearestFirst(std::u16string_view name,
                                         std::vector<std::u16string> candidates);

}  // namespace codewiz
