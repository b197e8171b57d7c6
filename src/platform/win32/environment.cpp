#include "platform/environment.h"

#include "platform/win32/windows_api.h"

namespace mimozabs {

// Read wide and handed on as UTF-8: getenv would give the value in the ANSI
// code page, which cannot hold every character of a folder name.
std::optional<std::string> GetEnvironmentVariable(const std::string& name) {
  const std::wstring wide_name = win32::Widen(name);
  if (wide_name.empty() || wide_name.find(L'\0') != std::wstring::npos) return std::nullopt;
  std::wstring value(64, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                                   static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (length < value.size()) {
      value.resize(length);
      return win32::Narrow(value);
    }
    value.resize(length);  // the size asked for, with its terminating NUL
  }
}

}  // namespace mimozabs
