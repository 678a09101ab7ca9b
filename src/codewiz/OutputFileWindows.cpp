// FileReplacement for Windows: the same steps as on POSIX systems, with
// MoveFileExW doing what rename does there.
#include <windows.h>

#include <algorithm>
#include <random>
#include <string>
#include <system_error>

#include "codewiz/OutputFile.h"

namespace codewiz {
namespace {

namespace fs = std::filesystem;

// The path goes through UTF-8 rather than the system's narrow encoding, so that a name with
// characters outside that code page can still appear in a message.
std::string displayName(const fs::path& path) {
  const std::u8string utf8 = path.u8string();
  return {utf8.begin(), utf8.end()};
}

[[noreturn]] void fail(const fs::path& file, const std::string& what, DWORD error) {
  throw OutputFileError("cannot write " + displayName(file) + ": " + what + ": " +
                        std::system_category().message(static_cast<int>(error)));
}

// A bare name such as "out.cls" has an empty parent path; "." takes its place.
fs::path directoryOf(const fs::path& file) {
  fs::path directory = file.parent_path();
  return directory.empty() ? fs::path(".") : directory;
}

// The most characters of the target's name that the temporary file's name
// repeats, so that a target name of the longest length allowed still gives a
// valid temporary name.
constexpr std::size_t kNameCharactersInTemporaryName = 64;

}  // namespace

// A new file next to the target that disappears unless it is moved over it.
class FileReplacement::TemporaryFile {
 public:
  explicit TemporaryFile(const fs::path& target) : target_(target) {
    const std::wstring name = target.filename().wstring().substr(0, kNameCharactersInTemporaryName);
    std::random_device random;
    for (int attempt = 0; attempt < 100 && handle_ == INVALID_HANDLE_VALUE; ++attempt) {
      path_ = directoryOf(target) / (L"." + name + L".tmp-" + std::to_wstring(random()));
      handle_ = ::CreateFileW(path_.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle_ == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) {
        break;
      }
    }
    if (handle_ == INVALID_HANDLE_VALUE) {
      fail(target_, "cannot create a temporary file in " + displayName(directoryOf(target)),
           ::GetLastError());
    }
    // Where the file system cannot mark it, only this object deletes the
    // file: a process ended from outside then leaves it behind.
    markedForDeletion_ = markForDeletion(true);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Runs also when a later step throws. The handle is closed before the deletion because the file
  // was opened without sharing, and DeleteFileW would fail while it is open.
  ~TemporaryFile() {
    if (handle_ != INVALID_HANDLE_VALUE) {
      ::CloseHandle(handle_);
    }
    if (!moved_) {
      ::DeleteFileW(path_.c_str());
    }
  }

  void write(std::string_view contents) {
    while (!contents.empty()) {
      // WriteFile takes a 32-bit count, so a long text goes out in pieces of at most 1 GiB: 2.5
      // GiB needs at least three calls.
      const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(contents.size(), 1u << 30));
      DWORD written = 0;
      if (!::WriteFile(handle_, contents.data(), piece, &written, nullptr)) {
        fail(target_, "cannot write " + displayName(path_), ::GetLastError());
      }
      contents.remove_prefix(written);
    }
  }

  void flushAndClose() {
    if (!::FlushFileBuffers(handle_)) {
      fail(target_, "cannot flush " + displayName(path_), ::GetLastError());
    }
    if (markedForDeletion_ && !markForDeletion(false)) {
      fail(target_, "cannot keep " + displayName(path_), ::GetLastError());
    }
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(handle)) {
      fail(target_, "cannot close " + displayName(path_), ::GetLastError());
    }
  }

  void moveOverTarget() {
    if (!::MoveFileExW(path_.c_str(), target_.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      fail(target_, "cannot move " + displayName(path_) + " over it", ::GetLastError());
    }
    // Set only after the move succeeded; until then the destructor still deletes the temporary
    // file.
    moved_ = true;
  }

 private:
  // Marked, the file goes when its handle is closed, however the process
  // ends (a run stopped with Ctrl+C, or from the task manager), up to the
  // moment it is unmarked to be moved over the target.
  bool markForDeletion(bool deletes) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = deletes ? TRUE : FALSE;
    return ::SetFileInformationByHandle(handle_, FileDispositionInfo, &disposition,
                                        sizeof disposition) != 0;
  }

  fs::path target_;
  fs::path path_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  bool markedForDeletion_ = false;
  bool moved_ = false;
};

// The temporary files are marked for deletion when made, which the system
// carries out however the process ends: there is nothing to set up.
void removeTemporaryFilesWhenEnded() {}

// Windows keeps no permission bits to carry over.
FileReplacement::FileReplacement(const fs::path& file) : file_(file), permissions_(0) {
  std::error_code ignored;
  if (file.filename().empty() || fs::is_directory(file, ignored)) {
    throw OutputFileError("cannot write " + displayName(file) + ": it is a directory");
  }
  temporary_ = std::make_unique<TemporaryFile>(file);
}

FileReplacement::~FileReplacement() = default;

void FileReplacement::write(std::string_view piece) {
  temporary_->write(piece);
}

void FileReplacement::commit() {
  temporary_->flushAndClose();
  temporary_->moveOverTarget();
}

void replaceFileAtomically(const fs::path& file, const FileContents& contents) {
  FileReplacement replacement(file);
  contents([&replacement](std::string_view piece) { replacement.write(piece); });
  replacement.commit();
}

}  // namespace codewiz
