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
#include <mutex>
#include <string>
#include <vector>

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

// The signals that removeTemporaryFilesWhenEnded() handles: every one whose
// default action ends the process and that comes from outside it, rather
// than from a fault of its own code.
constexpr std::array kEndingSignals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGPIPE, SIGALRM, SIGTERM,
                                       SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};

// The paths of the temporary files not yet renamed, for the signal handler to
// remove. A change to them (a file made and its path added, a path removed)
// runs with the ending signals blocked on its thread, and counted: the
// handler, then on another thread, waits until no change is under way, and a
// change that begins once the handler has begun waits for the end of the
// process instead. The handler so reads the paths while nothing changes
// them, and no file is made after it has read them, however many threads
// write files at once.
class PendingTemporaryFiles {
 public:
  // Runs `change`, which may call reserve() and add(); does not return once
  // the handler has begun.
  template <typename Change>
  void change(Change&& change) {
    const BlockedEndingSignals blocked;
    changing_.fetch_add(1);
    if (ending_.load()) {
      changing_.fetch_sub(1);
      for (;;) {
        ::pause();  // the process ends meanwhile
      }
    }
    struct Done {
      std::atomic<int>& changing;
      ~Done() { changing.fetch_sub(1); }
    } done{changing_};
    const std::lock_guard lock(mutex_);
    change();
  }

  // Room for one more, so that adding it cannot fail once its file is made.
  void reserve() {
    if (paths_.size() == paths_.capacity()) {
      paths_.reserve(2 * paths_.size() + 1);
    }
  }
  // `path` stays where it is until it is removed.
  void add(const char* path) { paths_.push_back(path); }
  // A change of its own, as change() runs it.
  void remove(const char* path) {
    change([&] {
      const auto found = std::find(paths_.begin(), paths_.end(), path);
      if (found != paths_.end()) {
        paths_.erase(found);
      }
    });
  }

  // For the handler: only calls that are safe in a signal handler.
  void unlinkAllOnceUnchanged() noexcept {
    ending_.store(true);
    while (changing_.load() != 0) {
    }
    for (const char* path : paths_) {
      ::unlink(path);
    }
  }

 private:
  class BlockedEndingSignals {
   public:
    BlockedEndingSignals() {
      sigset_t ending;
      sigemptyset(&ending);
      for (const int signal : kEndingSignals) {
        sigaddset(&ending, signal);
      }
      ::pthread_sigmask(SIG_BLOCK, &ending, &before_);
    }
    ~BlockedEndingSignals() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    BlockedEndingSignals(const BlockedEndingSignals&) = delete;
    BlockedEndingSignals& operator=(const BlockedEndingSignals&) = delete;

   private:
    sigset_t before_;
  };

  std::atomic<int> changing_{0};
  std::atomic<bool> ending_{false};
  std::mutex mutex_;  // between changes on several threads
  std::vector<const char*> paths_;
};

// Never destroyed: a signal may come while the process's static objects are.
PendingTemporaryFiles& pendingTemporaryFiles = *new PendingTemporaryFiles();

// The handler's action is the default again once it runs (SA_RESETHAND): the
// signal raised again, pending until the handler returns, then ends the
// process as it would have without the handler.
extern "C" void removeTemporaryFilesAndEnd(int signal) {
  const int savedErrno = errno;
  pendingTemporaryFiles.unlinkAllOnceUnchanged();
  ::raise(signal);
  errno = savedErrno;
}

}  // namespace

void removeTemporaryFilesWhenEnded() {
  for (const int signal : kEndingSignals) {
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

// A temporary file next to the target that disappears unless it is renamed.
// A target that exists and is no regular file (a device such as /dev/null, a
// FIFO) is not replaced but written in place, as the shell's ">" writes it:
// replacing it would take its node away from its readers.
class FileReplacement::TemporaryFile {
 public:
  explicit TemporaryFile(const fs::path& target) : target_(target) {
    struct stat status {};
    if (::stat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
      openInPlace();
      return;
    }
    const std::string name = target.filename().string().substr(0, kNameBytesInTemporaryName);
    path_ = (directoryOf(target) / ("." + name + ".tmp-XXXXXX")).string();
    int error = 0;
    pendingTemporaryFiles.change([&] {
      pendingTemporaryFiles.reserve();
      fd_ = ::mkstemp(path_.data());
      error = errno;
      if (fd_ >= 0) {
        pendingTemporaryFiles.add(path_.c_str());
      }
    });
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
    if (!renamed_ && !inPlace_) {
      ::unlink(path_.c_str());
      pendingTemporaryFiles.remove(path_.c_str());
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
        fail(target_, "cannot write " + path_, errno);
      }
      contents.remove_prefix(static_cast<std::size_t>(written));
      written_ += static_cast<std::size_t>(written);
    }
    startWriteback(begin);
  }

  void setPermissions(mode_t mode) {
    if (inPlace_)
      return;
    if (::fchmod(fd_, mode) != 0) {
      fail(target_, "cannot set the permissions of " + path_, errno);
    }
  }

  // The disk starts on what was written while the rest is made, so that the
  // sync at the end waits only for the last of it. Only a hint: the sync
  // still makes all of it durable.
  void startWriteback([[maybe_unused]] std::size_t from) {
#if defined(__linux__)
    if (!inPlace_)
      ::sync_file_range(fd_, static_cast<off_t>(from), static_cast<off_t>(written_ - from),
                        SYNC_FILE_RANGE_WRITE);
#endif
  }

  void syncAndClose() {
    // A device or a FIFO has nothing to sync.
    if (!inPlace_ && ::fsync(fd_) != 0) {
      fail(target_, "cannot sync " + path_, errno);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
      fail(target_, "cannot close " + path_, errno);
    }
  }

  void renameOverTarget() {
    if (inPlace_)
      return;
    if (::rename(path_.c_str(), target_.c_str()) != 0) {
      fail(target_, "cannot rename " + path_ + " over it", errno);
    }
    renamed_ = true;
    pendingTemporaryFiles.remove(path_.c_str());
  }

 private:
  void openInPlace() {
    inPlace_ = true;
    path_ = target_.string();
    do {
      fd_ = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
      fail(target_, "cannot open it for writing", errno);
    }
  }

  fs::path target_;
  std::string path_;  // where pendingTemporaryFiles points while it holds it
  int fd_ = -1;
  std::size_t written_ = 0;
  bool renamed_ = false;
  bool inPlace_ = false;  // the target itself, written as ">" writes it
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
