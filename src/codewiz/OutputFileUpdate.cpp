#include <fstream>
#include <string>
#include <system_error>

#include "codewiz/OutputFile.h"

namespace codewiz {

namespace fs = std::filesystem;

namespace {

// Reads no more than the size of `contents`: a longer file differs anyway.
bool holdsExactly(const fs::path& file, std::string_view contents) {
  std::error_code error;
  if (!fs::is_regular_file(file, error) || fs::file_size(file, error) != contents.size() || error)
    return false;
  std::ifstream in(file, std::ios::binary);
  std::string existing(contents.size(), '\0');
  in.read(existing.data(), static_cast<std::streamsize>(existing.size()));
  return in.gcount() == static_cast<std::streamsize>(contents.size()) && existing == contents;
}

}  // namespace

FileUpdate updateFile(const fs::path& file, std::string_view contents) {
  if (holdsExactly(file, contents))
    return FileUpdate::kUnchanged;
  replaceFileAtomically(file, contents);
  return FileUpdate::kWritten;
}

}  // namespace codewiz
