/*
 * Supplies the POSIX variable names and fixed fallback folder that GetTempFolder chooses from.
 */
#include "platform/system_temp_folder.h"

namespace mimozabs {

std::span<const char* const> TempFolderVariables() {
  static constexpr const char* kNames[] = {"temp", "TEMP", "TMPDIR"};
  return kNames;
}

std::string SystemTempFolder() { return "/tmp/"; }

}  // namespace mimozabs
