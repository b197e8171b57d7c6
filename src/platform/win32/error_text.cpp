#include "platform/error_text.h"
#include "platform/win32/windows_api.h"

namespace mimozabs {

std::string SystemReason(std::error_code error) { return error.message(); }

std::string FullPath(const std::string& path) {
  const std::wstring wide = win32::Widen(path);
  if (wide.empty()) return path;
  // GetFullPathNameW resolves "." and ".." and writes every separator as
  // "\"; it does not touch the file system.
  std::wstring full(MAX_PATH, L'\0');
  for (int round = 0; round < 2; ++round) {
    const DWORD length = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return path;
    if (length < full.size()) {
      full.resize(length);
      return win32::Narrow(full);
    }
    full.assign(length, L'\0');
  }
  return path;
}

}  // namespace mimozabs
