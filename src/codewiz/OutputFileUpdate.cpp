#include <algorithm>
#include <fstream>
#include <string>
#include <system_error>

#include "codewiz/OutputFile.h"

namespace codewiz {

namespace fs = std::filesystem;

namespace {

// Reads no more than the size of `contents`, a piece at a time: a longer file
// differs anyway, and a large one is not held in memory beside the contents.
bool holdsExactly(const fs::path& file, std::string_view contents) {
  std::error_code error;
  if (!fs::is_regular_file(file, error) || fs::file_size(file, error) != contents.size() || error)
    return false;
  std::ifstream in(file, std::ios::binary);
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::string existing(std::min(kPiece, contents.size()), '\0');
  while (!contents.empty()) {
    const std::size_t length = std::min(existing.size(), contents.size());
    in.read(existing.data(), static_cast<std::streamsize>(length));
    if (in.gcount() != static_cast<std::streamsize>(length) ||
        contents.substr(0, length) != std::string_view(existing).substr(0, length))
      return false;
    contents.remove_prefix(length);
  }
  return true;
}

}  // namespace

std::optional<fs::path> inputThatIs(const fs::path& output, const std::vector<fs::path>& inputs) {
  std::error_code error;
  if (!fs::exists(output, error))
    return std::nullopt;
  for (const fs::path& input : inputs) {
    if (fs::equivalent(output, input, error))
      return input;
  }
  return std::nullopt;
}

FileUpdate updateFile(const fs::path& file, std::string_view contents) {
  if (holdsExactly(file, contents))
    return FileUpdate::kUnchanged;
  replaceFileAtomically(file, contents);
  return FileUpdate::kWritten;
}

}  // namespace codewiz
