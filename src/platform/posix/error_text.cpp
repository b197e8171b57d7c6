/*
 * Turns error codes into message text and paths into absolute ones, normalised as text without
 * resolving links: "/a/../b" becomes "/b".
 */
#include <filesystem>

#include "platform/error_text.h"

namespace mimozabs {

std::string SystemReason(std::error_code error) { return error.message(); }

std::string FullPath(const std::string& path) {
  std::error_code ignored;
  std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(path), ignored);
  // A failed absolute() yields an empty path; the caller's own text then stands in.
  if (full.empty()) full = path;
  return full.lexically_normal().string();
}

}  // namespace mimozabs
