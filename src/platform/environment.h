// The process environment.
#pragma once

#include <optional>
#include <string>

namespace mimozabs {

// The value of an environment variable, nothing when it is not set.
std::optional<std::string> GetEnvironmentVariable(const std::string& name);

}  // namespace mimozabs
