/*
 * Finds the running executable through the kernel's /proc link instead of argv[0], which the
 * starter can set freely; a failure gives an empty string.
 */
#include "platform/program_path.h"

#include <filesystem>
#include <system_error>

namespace mimozabs {

std::string ProgramFilePath() {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return path.string();
}

std::string ProgramFolder() {
  const std::string file = ProgramFilePath();
  const std::size_t slash = file.rfind('/');
  if (slash == std::string::npos) return {};
  // "/usr/bin/x" gives "/usr/bin", "/x" gives "/".
  return slash == 0 ? std::string("/") : file.substr(0, slash);
}

}  // namespace mimozabs
