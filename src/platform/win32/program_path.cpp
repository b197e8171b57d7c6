/*
 * Finds the running program's own file and the folder that holds it.
 */
#include "platform/program_path.h"

#include "platform/paths.h"
#include "platform/win32/windows_api.h"

namespace mimozabs {

std::string ProgramFilePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A result as long as the buffer means the path was cut, so the buffer doubles from 260 up to
    // 33280 before giving up.
    if (length < path.size()) {
      path.resize(length);
      return win32::Narrow(path);
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

std::string ProgramFolder() {
  const std::string file = ProgramFilePath();
  const std::size_t slash = LastPathSeparator(file);
  if (slash == std::string::npos) return {};
  // For "C:\a.exe" the separator belongs to the root and stays: "C:\", not "C:".
  return slash < PathRootLength(file) ? file.substr(0, slash + 1) : file.substr(0, slash);
}

}  // namespace mimozabs
