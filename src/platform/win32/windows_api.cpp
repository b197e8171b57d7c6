/*
 * Converts text at the system call and turns Windows error codes into std::error_code values.
 * ErrorFrom pairs a code with the one Category() object; comparing such an error with a std::errc
 * goes through default_error_condition to PortableCondition, and asking for its message goes to
 * SystemMessage, which uses Narrow for its result. Both conversions call the system twice, first
 * for the length and then for the text.
 */
#include "platform/win32/windows_api.h"

#include <climits>
#include <optional>
#include <string>

namespace mimozabs::win32 {

std::wstring Widen(std::string_view utf8) {
  // The system call takes an int size and treats 0 as an error, so both ends of the range are
  // answered here with an empty string.
  if (utf8.empty() || utf8.size() > INT_MAX) return {};
  const int size = static_cast<int>(utf8.size());
  // With an explicit size the call neither needs nor counts a terminating null, so `length` is
  // exactly the number of UTF-16 units, and a null inside the text is converted like any other
  // character.
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string Narrow(std::wstring_view wide) {
  if (wide.empty() || wide.size() > INT_MAX) return {};
  const int size = static_cast<int>(wide.size());
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

namespace {

// The portable condition of the common file errors, so that callers compare
// them as on Linux; every other code stands for itself.
std::optional<std::errc> PortableCondition(DWORD code) {
  using std::errc;
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return errc::no_such_file_or_directory;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return errc::file_exists;
    // A file held open by another process is reported like one without access rights; code that
    // must tell them apart has to look at the error's value, which keeps the Windows code.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return errc::permission_denied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return errc::no_space_on_device;
    case ERROR_DIRECTORY:
      return errc::not_a_directory;
    case ERROR_DIR_NOT_EMPTY:
      return errc::directory_not_empty;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_PARAMETER:
      return errc::invalid_argument;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return errc::not_enough_memory;
    case ERROR_INVALID_HANDLE:
      return errc::bad_file_descriptor;
    case ERROR_CANT_RESOLVE_FILENAME:
    case ERROR_CANT_ACCESS_FILE:
      return errc::too_many_symbolic_link_levels;
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED:
      return errc::not_supported;
    default:
      return std::nullopt;
  }
}

// Windows error codes with the system's own text in the user's language.
class WindowsCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "windows"; }
  std::string message(int code) const override { return SystemMessage(static_cast<DWORD>(code)); }
  std::error_condition default_error_condition(int code) const noexcept override {
    if (const std::optional<std::errc> portable = PortableCondition(static_cast<DWORD>(code))) {
      return std::make_error_condition(*portable);
    }
    // A code without a portable partner gets a condition of this category, so it matches no
    // std::errc value.
    return {code, *this};
  }
};

}  // namespace

const std::error_category& Category() {
  // An error_code keeps a pointer to its category, and categories compare by address, so there
  // must be one object and it must outlive the errors.
  static const WindowsCategory category;
  return category;
}

std::string SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address through the buffer
  // argument, hence the cast of &text. IGNORE_INSERTS leaves placeholders such as %1 as they are,
  // since no arguments are passed for them.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide = length != 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
  if (text != nullptr) ::LocalFree(text);
  while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ')) wide.pop_back();
  // A code the system has no text for still gives a message, such as "Windows error 12345".
  if (wide.empty()) return "Windows error " + std::to_string(code);
  return Narrow(wide);
}

std::error_code ErrorFrom(DWORD code) {
  // A failure that gave no reason.
  if (code == ERROR_SUCCESS) return std::make_error_code(std::errc::io_error);
  return std::error_code(static_cast<int>(code), Category());
}

}  // namespace mimozabs::win32
