#include "platform/http_get.h"

namespace mimozabs {

// The Linux build downloads with GNU wget; it has no HTTP client of its own.
bool HttpGetAvailable() { return false; }

HttpGetResult HttpGet(const std::string&, const HttpGetLimits&, const HttpReceiver&, const std::function<void()>&) {
  return {HttpGetEnd::kUnavailable, 0, HttpFailure::kOther, std::make_error_code(std::errc::not_supported)};
}

}  // namespace mimozabs
