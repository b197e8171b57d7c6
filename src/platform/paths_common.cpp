// The path rules built on the system's separator set (platform/paths.h).
#include "platform/paths.h"

namespace mimozabs {

std::size_t LastPathSeparator(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsPathSeparator(path[i - 1])) return i - 1;
  }
  return std::string_view::npos;
}

std::string_view FileNameOf(std::string_view path) {
  const std::size_t at = LastPathSeparator(path);
  return at == std::string_view::npos ? path : path.substr(at + 1);
}

std::string WithTrailingSeparator(std::string folder) {
  if (!folder.empty() && !IsPathSeparator(folder.back())) folder += PathSeparator();
  return folder;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path = WithTrailingSeparator(std::string(folder));
  path += name;
  return path;
}

std::string WithoutTrailingSeparator(std::string path) {
  if (path.size() > PathRootLength(path) && IsPathSeparator(path.back())) path.pop_back();
  return path;
}

}  // namespace mimozabs
