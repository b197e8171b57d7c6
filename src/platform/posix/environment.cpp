/*
 * Copies the value out, so an unset variable (nullopt) stays distinct from an empty one.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace mimozabs {

std::optional<std::string> GetEnvironmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace mimozabs
