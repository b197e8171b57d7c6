#include "platform/http_get.h"

#include <algorithm>
#include <memory>

#include "platform/win32/windows_api.h"

#include <winhttp.h>

namespace mimozabs {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Closes a WinHTTP handle when it goes.
struct InternetCloser {
  void operator()(void* handle) const { ::WinHttpCloseHandle(handle); }
};
using Internet = std::unique_ptr<void, InternetCloser>;

// What Wine's WinHTTP reports when a wait for data runs out (WSAETIMEDOUT).
constexpr DWORD kSocketTimedOut = 10060;

std::error_code ErrorOf(DWORD code) { return std::error_code(static_cast<int>(code), std::system_category()); }

DWORD Milliseconds(milliseconds time) {
  return static_cast<DWORD>(std::clamp<milliseconds::rep>(time.count(), 1, 0x7FFFFFFF));
}

// The parts of an address that a request needs.
struct Target {
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring object;  // path and query
  bool secure = false;
};

bool Split(const std::wstring& address, Target& target) {
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (::WinHttpCrackUrl(address.c_str(), static_cast<DWORD>(address.size()), 0, &parts) == 0) return false;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return false;
  if (parts.lpszHostName == nullptr || parts.dwHostNameLength == 0) return false;
  target.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  target.port = parts.nPort;
  target.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  if (parts.lpszUrlPath != nullptr) target.object.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  if (parts.lpszExtraInfo != nullptr) target.object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (target.object.empty()) target.object = L"/";
  return true;
}

// The result of a failed WinHTTP call: a time-out when one ran out or the
// whole time is up, else a failure.
HttpGetResult Failure(int status, Clock::time_point deadline) {
  const DWORD code = ::GetLastError();
  const bool timedOut = code == ERROR_WINHTTP_TIMEOUT || code == kSocketTimedOut || Clock::now() >= deadline;
  return {timedOut ? HttpGetEnd::kTimedOut : HttpGetEnd::kFailed, status, ErrorOf(code)};
}

}  // namespace

bool HttpGetAvailable() { return true; }

// Synchronous WinHTTP. Its time-outs bound each step; for the whole time
// every wait is cut to what is left of it, and the time is checked between
// reads, so that a body that trickles in also ends at the limit.
// (WinHttpSetTimeouts alone does not end a request whose answer never
// starts: the response time-out of the request is set as well.)
HttpGetResult HttpGet(const std::string& address, const HttpGetLimits& limits, const HttpReceiver& receiver) {
  const Clock::time_point deadline = Clock::now() + limits.timeLimit;
  const auto wait = [&] {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    return Milliseconds(std::min(limits.networkTimeout, left));
  };

  Target target;
  if (!Split(win32::Widen(address), target)) {
    return {HttpGetEnd::kFailed, 0, std::make_error_code(std::errc::invalid_argument)};
  }
  Internet session(::WinHttpOpen(L"mimozabs", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                 WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return Failure(0, deadline);
  const int step = static_cast<int>(wait());
  if (::WinHttpSetTimeouts(session.get(), step, step, step, step) == 0) return Failure(0, deadline);
  Internet connection(::WinHttpConnect(session.get(), target.host.c_str(), target.port, 0));
  if (!connection) return Failure(0, deadline);
  // WinHTTP follows redirects itself (not from https down to http).
  Internet request(::WinHttpOpenRequest(connection.get(), L"GET", target.object.c_str(), nullptr,
                                        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                        target.secure ? WINHTTP_FLAG_SECURE : 0));
  if (!request) return Failure(0, deadline);
  DWORD responseWait = wait();
  if (::WinHttpSetOption(request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseWait,
                         sizeof responseWait) == 0) {
    return Failure(0, deadline);
  }
  if (::WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) == 0 ||
      ::WinHttpReceiveResponse(request.get(), nullptr) == 0) {
    return Failure(0, deadline);
  }
  DWORD status = 0;
  DWORD size = sizeof status;
  if (::WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX) == 0) {
    return Failure(0, deadline);
  }
  const int code = static_cast<int>(status);
  if (!receiver.status(code)) return {HttpGetEnd::kStopped, code, {}};

  constexpr DWORD kPiece = 1 << 16;
  auto buffer = std::make_unique<char[]>(kPiece);
  for (;;) {
    if (Clock::now() >= deadline) {
      return {HttpGetEnd::kTimedOut, code, std::make_error_code(std::errc::timed_out)};
    }
    DWORD receiveWait = wait();
    (void)::WinHttpSetOption(request.get(), WINHTTP_OPTION_RECEIVE_TIMEOUT, &receiveWait, sizeof receiveWait);
    // Waits for what has come (a read of a whole piece would wait for the
    // piece, however slowly it trickles in).
    DWORD ready = 0;
    if (::WinHttpQueryDataAvailable(request.get(), &ready) == 0) return Failure(code, deadline);
    if (ready == 0) return {HttpGetEnd::kComplete, code, {}};
    DWORD got = 0;
    if (::WinHttpReadData(request.get(), buffer.get(), std::min(ready, kPiece), &got) == 0) {
      return Failure(code, deadline);
    }
    if (got == 0) return {HttpGetEnd::kComplete, code, {}};
    if (!receiver.body(std::string_view(buffer.get(), got))) return {HttpGetEnd::kStopped, code, {}};
  }
}

}  // namespace mimozabs
