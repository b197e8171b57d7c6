#include "platform/http_get.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/environment.h"
#include "platform/helper_exchange.h"
#include "platform/proxy_choice.h"

namespace mimozabs {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long the calling thread waits for a cancelled request to wind up:
// libcurl looks at the cancel in its progress call, at least once a second.
constexpr milliseconds kCancelGrace{2000};
constexpr milliseconds kPumpInterval{20};
// OpenSSL's verify results that say which part of a certificate failed.
constexpr long kUnspecified = 1;        // X509_V_ERR_UNSPECIFIED
constexpr long kCertNotYetValid = 9;    // X509_V_ERR_CERT_NOT_YET_VALID
constexpr long kCertExpired = 10;       // X509_V_ERR_CERT_HAS_EXPIRED
constexpr long kHostnameMismatch = 62;  // X509_V_ERR_HOSTNAME_MISMATCH

class CurlCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "libcurl"; }
  std::string message(int code) const override { return curl_easy_strerror(static_cast<CURLcode>(code)); }
};

std::error_code ErrorOf(CURLcode code) {
  static const CurlCategory category;
  return std::error_code(static_cast<int>(code), category);
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

// The scheme (lower case) and host of an address; false when it is no
// http or https address.
bool SplitAddress(const std::string& address, std::string& scheme, std::string& host) {
  CURLU* url = curl_url();
  if (url == nullptr) return false;
  bool ok = false;
  if (curl_url_set(url, CURLUPART_URL, address.c_str(), 0) == CURLUE_OK) {
    char* s = nullptr;
    char* h = nullptr;
    if (curl_url_get(url, CURLUPART_SCHEME, &s, 0) == CURLUE_OK &&
        curl_url_get(url, CURLUPART_HOST, &h, 0) == CURLUE_OK) {
      scheme = Lower(s);
      host = h;
      ok = (scheme == "http" || scheme == "https") && !host.empty();
    }
    curl_free(s);
    curl_free(h);
  }
  curl_url_cleanup(url);
  return ok;
}

// One request, shared by the helper thread that runs it and the calling
// thread that may cancel it.
struct Exchange : HelperExchange {
  std::atomic<bool> cancelled{false};
  HttpGetResult result;
};

// The helper's side of one transfer: the headers of the answer being read
// (a redirect's, a proxy's CONNECT answer's, then the final one's).
struct Transfer {
  Transfer(Exchange& e, const HttpReceiver& r) : exchange(e), receiver(r) {}
  Exchange& exchange;
  const HttpReceiver& receiver;
  int status = 0;
  std::string contentEncoding;
  std::string contentLength;  // the first value, as written
  std::string location;       // where the answer redirects
  bool lengthsDisagree = false;
  bool answered = false;
  bool refused = false;  // the receiver ended the request

  void HeaderLine(std::string_view line) {
    line = Trim(line);
    if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
      // A new answer: what the one before said counts no more.
      status = 0;
      const std::size_t space = line.find(' ');
      if (space != std::string_view::npos) {
        for (std::size_t i = space + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
          status = status * 10 + (line[i] - '0');
        }
      }
      contentEncoding.clear();
      contentLength.clear();
      location.clear();
      lengthsDisagree = false;
      return;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    const std::string name = Lower(Trim(line.substr(0, colon)));
    const std::string_view value = Trim(line.substr(colon + 1));
    if (name == "location") {
      location = value;
    } else if (name == "content-encoding") {
      if (!contentEncoding.empty()) contentEncoding += ", ";
      contentEncoding += value;
    } else if (name == "content-length") {
      // Every value (also of a list in one line) must be the same number.
      std::string_view rest = value;
      for (;;) {
        const std::size_t comma = rest.find(',');
        const std::string one(Trim(rest.substr(0, comma)));
        if (contentLength.empty()) {
          contentLength = one;
        } else if (one != contentLength) {
          lengthsDisagree = true;
        }
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
      }
    }
  }

  // Hands the final answer's status and coding to the receiver, once.
  bool Answer() {
    if (answered) return !refused;
    answered = true;
    if (lengthsDisagree) return false;
    std::lock_guard<std::mutex> lock(exchange.mutex);
    if (exchange.cancelled) return false;
    HttpAnswer answer;
    answer.status = status;
    answer.contentEncoding = contentEncoding;
    if (!receiver.answer(answer)) refused = true;
    return !refused;
  }

  bool Body(std::string_view bytes) {
    if (!Answer()) return false;
    // Under the lock: once the caller has cancelled, no piece reaches the
    // receiver (its file may be gone).
    std::lock_guard<std::mutex> lock(exchange.mutex);
    if (exchange.cancelled) return false;
    if (!receiver.body(bytes)) refused = true;
    return !refused;
  }
};

size_t OnHeader(char* buffer, size_t size, size_t count, void* context) {
  static_cast<Transfer*>(context)->HeaderLine(std::string_view(buffer, size * count));
  return size * count;
}

size_t OnBody(char* buffer, size_t size, size_t count, void* context) {
  return static_cast<Transfer*>(context)->Body(std::string_view(buffer, size * count)) ? size * count : 0;
}

int OnProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Exchange*>(context)->cancelled ? 1 : 0;
}

long Milliseconds(milliseconds time) { return static_cast<long>(std::clamp<milliseconds::rep>(time.count(), 1, 0x7FFFFFFF)); }

HttpFailure CertificateFailure(CURL* curl) {
  long verify = 0;
  (void)curl_easy_getinfo(curl, CURLINFO_SSL_VERIFYRESULT, &verify);
  switch (verify) {
    case kCertNotYetValid:
    case kCertExpired:
      return HttpFailure::kCertificateExpired;
    case 0:  // the chain was good: libcurl's own check of the name failed
    case kUnspecified:  // what libcurl sets when that check fails
    case kHostnameMismatch:
      return HttpFailure::kCertificateWrongName;
    default:
      return HttpFailure::kCertificateUntrusted;
  }
}

// Why a transfer that libcurl ended with `code` failed.
HttpFailure FailureOf(CURLcode code, CURL* curl, const Transfer& transfer, bool secure, bool viaProxy) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return HttpFailure::kTimedOut;
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpFailure::kProxy;
    case CURLE_COULDNT_RESOLVE_HOST:
      return viaProxy ? HttpFailure::kProxy : HttpFailure::kNameNotFound;
    case CURLE_COULDNT_CONNECT:
      return viaProxy ? HttpFailure::kProxy : HttpFailure::kCannotConnect;
    case CURLE_PEER_FAILED_VERIFICATION:
      return CertificateFailure(curl);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
      return HttpFailure::kSecureChannel;
    case CURLE_TOO_MANY_REDIRECTS:
      return HttpFailure::kTooManyRedirects;
    case CURLE_UNSUPPORTED_PROTOCOL:
      // A redirect to a scheme the request may not follow: from https down
      // to http is a downgrade; any other (ftp, file, ...) a broken answer.
      if (secure && Lower(transfer.location).rfind("http:", 0) == 0) return HttpFailure::kInsecureRedirect;
      return HttpFailure::kBroken;
    case CURLE_PARTIAL_FILE:
      return HttpFailure::kIncomplete;
    case CURLE_RECV_ERROR: {
      long connectCode = 0;
      (void)curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &connectCode);
      if (connectCode != 0 && (connectCode < 200 || connectCode >= 300)) return HttpFailure::kProxy;
      // Broken chunks, or a connection lost in the body: the page is not whole.
      return transfer.status != 0 ? HttpFailure::kIncomplete : HttpFailure::kBroken;
    }
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_SEND_ERROR:
      return HttpFailure::kBroken;
    default:
      return HttpFailure::kOther;
  }
}

struct Request {
  std::string address;
  bool secure = false;
  std::string proxy;  // empty: direct
  HttpGetLimits limits;
};

HttpGetResult Run(Exchange& exchange, const Request& request, const HttpReceiver& receiver) {
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return {HttpGetEnd::kFailed, 0, HttpFailure::kOther, ErrorOf(CURLE_FAILED_INIT)};
  curl_slist* headers = curl_slist_append(nullptr, "Accept-Encoding: identity");
  Transfer transfer(exchange, receiver);
  const HttpGetLimits& limits = request.limits;
  const long networkWait = Milliseconds(std::min(limits.networkTimeout, limits.timeLimit));

  curl_easy_setopt(curl, CURLOPT_URL, request.address.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects within http and https, never from https down to http.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, request.secure ? "https" : "http,https");
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(limits.maxRedirects));
  // The proxy as decided from the environment (platform/proxy_choice.h).
  curl_easy_setopt(curl, CURLOPT_PROXY, request.proxy.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  if (!limits.testCaFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, limits.testCaFile.c_str());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "mimozabs");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // Name lookup, connect and TLS handshake; each wait for data; the whole.
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, networkWait);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, networkWait / 1000));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, Milliseconds(limits.timeLimit));
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &exchange);

  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  (void)curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  HttpGetResult result{HttpGetEnd::kFailed, static_cast<int>(status), HttpFailure::kNone, ErrorOf(code)};
  if (exchange.cancelled || code == CURLE_ABORTED_BY_CALLBACK) {
    result = {HttpGetEnd::kTimedOut, result.status, HttpFailure::kTimedOut, std::make_error_code(std::errc::timed_out)};
  } else if (transfer.lengthsDisagree) {
    result.failure = HttpFailure::kIncomplete;
  } else if (transfer.refused) {
    result = {HttpGetEnd::kStopped, result.status, HttpFailure::kNone, {}};
  } else if (code == CURLE_OK) {
    // An answer without a body reaches the receiver here.
    result = transfer.Answer() ? HttpGetResult{HttpGetEnd::kComplete, result.status, HttpFailure::kNone, {}}
                               : HttpGetResult{HttpGetEnd::kStopped, result.status, HttpFailure::kNone, {}};
  } else {
    result.failure = FailureOf(code, curl, transfer, request.secure, !request.proxy.empty());
    if (result.failure == HttpFailure::kTimedOut) result.end = HttpGetEnd::kTimedOut;
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return result;
}

}  // namespace

HttpGetResult HttpGet(const std::string& address, const HttpGetLimits& limits, const HttpReceiver& receiver,
                      const std::function<void()>& pump) {
  const Clock::time_point deadline = Clock::now() + limits.timeLimit;
  static const bool initialized = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!initialized) return {HttpGetEnd::kFailed, 0, HttpFailure::kOther, ErrorOf(CURLE_FAILED_INIT)};
  Request request;
  std::string scheme, host;
  if (!SplitAddress(address, scheme, host)) {
    return {HttpGetEnd::kFailed, 0, HttpFailure::kOther, std::make_error_code(std::errc::invalid_argument)};
  }
  request.address = address;
  request.secure = scheme == "https";
  request.proxy = ProxyFor(scheme, host, [](const std::string& name) { return GetEnvironmentVariable(name); });
  request.limits = limits;

  auto exchange = std::make_shared<Exchange>();
  // The receiver is used only under the exchange's lock and never after a
  // cancel, so the helper may outlive this call without touching it.
  const auto work = [exchange, request, &receiver] {
    HttpGetResult r = Run(*exchange, request, receiver);
    std::lock_guard<std::mutex> lock(exchange->mutex);
    exchange->result = r;
    exchange->done = true;
    exchange->ended.notify_all();
  };
  // The time is up in whatever phase the request is: libcurl ends it at its
  // next progress call.
  const auto cancel = [&exchange] { exchange->cancelled = true; };
  switch (RunHelperWhilePumping(*exchange, work, pump, cancel, deadline, kCancelGrace, kPumpInterval)) {
    case HelperEnd::kDone:
      return exchange->result;
    case HelperEnd::kDoneAfterCancel:
      return {HttpGetEnd::kTimedOut, exchange->result.status, HttpFailure::kTimedOut,
              std::make_error_code(std::errc::timed_out)};
    case HelperEnd::kLeft:
      break;
  }
  return {HttpGetEnd::kTimedOut, 0, HttpFailure::kTimedOut, std::make_error_code(std::errc::timed_out)};
}

}  // namespace mimozabs
