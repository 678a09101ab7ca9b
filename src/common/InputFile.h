#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace codewiz {

// An input file that cannot be read: "NAME: cannot read: why" or
// "NAME: too large: ...".
class InputFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How one kind of input file is read, and what its messages call it.
struct InputFileRules {
  // As in "more than the N bytes that a source file may hold".
  std::string_view kind = {};
  // What the message of a file too large says to do, after that.
  std::string_view tooLargeAdvice = {};
  // Whether that message gives the size of a file whose size was known.
  bool tooLargeGivesSize = false;
  // A bound, also for a file without end (a device, a pipe): a file whose
  // size is known to pass it is refused unread.
  std::uintmax_t maxBytes = 0;
  // What the text's memory holds beyond its bytes.
  std::size_t padding = 0;
  // Given the bytes read so far, a piece at a time from the first piece on,
  // until it returns true: false while it needs more to tell; it throws to
  // refuse the file, which is then read no further.
  std::function<bool(std::string_view read)> firstBytes = {};
};

// Sets the size of the text being read, keeping the bytes below it, and
// returns where the text begins.
using TextResize = std::function<char*(std::size_t size)>;

// Reads the whole file through `resize`, ending at the size read; throws
// InputFileError. `name` is the file as messages give it.
void readInputFile(const std::filesystem::path& path, const std::string& name,
                   const InputFileRules& rules, const TextResize& resize);
std::string readInputFile(const std::filesystem::path& path, const std::string& name,
                          const InputFileRules& rules);

// The size of a regular file; 0 where it is not known beforehand, as for a
// pipe.
std::uintmax_t knownFileSize(const std::filesystem::path& path);

// The bytes of the UTF-16 byte order mark that the text begins with, "FF FE"
// or "FE FF", for a message that refuses it.
std::optional<std::string_view> utf16ByteOrderMark(std::string_view text);

}  // namespace codewiz
