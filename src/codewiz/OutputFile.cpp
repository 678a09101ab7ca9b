#include "codewiz/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace codewiz {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const fs::path& file, const std::string& what, int error) {
  throw OutputFileError("cannot write " + file.string() + ": " + what + ": " +
                        std::strerror(error));
}

fs::path directoryOf(const fs::path& file) {
  fs::path directory = file.parent_path();
  return directory.empty() ? fs::path(".") : directory;
}

mode_t permissionsFor(const fs::path& file) {
  struct stat existing {};
  if (::stat(file.c_str(), &existing) == 0) {
    return existing.st_mode & 07777;
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The most bytes of the target's name that the temporary file's name repeats:
// with the dot and the suffix added, a target name of the longest length
// that the file system allows would not be a valid name.
constexpr std::size_t kNameBytesInTemporaryName = 64;

}  // namespace

// A temporary file next to the target that disappears unless it is renamed.
class FileReplacement::TemporaryFile {
 public:
  explicit TemporaryFile(const fs::path& target) : target_(target) {
    const std::string name = target.filename().string().substr(0, kNameBytesInTemporaryName);
    std::string pattern = (directoryOf(target) / ("." + name + ".tmp-XXXXXX")).string();
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0) {
      fail(target_, "cannot create a temporary file in " + directoryOf(target).string(), errno);
    }
    path_ = pattern;
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  ~TemporaryFile() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    if (!renamed_) {
      ::unlink(path_.c_str());
    }
  }

  void write(std::string_view contents) {
    const std::size_t begin = written_;
    while (!contents.empty()) {
      const ssize_t written =
          ::write(fd_, contents.data(), std::min(contents.size(), kMostBytesAWrite));
      if (written < 0 && errno == EINTR) {
        continue;
      }
      if (written < 0) {
        fail(target_, "cannot write " + path_.string(), errno);
      }
      contents.remove_prefix(static_cast<std::size_t>(written));
      written_ += static_cast<std::size_t>(written);
    }
    startWriteback(begin);
  }

  void setPermissions(mode_t mode) {
    if (::fchmod(fd_, mode) != 0) {
      fail(target_, "cannot set the permissions of " + path_.string(), errno);
    }
  }

  // The disk starts on what was written while the rest is made, so that the
  // sync at the end waits only for the last of it. Only a hint: the sync
  // still makes all of it durable.
  void startWriteback([[maybe_unused]] std::size_t from) {
#if defined(__linux__)
    ::sync_file_range(fd_, static_cast<off_t>(from), static_cast<off_t>(written_ - from),
                      SYNC_FILE_RANGE_WRITE);
#endif
  }

  void syncAndClose() {
    if (::fsync(fd_) != 0) {
      fail(target_, "cannot sync " + path_.string(), errno);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
      fail(target_, "cannot close " + path_.string(), errno);
    }
  }

  void renameOverTarget() {
    if (::rename(path_.c_str(), target_.c_str()) != 0) {
      fail(target_, "cannot rename " + path_.string() + " over it", errno);
    }
    renamed_ = true;
  }

 private:
  fs::path target_;
  fs::path path_;
  int fd_ = -1;
  std::size_t written_ = 0;
  bool renamed_ = false;
};

namespace {

// Makes the rename itself durable. The file is already complete, so a failure
// here is not worth reporting.
void syncDirectory(const fs::path& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

FileReplacement::FileReplacement(const fs::path& file) : file_(file) {
  std::error_code ignored;
  if (file.filename().empty() || fs::is_directory(file, ignored)) {
    throw OutputFileError("cannot write " + file.string() + ": it is a directory");
  }
  permissions_ = permissionsFor(file);
  temporary_ = std::make_unique<TemporaryFile>(file);
}

FileReplacement::~FileReplacement() = default;

void FileReplacement::write(std::string_view piece) {
  temporary_->write(piece);
}

void FileReplacement::commit() {
  temporary_->setPermissions(static_cast<mode_t>(permissions_));
  temporary_->syncAndClose();
  temporary_->renameOverTarget();
  syncDirectory(directoryOf(file_));
}

void replaceFileAtomically(const fs::path& file, const FileContents& contents) {
  FileReplacement replacement(file);
  contents([&replacement](std::string_view piece) { replacement.write(piece); });
  replacement.commit();
}

}  // namespace codewiz
