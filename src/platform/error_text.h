// Error lines a Japanese user can read: the file as the system writes its
// whole path, and the reason in Japanese.
#pragma once

#include <string>
#include <system_error>

namespace mimozabs {

// The reason of a failure in Japanese (UTF-8, no line end): for the errors a
// pass meets (permission, in use, no space, missing, read-only, ...) a short
// text of our own; on Windows the system's own message of a Windows error
// (FormatMessageW, in the user's language); else the system's text.
std::string ErrorReason(std::error_code error);

// The whole path of a file as the system writes it (UTF-8): made absolute,
// "." and ".." steps resolved, and on Windows with "\" separators
// (Z:\...\tvdata0.csv rather than plugins/..\tvdata0.csv).
std::string FullPath(const std::string& path);

// The text of an error line about a file, in Shift-JIS: FullPath(path),
// ": " and ErrorReason(error).
std::string FileErrorText(const std::string& path, std::error_code error);

}  // namespace mimozabs
