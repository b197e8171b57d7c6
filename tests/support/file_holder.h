// Another program holding a host file open, for the tests. On Windows a real
// handle from CreateFileW with the given access and sharing (Wine's server
// enforces share modes across handles as Windows does); on Linux, whose open
// files never block a rename, the fault seam's stand-in hold that refuses
// what that sharing would refuse on Windows. Held until Release() or the
// end of the holder.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/fault.h"

#ifdef _WIN32
#include "platform/win32/windows_api.h"
#endif

namespace mimozabs::testing {

enum class Sharing {
  kReadWrite,        // the usual reader: FILE_SHARE_READ | FILE_SHARE_WRITE
  kReadWriteDelete,  // also FILE_SHARE_DELETE
  kRead,             // a spreadsheet: FILE_SHARE_READ
  kWrite,            // a writer that lets others write only: FILE_SHARE_WRITE
  kNone,             // no sharing at all
};

class FileHolder {
 public:
  FileHolder(const std::string& path, Sharing sharing) : path_(path) {
#ifdef _WIN32
    DWORD share = 0;
    switch (sharing) {
      case Sharing::kReadWrite: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
      case Sharing::kReadWriteDelete: share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE; break;
      case Sharing::kRead: share = FILE_SHARE_READ; break;
      case Sharing::kWrite: share = FILE_SHARE_WRITE; break;
      case Sharing::kNone: share = 0; break;
    }
    // A reader that shares writing has the file open for writing too (as the
    // host or a scanner with write access would); a spreadsheet reads; a
    // writer that shares writing only writes.
    const DWORD access = sharing == Sharing::kRead || sharing == Sharing::kNone ? GENERIC_READ
                         : sharing == Sharing::kWrite                           ? GENERIC_WRITE
                                                                                : GENERIC_READ | GENERIC_WRITE;
    // Backup semantics: a folder can be held too.
    handle_ = ::CreateFileW(win32::Widen(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
#else
    fault::Hold hold = fault::Hold::kNone;
    switch (sharing) {
      case Sharing::kReadWrite: hold = fault::Hold::kSharesReadWrite; break;
      case Sharing::kReadWriteDelete: hold = fault::Hold::kNone; break;  // nothing is refused
      case Sharing::kRead: hold = fault::Hold::kSharesRead; break;
      case Sharing::kWrite: hold = fault::Hold::kSharesWrite; break;
      case Sharing::kNone: hold = fault::Hold::kSharesNothing; break;
    }
    fault::HoldPath(path_, hold);
#endif
  }
  ~FileHolder() { Release(); }
  FileHolder(const FileHolder&) = delete;
  FileHolder& operator=(const FileHolder&) = delete;

  // True while the file is held (on Windows: the open succeeded).
  bool Holding() const {
#ifdef _WIN32
    return handle_ != INVALID_HANDLE_VALUE;
#else
    return !released_;
#endif
  }

  void Release() {
#ifdef _WIN32
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
#else
    if (!released_) fault::HoldPath(path_, fault::Hold::kNone);
    released_ = true;
#endif
  }

 private:
  std::string path_;
#ifdef _WIN32
  HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
  bool released_ = false;
#endif
};

// Marks a file read-only as its system does: the read-only attribute on
// Windows, a mode without write bits on Linux.
inline bool MarkReadOnly(const std::string& path, bool readOnly) {
#ifdef _WIN32
  const std::wstring wide = win32::Widen(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  const DWORD marked = readOnly ? (attributes | FILE_ATTRIBUTE_READONLY) : (attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  return ::SetFileAttributesW(wide.c_str(), marked) != 0;
#else
  std::error_code error;
  std::filesystem::permissions(path,
                               readOnly ? std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                              std::filesystem::perms::others_read
                                        : std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               error);
  return !error;
#endif
}

}  // namespace mimozabs::testing
