// One HTTP GET with the system's HTTP client (WinHTTP on Windows, libcurl on
// Linux): the user's proxy, TLS 1.2 and 1.3 with the system's certificate
// checks, redirects followed (http and https only, never from https down to
// http, at most maxRedirects), an uncompressed answer asked for, the body
// handed to a receiver piece by piece. The request runs on a helper thread
// while the calling thread runs the pump; at the time limit the calling
// thread cancels it, in whatever phase it is (name lookup, connect, TLS
// handshake, headers, body).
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
  // The whole request, every phase included.
  std::chrono::milliseconds timeLimit{std::chrono::seconds(30)};
  // Redirects followed before the request fails (both builds).
  int maxRedirects = 10;
  // A file of CA certificates trusted in place of the system's: only tests
  // set it (their sample site's own CA); empty, the system's. The Linux
  // build reads it; the Windows build trusts the system's root store alone.
  std::string testCaFile;
};

// What the answer says before its body.
struct HttpAnswer {
  int status = 0;
  // The Content-Encoding header's value; empty when it has none.
  std::string contentEncoding;
};

struct HttpReceiver {
  // The answer's status and coding, before any of its body; false ends the request.
  std::function<bool(const HttpAnswer& answer)> answer;
  // The next piece of the body; false ends the request.
  std::function<bool(std::string_view bytes)> body;
};

enum class HttpGetEnd {
  kComplete,  // the whole body was handed over
  kStopped,   // the receiver ended the request
  kTimedOut,  // the time limit or a network time-out ran out
  kFailed,    // no answer, a broken one, or an address that is none
};

// Why a request failed, as far as the client tells.
enum class HttpFailure {
  kNone,
  kTimedOut,
  kNameNotFound,
  kCannotConnect,
  kProxy,  // the proxy could not be reached, or refused the request
  kCertificateUntrusted,
  kCertificateExpired,
  kCertificateWrongName,
  kSecureChannel,     // no TLS session could be made
  kInsecureRedirect,  // a redirect from https to http (not followed)
  kTooManyRedirects,  // more redirects than the limit, or a loop
  kIncomplete,        // the body ended before its Content-Length or its last chunk, or two lengths disagree
  kBroken,            // the connection broke, or the answer was malformed
  kOther,
};

struct HttpGetResult {
  HttpGetEnd end = HttpGetEnd::kFailed;
  // The answer's status code; 0 before one came.
  int status = 0;
  HttpFailure failure = HttpFailure::kNone;
  // The system's own error.
  std::error_code error;
};

// Fetches `address` (UTF-8, http or https) and hands the answer to
// `receiver`, whose calls come from the helper thread. `pump` runs on the
// calling thread every few milliseconds until the request has ended (none:
// the request runs on the calling thread, bounded by the network time-outs
// only). Returns within the time limit and a short grace.
HttpGetResult HttpGet(const std::string& address, const HttpGetLimits& limits, const HttpReceiver& receiver,
                      const std::function<void()>& pump);

}  // namespace mimozabs
