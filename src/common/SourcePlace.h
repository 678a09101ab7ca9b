#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace codewiz {

// Where something is written in an input: lines and columns from 1, columns
// counting characters (LineIndex).
struct SourcePlace {
  std::uint32_t file = 0;  // index into the names of the inputs that its reader keeps
  std::uint32_t line = 1;
  std::uint32_t column = 1;
};

// A line or column for a SourcePlace: the largest it holds beyond that.
inline std::uint32_t saturated(std::size_t number) {
  return static_cast<std::uint32_t>(
      std::min<std::size_t>(number, std::numeric_limits<std::uint32_t>::max()));
}

inline SourcePlace sourcePlace(std::size_t file, std::size_t line, std::size_t column) {
  return SourcePlace{saturated(file), saturated(line), saturated(column)};
}

}  // namespace codewiz
