// <windows.h> for the Windows side of the platform layer, with the wide (W)
// functions, and the helpers that every file here shares: UTF-8 <-> UTF-16
// at the system call and Windows errors as error values.
#pragma once

#include <windows.h>

// Names of the platform services that <windows.h> would rename to its own
// A/W functions.
#undef CopyFile
#undef GetEnvironmentVariable

#include <string>
#include <string_view>
#include <system_error>

namespace mimozabs::win32 {

// UTF-8 to UTF-16 for a system call; an ill-formed byte becomes U+FFFD.
std::wstring Widen(std::string_view utf8);
// UTF-16 from the system to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view wide);

// A Windows error code as an error value of Category(): it keeps the code
// (a sharing violation stays one), compares equal to the portable condition
// of the common file errors (errc::permission_denied, ...) as on Linux, and
// its message is the system's own text (FormatMessageW, the user's language,
// no line end).
std::error_code ErrorFrom(DWORD code);
const std::error_category& Category();
// The system's text for a Windows error code, as UTF-8, its line end removed.
std::string SystemMessage(DWORD code);
inline std::error_code LastError() { return ErrorFrom(::GetLastError()); }

// Closes a handle when it goes.
class HandleHolder {
 public:
  explicit HandleHolder(HANDLE handle = nullptr) : handle_(handle) {}
  ~HandleHolder() { Reset(); }
  HandleHolder(const HandleHolder&) = delete;
  HandleHolder& operator=(const HandleHolder&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  void Reset(HANDLE handle = nullptr) {
    if (valid()) ::CloseHandle(handle_);
    handle_ = handle;
  }
  HANDLE Release() {
    HANDLE handle = handle_;
    handle_ = nullptr;
    return handle;
  }

 private:
  HANDLE handle_;
};

}  // namespace mimozabs::win32
