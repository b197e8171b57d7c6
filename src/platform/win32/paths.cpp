/*
 * Classifies Windows paths by their text alone, without asking the system. IsAbsolutePath and
 * PathRootLength both test for a drive first, because "C:" and "C:dir" name a drive but are not
 * absolute.
 */
#include "platform/paths.h"

namespace mimozabs {
namespace {

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool HasDrive(std::string_view path) {
  return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':';
}

}  // namespace

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

char PathSeparator() { return '\\'; }

bool IsAbsolutePath(std::string_view path) {
  if (HasDrive(path)) return path.size() >= 3 && IsPathSeparator(path[2]);
  return !path.empty() && IsPathSeparator(path.front());
}

std::size_t PathRootLength(std::string_view path) {
  if (HasDrive(path)) return path.size() >= 3 && IsPathSeparator(path[2]) ? 3 : 2;
  if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
    // "\\server\share\": the server and the share belong to the root.
    std::size_t at = 2;
    // Each round passes one name and the separator after it, if there is one: for
    // "\\server\share\dir" `at` goes from 2 to 9 to 15, for "\\server" it ends at 8.
    for (int part = 0; part < 2 && at < path.size(); ++part) {
      while (at < path.size() && !IsPathSeparator(path[at])) ++at;
      if (at < path.size()) ++at;
    }
    return at;
  }
  return !path.empty() && IsPathSeparator(path.front()) ? 1 : 0;
}

}  // namespace mimozabs
