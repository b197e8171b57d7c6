/*
 * Makes '/' the sole separator and root: "/a" has root length 1, "a" has 0.
 */
#include "platform/paths.h"

namespace mimozabs {

bool IsPathSeparator(char c) { return c == '/'; }

char PathSeparator() { return '/'; }

bool IsAbsolutePath(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::size_t PathRootLength(std::string_view path) { return IsAbsolutePath(path) ? 1 : 0; }

}  // namespace mimozabs
