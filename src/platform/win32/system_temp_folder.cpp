/*
 * Gives the system's temporary folder as UTF-8, and a list of variable names for it.
 */
#include "platform/system_temp_folder.h"

#include "platform/win32/windows_api.h"

namespace mimozabs {

std::span<const char* const> TempFolderVariables() {
  static constexpr const char* kNames[] = {"temp", "TEMP", "TMP"};
  return kNames;
}

std::string SystemTempFolder() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, path);
  // A length above MAX_PATH is the size a larger buffer would need, not text in this one.
  if (length == 0 || length > MAX_PATH) return "C:\\Windows\\Temp\\";
  return win32::Narrow(std::wstring_view(path, length));
}

}  // namespace mimozabs
