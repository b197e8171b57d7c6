// The path rules built on the system's separator set (platform/paths.h).
#include "platform/paths.h"

#include <vector>

namespace mimozabs {

std::size_t LastPathSeparator(std::string_view path) {
  // `i` stays one past the byte tested, so the unsigned count ends at 0 without wrapping; an empty
  // path gives npos.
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
  // The length test keeps a path that is nothing but its root, such as "/". Only one separator
  // goes: "a//" becomes "a/".
  if (path.size() > PathRootLength(path) && IsPathSeparator(path.back())) path.pop_back();
  return path;
}

std::string LexicallyNormal(std::string_view path) {
  const std::size_t root_length = PathRootLength(path);
  const bool rooted = root_length > 0 && IsPathSeparator(path[root_length - 1]);
  char separator = PathSeparator();
  for (std::size_t i = root_length; i < path.size(); ++i) {
    if (IsPathSeparator(path[i])) {
      separator = path[i];
      break;
    }
  }
  std::vector<std::string_view> kept;
  std::size_t at = root_length;
  // `at` may equal the size after a trailing separator; the part is then empty and dropped, so
  // "a/" gives "a".
  while (at <= path.size()) {
    std::size_t end = at;
    while (end < path.size() && !IsPathSeparator(path[end])) ++end;
    const std::string_view part = path.substr(at, end - at);
    if (part == "..") {
      // A kept ".." can't be cancelled by the next one: "a/../../b" drops "a", keeps the second
      // ".." and gives "../b". Below a root ending in a separator nothing is kept, so "/../b"
      // gives "/b".
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!rooted) {
        kept.push_back(part);
      }
    } else if (!part.empty() && part != ".") {
      kept.push_back(part);
    }
    at = end + 1;
  }
  std::string out(path.substr(0, root_length));
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += separator;
    out += kept[i];
  }
  // Reached by an empty path or a relative one that cancels out, such as "a/.."; a root would have
  // left `out` non-empty.
  if (out.empty()) out = ".";
  return out;
}

}  // namespace mimozabs
