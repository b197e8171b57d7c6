#include "platform/files.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/fault.h"
#include "platform/held_files.h"
#include "platform/paths.h"
#include "platform/pumped_call.h"
#include "platform/win32/windows_api.h"

namespace mimozabs {
namespace {

using win32::HandleHolder;
using win32::LastError;
using win32::Widen;

std::error_code InjectedError() { return std::make_error_code(std::errc::io_error); }
// What a stand-in hold of the fault seam refuses with: what a real one gives.
std::error_code HeldError() { return win32::ErrorFrom(ERROR_SHARING_VIOLATION); }
std::error_code LinkRefused() { return std::make_error_code(std::errc::too_many_symbolic_link_levels); }

// Every handle lets others read, write, rename and delete the file, as a
// descriptor does on Linux.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
std::intptr_t FromHandle(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

HANDLE Open(const std::string& path, DWORD access, DWORD disposition, DWORD flags = 0) {
  const std::wstring wide = Widen(path);
  if (wide.empty()) {
    ::SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return ::CreateFileW(wide.c_str(), access, kShareAll, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

bool IsReparsePoint(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  return ::GetFileInformationByHandle(handle, &info) != 0 &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A file for writing whose name is never followed through a link or a
// junction: the reparse point itself is opened and then refused.
Result<HandleHolder*> OpenNotFollowing(HandleHolder& holder, const std::string& path, DWORD access,
                                       DWORD disposition) {
  holder.Reset(Open(path, access, disposition, FILE_FLAG_OPEN_REPARSE_POINT));
  if (!holder.valid()) return LastError();
  if (IsReparsePoint(holder.get())) {
    holder.Reset();
    return LinkRefused();
  }
  return &holder;
}

// The attributes of what the name leads to, a link followed; nothing when
// there is nothing there.
std::optional<DWORD> Attributes(const std::string& path) {
  const std::wstring wide = Widen(path);
  if (wide.empty()) return std::nullopt;
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return attributes;
  HandleHolder target(::CreateFileW(wide.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!target.valid() || ::GetFileInformationByHandle(target.get(), &info) == 0) return std::nullopt;
  return info.dwFileAttributes;
}

std::error_code CopyBytes(HANDLE from, HANDLE to) {
  constexpr DWORD kBlock = 1 << 18;
  auto buffer = std::make_unique<char[]>(kBlock);
  for (;;) {
    DWORD got = 0;
    if (::ReadFile(from, buffer.get(), kBlock, &got, nullptr) == 0) return LastError();
    if (got == 0) return {};
    DWORD done = 0;
    while (done < got) {
      DWORD put = 0;
      if (::WriteFile(to, buffer.get() + done, got - done, &put, nullptr) == 0) return LastError();
      done += put;
    }
  }
}

bool MoveReplacing(const std::string& from, const std::string& to) {
  return ::MoveFileExW(Widen(from).c_str(), Widen(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace

File::~File() {
  if (handle_ != kNoHandle) ::CloseHandle(AsHandle(handle_));
}

File::File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = kNoHandle; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (handle_ != kNoHandle) ::CloseHandle(AsHandle(handle_));
    handle_ = other.handle_;
    other.handle_ = kNoHandle;
  }
  return *this;
}

Result<File> File::OpenRead(const std::string& path) {
  if (fault::ShouldFail("open")) return InjectedError();
  return RetryWhileHeld(path, [&]() -> Result<File> {
    if (fault::HoldRefuses(path, fault::HeldCall::kRead)) return HeldError();
    return OpenReadUncounted(path);
  });
}

Result<File> File::OpenReadUncounted(const std::string& path) {
  HANDLE handle = Open(path, GENERIC_READ, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  return File(FromHandle(handle));
}

Result<File> File::CreateTruncate(const std::string& path) {
  if (fault::ShouldFail("open")) return InjectedError();
  return RetryWhileHeld(path, [&]() -> Result<File> {
    if (fault::HoldRefuses(path, fault::HeldCall::kWrite)) return HeldError();
    HandleHolder holder;
    Result<HandleHolder*> opened = OpenNotFollowing(holder, path, GENERIC_WRITE, OPEN_ALWAYS);
    if (!opened) return opened.error();
    // Emptied only when it holds something, as on Linux.
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(holder.get(), &size) == 0) return LastError();
    if (size.QuadPart != 0 && ::SetEndOfFile(holder.get()) == 0) return LastError();
    return File(FromHandle(holder.Release()));
  });
}

Result<File> File::OpenWriteExisting(const std::string& path) {
  if (fault::ShouldFail("open")) return InjectedError();
  return RetryWhileHeld(path, [&]() -> Result<File> {
    if (fault::HoldRefuses(path, fault::HeldCall::kWrite)) return HeldError();
    HandleHolder holder;
    Result<HandleHolder*> opened = OpenNotFollowing(holder, path, GENERIC_WRITE, OPEN_EXISTING);
    if (!opened) return opened.error();
    return File(FromHandle(holder.Release()));
  });
}

Result<File> File::OpenAppend(const std::string& path) {
  if (fault::ShouldFail("open")) return InjectedError();
  // Append access only: every write goes to the end, as with O_APPEND.
  HANDLE handle = Open(path, FILE_APPEND_DATA | SYNCHRONIZE, OPEN_ALWAYS);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  return File(FromHandle(handle));
}

// `access` has no Windows form: a new file takes the rights its folder passes
// on (the user's own temporary folder is private to the user already).
Result<File> File::CreateExclusive(const std::string& path, NewFileAccess /*access*/) {
  if (fault::ShouldFail("open")) return InjectedError();
  // CREATE_NEW fails on any existing name; with the reparse point flag a
  // link or junction there is such a name itself, never followed.
  HANDLE handle = Open(path, GENERIC_WRITE, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  return File(FromHandle(handle));
}

Result<std::size_t> File::Read(void* buffer, std::size_t size) {
  if (handle_ == kNoHandle) return std::make_error_code(std::errc::bad_file_descriptor);
  if (fault::ShouldFail("read")) return InjectedError();
  DWORD got = 0;
  const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  if (::ReadFile(AsHandle(handle_), buffer, ask, &got, nullptr) == 0) {
    if (::GetLastError() == ERROR_HANDLE_EOF) return std::size_t{0};
    return LastError();
  }
  return static_cast<std::size_t>(got);
}

Result<std::size_t> File::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) {
  if (handle_ == kNoHandle) return std::make_error_code(std::errc::bad_file_descriptor);
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  if (::ReadFile(AsHandle(handle_), buffer, ask, &got, &at) == 0) {
    if (::GetLastError() == ERROR_HANDLE_EOF) return std::size_t{0};
    return LastError();
  }
  return static_cast<std::size_t>(got);
}

Result<std::uint64_t> File::Size() const {
  if (handle_ == kNoHandle) return std::make_error_code(std::errc::bad_file_descriptor);
  LARGE_INTEGER size{};
  if (::GetFileSizeEx(AsHandle(handle_), &size) == 0) return LastError();
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::error_code File::WriteAll(std::string_view bytes) {
  if (handle_ == kNoHandle) return std::make_error_code(std::errc::bad_file_descriptor);
  if (fault::ShouldFail("write")) return InjectedError();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD put = 0;
    if (::WriteFile(AsHandle(handle_), bytes.data() + done, ask, &put, nullptr) == 0) return LastError();
    done += put;
  }
  return {};
}

std::error_code File::Seek(std::uint64_t offset) {
  if (handle_ == kNoHandle) return std::make_error_code(std::errc::bad_file_descriptor);
  if (fault::ShouldFail("seek")) return InjectedError();
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (::SetFilePointerEx(AsHandle(handle_), at, nullptr, FILE_BEGIN) == 0) return LastError();
  return {};
}

std::error_code File::SetSize(std::uint64_t size) {
  if (handle_ == kNoHandle) return std::make_error_code(std::errc::bad_file_descriptor);
  if (fault::ShouldFail("set size")) return InjectedError();
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(size);
  if (::SetFilePointerEx(AsHandle(handle_), at, nullptr, FILE_BEGIN) == 0) return LastError();
  if (::SetEndOfFile(AsHandle(handle_)) == 0) return LastError();
  return {};
}

std::error_code File::WriteOnce(std::string_view bytes) {
  if (handle_ == kNoHandle) return std::make_error_code(std::errc::bad_file_descriptor);
  if (fault::ShouldFail("write")) return InjectedError();
  if (bytes.size() > (1u << 30)) return std::make_error_code(std::errc::file_too_large);
  DWORD put = 0;
  if (::WriteFile(AsHandle(handle_), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) == 0) {
    return LastError();
  }
  if (put != bytes.size()) return std::make_error_code(std::errc::no_space_on_device);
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
  HANDLE handle = AsHandle(handle_);
  return CallWhilePumping(
      [handle]() -> std::error_code { return ::FlushFileBuffers(handle) == 0 ? LastError() : std::error_code{}; },
      pump);
}

std::error_code File::Close() {
  if (handle_ == kNoHandle) return {};
  HANDLE handle = AsHandle(handle_);
  handle_ = kNoHandle;
  if (fault::ShouldFail("close")) {
    ::CloseHandle(handle);
    return InjectedError();
  }
  if (::CloseHandle(handle) == 0) return LastError();
  return {};
}

// MoveFileExW replaces the old file in one step; with MOVEFILE_WRITE_THROUGH
// it returns only when the move is on the disk, which also covers the
// folder's own record (on Linux a sync of the folder).
std::error_code RenameReplace(const std::string& from, const std::string& to, const std::function<void()>& pump) {
  if (fault::ShouldFail("rename")) return InjectedError();
  return RetryWhileHeld(to, [&]() -> std::error_code {
    if (fault::HoldRefuses(to, fault::HeldCall::kReplace) || fault::HoldRefuses(from, fault::HeldCall::kReplace)) return HeldError();
    return CallWhilePumping(
        [&]() -> std::error_code { return MoveReplacing(from, to) ? std::error_code{} : LastError(); }, pump);
  });
}

// The rename wrote through already; the seam is asked so that a failure
// injected here behaves as on Linux.
std::error_code SyncFolderOf(const std::string& /*path*/, const std::function<void()>& /*pump*/) {
  if (fault::ShouldFail("sync folder")) return InjectedError();
  return {};
}

std::error_code CopyFile(const std::string& from, const std::string& to, CopyMode mode) {
  if (fault::ShouldFail("copy")) return InjectedError();
  // The open's retries and the rename's draw on one budget of waits.
  HeldFileBudget budget;
  HandleHolder in;
  const std::error_code opened = RetryWhileHeld(from, [&]() -> std::error_code {
    if (fault::HoldRefuses(from, fault::HeldCall::kRead)) return HeldError();
    in.Reset(Open(from, GENERIC_READ, OPEN_EXISTING));
    return in.valid() ? std::error_code{} : LastError();
  });
  if (opened) return opened;

  // Replacing goes through a new file beside the destination that is renamed
  // over it, so that a failure leaves the old destination as it was.
  std::string target = to;
  HandleHolder out;
  if (mode == CopyMode::kReplace) {
    for (unsigned attempt = 0; attempt < 1000 && !out.valid(); ++attempt) {
      target = to + ".copy-" + std::to_string(::GetCurrentProcessId()) + "-" +
               std::to_string(::GetTickCount64() % 1000000 + attempt);
      out.Reset(Open(target, GENERIC_WRITE, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT));
      if (!out.valid() && ::GetLastError() != ERROR_FILE_EXISTS) break;
    }
  } else {
    out.Reset(Open(to, GENERIC_WRITE, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT));
  }
  if (!out.valid()) return LastError();
  std::error_code error = CopyBytes(in.get(), out.get());
  in.Reset();
  // The copy reaches the disk before it replaces the old file, so that a
  // power cut never leaves an empty file under the name.
  if (!error && mode == CopyMode::kReplace && ::FlushFileBuffers(out.get()) == 0) error = LastError();
  if (::CloseHandle(out.Release()) == 0 && !error) error = LastError();
  if (!error && mode == CopyMode::kReplace) {
    error = RetryWhileHeld(to, [&]() -> std::error_code {
      if (fault::HoldRefuses(to, fault::HeldCall::kReplace)) return HeldError();
      return MoveReplacing(target, to) ? std::error_code{} : LastError();
    });
  }
  if (error) ::DeleteFileW(Widen(target).c_str());
  return error;
}

std::error_code RemoveFile(const std::string& path) {
  if (fault::ShouldFail("remove")) return InjectedError();
  const std::wstring wide = Widen(path);
  if (wide.empty()) return std::make_error_code(std::errc::no_such_file_or_directory);
  return RetryWhileHeld(path, [&]() -> std::error_code {
    if (fault::HoldRefuses(path, fault::HeldCall::kReplace)) return HeldError();
    return ::DeleteFileW(wide.c_str()) == 0 ? LastError() : std::error_code{};
  });
}

bool IsHeldRefusal(std::error_code error, const std::string& path) {
  if (error.category() != win32::Category()) return false;
  switch (static_cast<DWORD>(error.value())) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return true;
    case ERROR_ACCESS_DENIED: {
      // Also what a file being deleted, or a hold without delete sharing
      // under some systems, gives; a read-only file or a folder never passes.
      const std::optional<DWORD> attributes = Attributes(path);
      return attributes && (*attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) == 0;
    }
    default:
      return false;
  }
}

bool IsMarkedReadOnly(const std::string& path) {
  const std::optional<DWORD> attributes = Attributes(path);
  return attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && (*attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool FileExists(const std::string& path) { return Attributes(path).has_value(); }

bool FolderExists(const std::string& path) {
  const std::optional<DWORD> attributes = Attributes(path);
  return attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

Result<std::uint64_t> FileSize(const std::string& path) {
  if (fault::ShouldFail("size")) return InjectedError();
  WIN32_FILE_ATTRIBUTE_DATA data{};
  const std::wstring wide = Widen(path);
  if (wide.empty()) return std::make_error_code(std::errc::no_such_file_or_directory);
  if (::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data) == 0) return LastError();
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::make_error_code(std::errc::is_a_directory);
  }
  return (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

std::error_code CreateFolder(const std::string& path) {
  if (fault::ShouldFail("create folder")) return InjectedError();
  const std::wstring wide = Widen(path);
  if (wide.empty()) return std::make_error_code(std::errc::no_such_file_or_directory);
  if (::CreateDirectoryW(wide.c_str(), nullptr) == 0) return LastError();
  return {};
}

std::error_code CreateFolders(const std::string& path) {
  if (fault::ShouldFail("create folder")) return InjectedError();
  if (path.empty()) return std::make_error_code(std::errc::no_such_file_or_directory);
  // Each prefix that ends before a separator (and the whole path) past the
  // root, parents first.
  std::size_t pos = PathRootLength(path);
  while (pos <= path.size()) {
    std::size_t end = pos;
    while (end < path.size() && !IsPathSeparator(path[end])) ++end;
    if (end > pos) {
      const std::string prefix = path.substr(0, end);
      if (::CreateDirectoryW(Widen(prefix).c_str(), nullptr) == 0) {
        const DWORD err = ::GetLastError();
        if (err != ERROR_ALREADY_EXISTS || !FolderExists(prefix)) {
          return err == ERROR_ALREADY_EXISTS ? std::make_error_code(std::errc::not_a_directory)
                                             : win32::ErrorFrom(err);
        }
      }
    }
    pos = end + 1;
  }
  return {};
}

Result<std::vector<std::string>> ListFiles(const std::string& folder, std::string_view pattern) {
  if (fault::ShouldFail("list")) return InjectedError();
  if (!FolderExists(folder)) {
    return std::make_error_code(FileExists(folder) ? std::errc::not_a_directory
                                                   : std::errc::no_such_file_or_directory);
  }
  WIN32_FIND_DATAW entry{};
  HANDLE find = ::FindFirstFileExW(Widen(JoinPath(folder, "*")).c_str(), FindExInfoBasic, &entry,
                                   FindExSearchNameMatch, nullptr, 0);
  std::vector<std::string> names;
  if (find == INVALID_HANDLE_VALUE) {
    if (::GetLastError() == ERROR_FILE_NOT_FOUND) return names;  // an empty drive root
    return LastError();
  }
  DWORD err = ERROR_SUCCESS;
  while (err == ERROR_SUCCESS) {
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      std::string name = win32::Narrow(entry.cFileName);
      if (MatchesFilePattern(name, pattern)) names.push_back(std::move(name));
    }
    if (::FindNextFileW(find, &entry) == 0) err = ::GetLastError();
  }
  ::FindClose(find);
  if (err != ERROR_NO_MORE_FILES) return win32::ErrorFrom(err);
  std::sort(names.begin(), names.end());
  return names;
}

// Windows has no owner test that means what the Linux one means; the files
// listed are the regular ones (links and junctions left out) in a folder that
// is the user's own, such as the temporary folder under the user's profile.
Result<std::vector<FileAge>> ListOwnFilesWithAge(const std::string& folder, std::string_view pattern) {
  if (fault::ShouldFail("list")) return InjectedError();
  if (!FolderExists(folder)) {
    return std::make_error_code(FileExists(folder) ? std::errc::not_a_directory
                                                   : std::errc::no_such_file_or_directory);
  }
  FILETIME now_time{};
  ::GetSystemTimeAsFileTime(&now_time);
  const auto ticks = [](const FILETIME& time) {  // 100 ns units
    return static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
  };
  const std::int64_t now = ticks(now_time);
  WIN32_FIND_DATAW entry{};
  HANDLE find = ::FindFirstFileExW(Widen(JoinPath(folder, "*")).c_str(), FindExInfoBasic, &entry,
                                   FindExSearchNameMatch, nullptr, 0);
  std::vector<FileAge> files;
  if (find == INVALID_HANDLE_VALUE) {
    if (::GetLastError() == ERROR_FILE_NOT_FOUND) return files;
    return LastError();
  }
  DWORD err = ERROR_SUCCESS;
  while (err == ERROR_SUCCESS) {
    if ((entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0) {
      std::string name = win32::Narrow(entry.cFileName);
      if (MatchesFilePattern(name, pattern)) {
        const std::chrono::milliseconds age((now - ticks(entry.ftLastWriteTime)) / 10000);
        files.push_back({std::move(name), age});
      }
    }
    if (::FindNextFileW(find, &entry) == 0) err = ::GetLastError();
  }
  ::FindClose(find);
  if (err != ERROR_NO_MORE_FILES) return win32::ErrorFrom(err);
  std::sort(files.begin(), files.end(), [](const FileAge& a, const FileAge& b) { return a.name < b.name; });
  return files;
}

// Windows files carry no permission bits: a new file takes the folder's
// inherited rights, as the old one did. What stays is the refusal of a link
// or junction swapped in under the new file's name.
std::error_code CopyPermissions(const std::string& from, const std::string& to) {
  if (fault::ShouldFail("permissions")) return InjectedError();
  if (!FileExists(from)) return std::make_error_code(std::errc::no_such_file_or_directory);
  HandleHolder holder;
  Result<HandleHolder*> opened = OpenNotFollowing(holder, to, FILE_READ_ATTRIBUTES, OPEN_EXISTING);
  return opened ? std::error_code{} : opened.error();
}

}  // namespace mimozabs
