#include "common/InputFile.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <limits>
#include <system_error>

namespace codewiz {

namespace {

InputFileError cannotRead(const std::string& name, const std::string& reason) {
  return InputFileError(name + ": cannot read: " + reason);
}

std::string errnoText(int error) {
  return error == 0 ? std::string("unknown reason")
                    : std::error_code(error, std::generic_category()).message();
}

// `size` is empty when the file's size is not known.
InputFileError tooLarge(const std::string& name, const InputFileRules& rules,
                        const std::string& size) {
  return InputFileError(
      name + ": too large: " + (size.empty() || !rules.tooLargeGivesSize ? "" : size + " bytes, ") +
      "more than the " + std::to_string(rules.maxBytes) + " bytes that a " +
      std::string(rules.kind) + " may hold" + std::string(rules.tooLargeAdvice));
}

// The size that the file is known to have, else 0; refuses a directory and
// a file known to be larger than the bound.
std::uintmax_t expectedSize(const std::filesystem::path& path, const std::string& name,
                            const InputFileRules& rules) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    throw cannotRead(name, "it is a directory, not a file");
  }
  const std::uintmax_t size = knownFileSize(path);
  if (size > rules.maxBytes) {
    throw tooLarge(name, rules, std::to_string(size));
  }
  return size;
}

}  // namespace

// A first piece, then the rest at once when the size is known, else in
// growing pieces; a file whose size is not known beforehand, or that grows,
// stops at the bound. Until the first bytes are accepted it goes a piece at
// a time, also for a file whose size is known, so that one refused by them
// is refused unread.
void readInputFile(const std::filesystem::path& path, const std::string& name,
                   const InputFileRules& rules, const TextResize& resize) {
  const std::uintmax_t expected = expectedSize(path, name, rules);
  // What memory can hold at most, the padding and the byte that shows an end
  // as expected aside.
  const std::uintmax_t addressable = std::numeric_limits<std::size_t>::max() - rules.padding - 1;
  if (expected > addressable) {
    throw cannotRead(name, "it does not fit in memory");
  }
  const auto limit = static_cast<std::size_t>(std::min(rules.maxBytes, addressable));
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw cannotRead(name, errnoText(errno));
  }
  constexpr std::size_t kPiece = std::size_t{1} << 16;
  std::size_t size = 0;
  std::size_t room = static_cast<std::size_t>(expected) + 1;
  char* text = resize(room);
  bool accepted = !rules.firstBytes;
  for (;;) {
    if (size == room) {
      if (size > limit) {
        throw tooLarge(name, rules, "");
      }
      room = size + std::min(std::max(size, kPiece), limit + 1 - size);
      text = resize(room);
    }
    const std::size_t wanted = accepted ? room - size : std::min(room - size, kPiece);
    in.read(text + size, static_cast<std::streamsize>(wanted));
    size += static_cast<std::size_t>(in.gcount());
    if (!accepted) {
      accepted = rules.firstBytes(std::string_view(text, size));
    }
    if (!in) {
      break;
    }
  }
  if (in.bad()) {
    throw cannotRead(name, errnoText(errno));
  }
  if (size > limit) {
    throw tooLarge(name, rules, "");
  }
  resize(size);
}

std::string readInputFile(const std::filesystem::path& path, const std::string& name,
                          const InputFileRules& rules) {
  std::string text;
  readInputFile(path, name, rules, [&](std::size_t size) {
    text.resize(size);
    return text.data();
  });
  return text;
}

std::uintmax_t knownFileSize(const std::filesystem::path& path) {
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored)) {
    return 0;
  }
  const std::uintmax_t size = std::filesystem::file_size(path, ignored);
  return ignored ? 0 : size;
}

std::optional<std::string_view> utf16ByteOrderMark(std::string_view text) {
  if (text.starts_with("\xFF\xFE")) {
    return "FF FE";
  }
  if (text.starts_with("\xFE\xFF")) {
    return "FE FF";
  }
  return std::nullopt;
}

}  // namespace codewiz
