#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace codewiz {

// The most bytes handed to one write call, into a file or standard output:
// larger calls are slower and less even (bench/README.md, "Why the code is
// as it is"), and a large package's pieces of text are some megabytes each.
inline constexpr std::size_t kMostBytesAWrite = std::size_t{1} << 20;

class OutputFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Contents that a writer hands over a piece at a time, in order, by calling
// `write`: a large text need not be held whole in the file's form.
using FileContents = std::function<void(const std::function<void(std::string_view)>& write)>;

// A replacement of `file` that is written a piece at a time: the text goes to
// a temporary file in the same directory and, once committed, is synced and
// renamed over `file`, so that a reader sees either the old file or the
// complete new one. An existing file keeps its permissions; a new one gets the
// usual ones (0666 less the umask). Until it is committed `file` is left as it
// was, and no temporary file stays behind; an OutputFileError says what went
// wrong.
class FileReplacement {
 public:
  explicit FileReplacement(const std::filesystem::path& file);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  void write(std::string_view piece);
  void commit();

 private:
  class TemporaryFile;
  std::filesystem::path file_;
  unsigned permissions_;
  std::unique_ptr<TemporaryFile> temporary_;
};

// Replaces `file` with `contents` so that a reader sees either the old file or
// the complete new one: the text goes to a temporary file in the same
// directory, is synced, and is renamed over `file`. An existing file keeps its
// permissions; a new one gets the usual ones (0666 less the umask). On any
// failure `file` is left as it was, no temporary file stays behind, and an
// OutputFileError says what went wrong.
void replaceFileAtomically(const std::filesystem::path& file, const FileContents& contents);

inline void replaceFileAtomically(const std::filesystem::path& file, std::string_view contents) {
  replaceFileAtomically(file, [contents](const auto& write) { write(contents); });
}

// From now on, a process ended from outside leaves no temporary file of a
// replacement not yet committed beside its outputs. On POSIX systems, a
// signal that ends it (an interrupt or quit from the terminal, a hangup, a
// request to terminate, a write to a closed pipe, a timer, a user's signal, a
// limit of processor time or file size) first removes them, then ends it as
// it would have; a signal that the process was started ignoring stays
// ignored. For the command's main: the core, inside other programs, leaves
// their signals as they are. On Windows the system removes them itself.
void removeTemporaryFilesWhenEnded();

// The one of `inputs` that is the same file as `output`, by device and inode
// (std::filesystem::equivalent), through any hard or symbolic link; nothing
// when none is, or when `output` does not exist yet.
std::optional<std::filesystem::path> inputThatIs(const std::filesystem::path& output,
                                                 const std::vector<std::filesystem::path>& inputs);

enum class FileUpdate { kWritten, kUnchanged };

// replaceFileAtomically, unless `file` holds `contents` already: then it is
// left alone, its time stamp too, so that build tools see no change.
FileUpdate updateFile(const std::filesystem::path& file, std::string_view contents);

}  // namespace codewiz
