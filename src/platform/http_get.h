// One HTTP GET with the system's own HTTP client (WinHTTP on Windows):
// redirects followed, https checked against the system's certificates, the
// body handed to a receiver piece by piece. The call blocks; run it on a
// helper thread (platform/pumped_call.h) to keep a window alive. The Linux
// build has no such client (HttpGetAvailable() is false): it downloads with
// GNU wget (platform/process.h).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace mimozabs {

struct HttpGetLimits {
  // Name lookup, connecting, sending, and each wait for data.
  std::chrono::milliseconds networkTimeout{std::chrono::seconds(10)};
  // The whole request, a body that trickles in included.
  std::chrono::milliseconds timeLimit{std::chrono::seconds(30)};
};

struct HttpReceiver {
  // The answer's status code, before any of its body; false ends the request.
  std::function<bool(int status)> status;
  // The next piece of the body; false ends the request.
  std::function<bool(std::string_view bytes)> body;
};

enum class HttpGetEnd {
  kComplete,    // the whole body was handed over
  kStopped,     // the receiver ended the request
  kTimedOut,    // the time limit or a network time-out ran out
  kFailed,      // no answer, a broken one, or an address that is none
  kUnavailable  // this build has no HTTP client of the system
};

struct HttpGetResult {
  HttpGetEnd end = HttpGetEnd::kFailed;
  // The answer's status code; 0 before one came.
  int status = 0;
  // Why it failed or timed out.
  std::error_code error;
};

// True when HttpGet can fetch anything in this build.
bool HttpGetAvailable();

// Fetches `address` (UTF-8, http or https) and hands the answer to `receiver`.
HttpGetResult HttpGet(const std::string& address, const HttpGetLimits& limits, const HttpReceiver& receiver);

}  // namespace mimozabs
