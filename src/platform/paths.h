// File-system paths as UTF-8 strings: which bytes separate folders, what is
// absolute, and joining. Linux knows "/" only; Windows takes "\" and "/" alike
// and writes "\". In UTF-8 no byte of a multi-byte character is a separator,
// so these byte tests never cut a character (a Shift-JIS text must be
// converted first: its trail byte 0x5C reads as "\").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mimozabs {

// True for a byte that separates folders.
bool IsPathSeparator(char c);

// The separator that joined paths are written with.
char PathSeparator();

// True for a path that does not depend on the working folder: "/..." on
// Linux; on Windows a drive with a separator ("C:\", "C:/"), a "\\" UNC name
// or a leading separator (the root of the current drive).
bool IsAbsolutePath(std::string_view path);

// The length of the path's root ("/"; "C:\", "\\server\share\"), 0 when it
// has none. A root is never cut off when a trailing separator is removed.
std::size_t PathRootLength(std::string_view path);

// The position of the last separator, npos when there is none.
std::size_t LastPathSeparator(std::string_view path);

// The part after the last separator (the whole path when it has none).
std::string_view FileNameOf(std::string_view path);

// `folder` ending in a separator (an empty folder stays empty).
std::string WithTrailingSeparator(std::string folder);

// `name` below `folder`: one separator between them, none added when the
// folder is empty or already ends in one.
std::string JoinPath(std::string_view folder, std::string_view name);

// The path with one trailing separator removed when it has one past its root.
std::string WithoutTrailingSeparator(std::string path);

// The path with "." segments and every ".." with the segment before it
// removed (a ".." at the root is dropped, one at the start of a relative path
// kept), repeated separators as one; the separator written is the first one
// the path uses after its root. Names only: no link is looked at.
std::string LexicallyNormal(std::string_view path);

}  // namespace mimozabs
