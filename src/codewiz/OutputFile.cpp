#include "codewiz/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>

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

// The paths of the temporary files not yet renamed, for a signal handler to
// remove: a slot is taken and given back with an atomic, and the handler reads
// the slots without a lock or an allocation. A path too long for a slot, or
// one beyond the slots (a run has one replacement open per thread at most),
// is only removed as before, by the replacement itself.
class PendingTemporaryFiles {
 public:
  static constexpr std::size_t kNone = std::size_t(-1);

  // The slot that now holds `path`, or kNone.
  std::size_t add(const std::string& path) noexcept {
    if (path.size() >= kPathBytes) {
      return kNone;
    }
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
      State expected = State::kFree;
      if (slots_[slot].state.compare_exchange_strong(expected, State::kFilling)) {
        std::memcpy(slots_[slot].path, path.c_str(), path.size() + 1);
        slots_[slot].state.store(State::kHeld, std::memory_order_release);
        return slot;
      }
    }
    return kNone;
  }

  void remove(std::size_t slot) noexcept {
    if (slot != kNone) {
      slots_[slot].state.store(State::kFree, std::memory_order_release);
    }
  }

  // Only calls that are safe in a signal handler.
  void unlinkAll() noexcept {
    for (Slot& slot : slots_) {
      if (slot.state.load(std::memory_order_acquire) == State::kHeld) {
        ::unlink(slot.path);
      }
    }
  }

 private:
  enum class State : int { kFree, kFilling, kHeld };
  static_assert(std::atomic<State>::is_always_lock_free);
  static constexpr std::size_t kSlots = 64;
  static constexpr std::size_t kPathBytes = 4096;
  struct Slot {
    std::atomic<State> state{State::kFree};
    char path[kPathBytes];
  };
  std::array<Slot, kSlots> slots_;
};

PendingTemporaryFiles pendingTemporaryFiles;

// The handler's action is the default again once it runs (SA_RESETHAND): the
// signal raised again, pending until the handler returns, then ends the
// process as it would have without the handler.
extern "C" void removeTemporaryFilesAndEnd(int signal) {
  const int savedErrno = errno;
  pendingTemporaryFiles.unlinkAll();
  ::raise(signal);
  errno = savedErrno;
}

}  // namespace

void removeTemporaryFilesWhenEnded() {
  for (const int signal : {SIGHUP, SIGINT, SIGPIPE, SIGTERM}) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) {
      continue;
    }
    struct sigaction removing {};
    removing.sa_handler = removeTemporaryFilesAndEnd;
    sigemptyset(&removing.sa_mask);
    removing.sa_flags = static_cast<int>(SA_RESETHAND);
    ::sigaction(signal, &removing, nullptr);
  }
}

namespace {

// Six letters or digits, as mkstemp would choose.
std::string randomSuffix(std::random_device& random) {
  static constexpr char kCharacters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kCharacters - 2);
  std::string suffix(6, ' ');
  for (char& character : suffix) {
    character = kCharacters[pick(random)];
  }
  return suffix;
}

}  // namespace

// A temporary file next to the target that disappears unless it is renamed.
class FileReplacement::TemporaryFile {
 public:
  // The name is taken among the pending files before the file is made, so
  // that no signal finds the file there and its name not: mkstemp, which
  // makes the name and the file in one call, leaves no moment to take it.
  explicit TemporaryFile(const fs::path& target) : target_(target) {
    const std::string name = target.filename().string().substr(0, kNameBytesInTemporaryName);
    std::random_device random;
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && fd_ < 0 && error == EEXIST; ++attempt) {
      path_ = directoryOf(target) / ("." + name + ".tmp-" + randomSuffix(random));
      pending_ = pendingTemporaryFiles.add(path_.string());
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd_ < 0) {
        error = errno;
        pendingTemporaryFiles.remove(std::exchange(pending_, PendingTemporaryFiles::kNone));
      }
    }
    if (fd_ < 0) {
      fail(target_, "cannot create a temporary file in " + directoryOf(target).string(), error);
    }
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
    pendingTemporaryFiles.remove(pending_);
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
    pendingTemporaryFiles.remove(std::exchange(pending_, PendingTemporaryFiles::kNone));
  }

 private:
  fs::path target_;
  fs::path path_;
  int fd_ = -1;
  std::size_t written_ = 0;
  bool renamed_ = false;
  std::size_t pending_ = PendingTemporaryFiles::kNone;  // in pendingTemporaryFiles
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
