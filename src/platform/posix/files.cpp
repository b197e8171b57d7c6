#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <cstdlib>
#include <memory>

#include "platform/fault.h"
#include "platform/held_files.h"
#include "platform/pumped_call.h"

namespace mimozabs {
namespace {

std::error_code LastError() { return std::error_code(errno, std::generic_category()); }
std::error_code InjectedError() { return std::make_error_code(std::errc::io_error); }
// What a stand-in hold of the fault seam refuses with.
std::error_code HeldError() { return std::make_error_code(std::errc::device_or_resource_busy); }

// A number for the replacing copy's names, unique in this process.
std::atomic<unsigned> copy_number{0};

int OpenRetrying(const std::string& path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Copies every byte from one open descriptor to another.
std::error_code CopyBytes(int from, int to) {
  constexpr std::size_t kBlock = 1 << 18;
  auto buffer = std::make_unique<char[]>(kBlock);
  for (;;) {
    const ssize_t got = ::read(from, buffer.get(), kBlock);
    if (got < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    if (got == 0) return {};
    std::size_t done = 0;
    while (done < static_cast<std::size_t>(got)) {
      const ssize_t put = ::write(to, buffer.get() + done, static_cast<std::size_t>(got) - done);
      if (put < 0) {
        if (errno == EINTR) continue;
        return LastError();
      }
      done += static_cast<std::size_t>(put);
    }
  }
}

// The next entry of a folder; null at its end or on a failure, which errno
// then tells apart (0 at the end).
const dirent* ReadEntry(DIR* dir) {
  errno = 0;
  return ::readdir(dir);
}

}  // namespace

File::~File() {
  if (handle_ != kNoHandle) ::close(static_cast<int>(handle_));
}

File::File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = kNoHandle; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (handle_ != kNoHandle) ::close(static_cast<int>(handle_));
    handle_ = other.handle_;
    other.handle_ = kNoHandle;
  }
  return *this;
}

Result<File> File::OpenRead(const std::string& path) {
  if (fault::ShouldFail("open")) return InjectedError();
  return RetryWhileHeld(path, [&]() -> Result<File> {
    if (fault::HoldRefuses(path, fault::HeldCall::kRead)) return HeldError();
    const int fd = OpenRetrying(path, O_RDONLY, 0);
    if (fd < 0) return LastError();
    return File(fd);
  });
}

Result<File> File::OpenReadUncounted(const std::string& path) {
  const int fd = OpenRetrying(path, O_RDONLY, 0);
  if (fd < 0) return LastError();
  return File(fd);
}

Result<File> File::CreateTruncate(const std::string& path) {
  if (fault::ShouldFail("open")) return InjectedError();
  // Emptied only when it holds something: truncating an empty file (a fresh
  // reserved temporary file, say) is not free on every file system; ext4,
  // for one, then writes the new content out at close.
  return RetryWhileHeld(path, [&]() -> Result<File> {
    if (fault::HoldRefuses(path, fault::HeldCall::kWrite)) return HeldError();
    const int fd = OpenRetrying(path, O_WRONLY | O_CREAT | O_NOFOLLOW, 0666);
    if (fd < 0) return LastError();
    File file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) return LastError();
    if (info.st_size != 0 && ::ftruncate(fd, 0) != 0) return LastError();
    return file;
  });
}

Result<File> File::OpenWriteExisting(const std::string& path) {
  if (fault::ShouldFail("open")) return InjectedError();
  return RetryWhileHeld(path, [&]() -> Result<File> {
    if (fault::HoldRefuses(path, fault::HeldCall::kWrite)) return HeldError();
    const int fd = OpenRetrying(path, O_WRONLY | O_NOFOLLOW, 0);
    if (fd < 0) return LastError();
    return File(fd);
  });
}

Result<File> File::OpenAppend(const std::string& path) {
  if (fault::ShouldFail("open")) return InjectedError();
  const int fd = OpenRetrying(path, O_WRONLY | O_CREAT | O_APPEND, 0666);
  if (fd < 0) return LastError();
  return File(fd);
}

Result<File> File::CreateExclusive(const std::string& path, NewFileAccess access) {
  if (fault::ShouldFail("open")) return InjectedError();
  // O_EXCL with O_CREAT fails on any existing name, a symbolic link included.
  const mode_t mode = access == NewFileAccess::kUsual ? 0666 : 0600;
  const int fd = OpenRetrying(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
  if (fd < 0) return LastError();
  return File(fd);
}

Result<std::size_t> File::Read(void* buffer, std::size_t size) {
  if (handle_ == kNoHandle) return std::make_error_code(std::errc::bad_file_descriptor);
  if (fault::ShouldFail("read")) return InjectedError();
  for (;;) {
    const ssize_t got = ::read(static_cast<int>(handle_), buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return LastError();
  }
}

Result<std::size_t> File::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) {
  if (handle_ == kNoHandle) return std::make_error_code(std::errc::bad_file_descriptor);
  for (;;) {
    const ssize_t got = ::pread(static_cast<int>(handle_), buffer, size, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return LastError();
  }
}

Result<std::uint64_t> File::Size() const {
  if (handle_ == kNoHandle) return std::make_error_code(std::errc::bad_file_descriptor);
  struct stat info {};
  if (::fstat(static_cast<int>(handle_), &info) != 0) return LastError();
  return static_cast<std::uint64_t>(info.st_size);
}

std::error_code File::WriteAll(std::string_view bytes) {
  if (handle_ == kNoHandle) return std::make_error_code(std::errc::bad_file_descriptor);
  if (fault::ShouldFail("write")) return InjectedError();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(static_cast<int>(handle_), bytes.data() + done, bytes.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    done += static_cast<std::size_t>(put);
  }
  return {};
}

std::error_code File::Seek(std::uint64_t offset) {
  if (handle_ == kNoHandle) return std::make_error_code(std::errc::bad_file_descriptor);
  if (fault::ShouldFail("seek")) return InjectedError();
  if (::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), SEEK_SET) < 0) return LastError();
  return {};
}

std::error_code File::SetSize(std::uint64_t size) {
  if (handle_ == kNoHandle) return std::make_error_code(std::errc::bad_file_descriptor);
  if (fault::ShouldFail("set size")) return InjectedError();
  int result;
  do {
    result = ::ftruncate(static_cast<int>(handle_), static_cast<off_t>(size));
  } while (result != 0 && errno == EINTR);
  return result != 0 ? LastError() : std::error_code{};
}

std::error_code File::WriteOnce(std::string_view bytes) {
  if (handle_ == kNoHandle) return std::make_error_code(std::errc::bad_file_descriptor);
  if (fault::ShouldFail("write")) return InjectedError();
  ssize_t put;
  do {
    put = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
  } while (put < 0 && errno == EINTR);
  if (put < 0) return LastError();
  if (static_cast<std::size_t>(put) != bytes.size()) {
    return std::make_error_code(std::errc::no_space_on_device);
  }
  return {};
}

std::error_code File::Flush() {
  if (handle_ == kNoHandle) return std::make_error_code(std::errc::bad_file_descriptor);
  if (fault::ShouldFail("flush")) return InjectedError();
  return {};
}

std::error_code File::Sync() { return Sync({}); }

std::error_code File::Sync(const std::function<void()>& pump) {
  if (handle_ == kNoHandle) return std::make_error_code(std::errc::bad_file_descriptor);
  if (fault::ShouldFail("sync")) return InjectedError();
  const int fd = static_cast<int>(handle_);
  return CallWhilePumping([fd]() -> std::error_code { return ::fsync(fd) != 0 ? LastError() : std::error_code{}; },
                          pump);
}

std::error_code File::Close() {
  if (handle_ == kNoHandle) return {};
  const int fd = static_cast<int>(handle_);
  handle_ = kNoHandle;
  if (fault::ShouldFail("close")) {
    ::close(fd);
    return InjectedError();
  }
  // The descriptor is gone after close() even when it reports an error, so
  // it is never retried.
  if (::close(fd) != 0 && errno != EINTR) return LastError();
  return {};
}

std::error_code RenameReplace(const std::string& from, const std::string& to, const std::function<void()>& pump) {
  if (fault::ShouldFail("rename")) return InjectedError();
  return RetryWhileHeld(to, [&]() -> std::error_code {
    if (fault::HoldRefuses(to, fault::HeldCall::kReplace) || fault::HoldRefuses(from, fault::HeldCall::kReplace)) return HeldError();
    return CallWhilePumping(
        [&]() -> std::error_code { return ::rename(from.c_str(), to.c_str()) != 0 ? LastError() : std::error_code{}; },
        pump);
  });
}

std::error_code SyncFolderOf(const std::string& path, const std::function<void()>& pump) {
  if (fault::ShouldFail("sync folder")) return InjectedError();
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = OpenRetrying(folder, O_RDONLY | O_DIRECTORY, 0);
  if (fd < 0) {
    // A folder that may be written but not read cannot be opened to sync.
    return errno == EACCES ? std::error_code{} : LastError();
  }
  std::error_code error = CallWhilePumping(
      [fd]() -> std::error_code { return ::fsync(fd) != 0 ? LastError() : std::error_code{}; }, pump);
  ::close(fd);
  // Some file systems cannot sync a folder at all; that is no failure.
  if (error == std::errc::invalid_argument || error == std::errc::not_supported) error.clear();
  return error;
}

std::error_code CopyFile(const std::string& from, const std::string& to, CopyMode mode) {
  if (fault::ShouldFail("copy")) return InjectedError();
  // The open's retries and the rename's draw on one budget of waits.
  HeldFileBudget budget;
  const Result<int> opened = RetryWhileHeld(from, [&]() -> Result<int> {
    if (fault::HoldRefuses(from, fault::HeldCall::kRead)) return HeldError();
    const int fd = OpenRetrying(from, O_RDONLY, 0);
    if (fd < 0) return LastError();
    return fd;
  });
  if (!opened) return opened.error();
  const int in = *opened;
  struct stat info {};
  if (::fstat(in, &info) != 0) {
    const auto error = LastError();
    ::close(in);
    return error;
  }
  const mode_t bits = info.st_mode & 07777;

  // Replacing goes through a new file beside the destination that is renamed
  // over it, so that a failure leaves the old destination as it was.
  std::string target = to;
  int out = -1;
  if (mode == CopyMode::kReplace) {
    for (unsigned attempt = 0; attempt < 1000 && out < 0; ++attempt) {
      target = to + ".copy-" + std::to_string(::getpid()) + "-" + std::to_string(copy_number++);
      out = OpenRetrying(target, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
      if (out < 0 && errno != EEXIST) break;
    }
  } else {
    out = OpenRetrying(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  }
  if (out < 0) {
    const auto error = LastError();
    ::close(in);
    return error;
  }
  std::error_code error = CopyBytes(in, out);
  ::close(in);
  if (!error && ::fchmod(out, bits) != 0) error = LastError();
  // The copy reaches the disk before it replaces the old file, so that a
  // power cut never leaves an empty file under the name.
  if (!error && mode == CopyMode::kReplace && ::fsync(out) != 0) error = LastError();
  if (::close(out) != 0 && !error) error = LastError();
  if (!error && mode == CopyMode::kReplace) {
    error = RetryWhileHeld(to, [&]() -> std::error_code {
      if (fault::HoldRefuses(to, fault::HeldCall::kReplace)) return HeldError();
      return ::rename(target.c_str(), to.c_str()) != 0 ? LastError() : std::error_code{};
    });
  }
  if (error) ::unlink(target.c_str());
  return error;
}

std::error_code RemoveFile(const std::string& path) {
  if (fault::ShouldFail("remove")) return InjectedError();
  return RetryWhileHeld(path, [&]() -> std::error_code {
    if (fault::HoldRefuses(path, fault::HeldCall::kReplace)) return HeldError();
    return ::unlink(path.c_str()) != 0 ? LastError() : std::error_code{};
  });
}

bool IsHeldRefusal(std::error_code error, const std::string& /*path*/) {
  return error == std::errc::device_or_resource_busy || error == std::errc::text_file_busy ||
         error == std::errc::resource_unavailable_try_again;
}

bool IsMarkedReadOnly(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

bool FolderExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Result<std::uint64_t> FileSize(const std::string& path) {
  if (fault::ShouldFail("size")) return InjectedError();
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return LastError();
  if (S_ISDIR(info.st_mode)) return std::make_error_code(std::errc::is_a_directory);
  return static_cast<std::uint64_t>(info.st_size);
}

std::error_code CreateFolder(const std::string& path) {
  if (fault::ShouldFail("create folder")) return InjectedError();
  if (::mkdir(path.c_str(), 0777) != 0) return LastError();
  return {};
}

std::error_code CreateFolders(const std::string& path) {
  if (fault::ShouldFail("create folder")) return InjectedError();
  if (path.empty()) return std::make_error_code(std::errc::no_such_file_or_directory);
  // Each prefix that ends before a "/" (and the whole path), parents first.
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    if (slash > 0) {
      const std::string prefix = path.substr(0, slash);
      if (::mkdir(prefix.c_str(), 0777) != 0) {
        const int err = errno;
        if (err != EEXIST || !FolderExists(prefix)) {
          return std::error_code(err == EEXIST ? ENOTDIR : err, std::generic_category());
        }
      }
    }
    pos = slash + 1;
  }
  return {};
}

Result<std::vector<std::string>> ListFiles(const std::string& folder, std::string_view pattern) {
  if (fault::ShouldFail("list")) return InjectedError();
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return LastError();
  std::vector<std::string> names;
  const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  // errno tells the end of the folder from a failing read only when cleared
  // before each read: a failed stat of an entry (a dangling link) sets it.
  while (const dirent* entry = ReadEntry(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || !MatchesFilePattern(name, pattern)) continue;
    bool regular = entry->d_type == DT_REG;
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      struct stat info {};
      regular = ::stat((base + std::string(name)).c_str(), &info) == 0 && S_ISREG(info.st_mode);
    }
    if (regular) names.emplace_back(name);
  }
  const int err = errno;
  ::closedir(dir);
  if (err != 0) return std::error_code(err, std::generic_category());
  std::sort(names.begin(), names.end());
  return names;
}

Result<std::vector<FileAge>> ListOwnFilesWithAge(const std::string& folder, std::string_view pattern) {
  if (fault::ShouldFail("list")) return InjectedError();
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return LastError();
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::vector<FileAge> files;
  const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  while (const dirent* entry = ReadEntry(dir)) {
    const std::string_view name = entry->d_name;
    if (!MatchesFilePattern(name, pattern)) continue;
    struct stat info {};
    if (::lstat((base + std::string(name)).c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != ::geteuid()) {
      continue;
    }
    using std::chrono::milliseconds;
    const auto age = std::chrono::seconds(now.tv_sec - info.st_mtim.tv_sec) +
                     std::chrono::nanoseconds(now.tv_nsec - info.st_mtim.tv_nsec);
    files.push_back({std::string(name), std::chrono::duration_cast<milliseconds>(age)});
  }
  const int err = errno;
  ::closedir(dir);
  if (err != 0) return std::error_code(err, std::generic_category());
  std::sort(files.begin(), files.end(), [](const FileAge& a, const FileAge& b) { return a.name < b.name; });
  return files;
}

std::error_code CopyPermissions(const std::string& from, const std::string& to) {
  if (fault::ShouldFail("permissions")) return InjectedError();
  struct stat info {};
  if (::stat(from.c_str(), &info) != 0) return LastError();
  // Through a descriptor of `to` itself: chmod by name would follow a link
  // swapped in under a temporary name and change the mode of its target. Not
  // blocking, so that a FIFO planted there cannot hold the pass.
  const int fd = OpenRetrying(to, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0);
  if (fd < 0) return LastError();
  std::error_code error;
  if (::fchmod(fd, info.st_mode & 07777) != 0) error = LastError();
  ::close(fd);
  return error;
}

}  // namespace mimozabs
