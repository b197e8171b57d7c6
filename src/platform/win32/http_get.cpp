#include "platform/http_get.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/helper_exchange.h"
#include "platform/win32/http_get_seam.h"
#include "platform/win32/http_rules.h"
#include "platform/win32/windows_api.h"

#include <wincrypt.h>
#include <winhttp.h>

namespace mimozabs {
namespace {

using Clock = std::chrono::steady_clock;
using win32::BodyLength;
using std::chrono::milliseconds;

// Newer than the headers of the oldest system the program runs on (Windows 7).
constexpr DWORD kAccessTypeAutomaticProxy = 4;          // WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, 8.1 and later
constexpr DWORD kSecureProtocolTls12 = 0x00000800;      // WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2
constexpr DWORD kSecureProtocolTls13 = 0x00002000;      // WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3
// What Wine's WinHTTP reports when a wait for data runs out (WSAETIMEDOUT).
constexpr DWORD kSocketTimedOut = 10060;
// How long the calling thread waits for a cancelled request to wind up.
// Windows ends a blocked call when its handle is closed; Wine's WinHTTP goes
// on reading until the server stops or its own time-out runs out, so the
// helper is then left to finish on its own (it touches nothing of the caller).
constexpr milliseconds kCancelGrace{1000};
constexpr milliseconds kPumpInterval{20};

std::error_code ErrorOf(DWORD code) { return std::error_code(static_cast<int>(code), std::system_category()); }

DWORD Milliseconds(milliseconds time) {
  return static_cast<DWORD>(std::clamp<milliseconds::rep>(time.count(), 1, 0x7FFFFFFF));
}

// Windows 8.1 (6.3) or later, as the system says, whatever the program's
// manifest claims (RtlGetVersion does not lie to old programs).
bool AutomaticProxyOffered() {
  using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return false;
  const auto get = reinterpret_cast<GetVersion>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")));
  if (get == nullptr) return false;
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (get(&version) != 0) return false;
  return version.dwMajorVersion > 6 || (version.dwMajorVersion == 6 && version.dwMinorVersion >= 3);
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

// A string that WinHTTP allocated, freed with GlobalFree.
struct GlobalText {
  wchar_t* text = nullptr;
  GlobalText() = default;
  GlobalText(const GlobalText&) = delete;
  GlobalText& operator=(const GlobalText&) = delete;
  ~GlobalText() {
    if (text != nullptr) ::GlobalFree(text);
  }
};

// One request, shared by the helper thread that runs it and the calling
// thread that may cancel it. The handles are closed once, by whichever comes
// first: the helper when it is done, the caller when the time is up (closing
// the request handle ends a blocked synchronous call of WinHTTP). Once
// closed, a handle's value may be given to the next page's request: the
// helper therefore never keeps one of its own, but takes the current one
// from here, under the lock, immediately before each call.
struct Exchange : HelperExchange {
  bool cancelled = false;
  HINTERNET session = nullptr;
  HINTERNET connection = nullptr;
  HINTERNET request = nullptr;
  // What the secure-failure notice said about the certificate.
  DWORD secureFlags = 0;
  // The request goes through a named proxy (not bypassed for its host).
  bool viaProxy = false;

  // Keeps `handle` (under the lock), closing what `slot` held before; false,
  // with it closed, when the request was cancelled meanwhile.
  bool Keep(HINTERNET& slot, HINTERNET handle) {
    std::lock_guard<std::mutex> lock(mutex);
    if (cancelled) {
      if (handle != nullptr) ::WinHttpCloseHandle(handle);
      return false;
    }
    if (slot != nullptr) ::WinHttpCloseHandle(slot);
    slot = handle;
    return true;
  }
  void CloseAll() {
    for (HINTERNET* h : {&request, &connection, &session}) {
      if (*h != nullptr) ::WinHttpCloseHandle(*h);
      *h = nullptr;
    }
  }
  bool Cancelled() {
    std::lock_guard<std::mutex> lock(mutex);
    return cancelled;
  }
  // The handle of `slot` for a call that may block (the lock cannot be held
  // through it: the caller needs it to cancel); none once cancelled.
  HINTERNET Current(HINTERNET& slot) {
    std::lock_guard<std::mutex> lock(mutex);
    return cancelled ? nullptr : slot;
  }
  HINTERNET Request() { return Current(request); }
  // Runs `call` with the handle of `slot` under the lock, for the calls that
  // do not wait for the network; false, without calling, once cancelled.
  template <typename Call>
  bool On(HINTERNET& slot, Call&& call) {
    std::lock_guard<std::mutex> lock(mutex);
    if (cancelled || slot == nullptr) return false;
    call(slot);
    return true;
  }
  template <typename Call>
  bool OnRequest(Call&& call) {
    return On(request, call);
  }
};

void CALLBACK OnStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID information, DWORD length) {
  if (status != WINHTTP_CALLBACK_STATUS_SECURE_FAILURE || context == 0) return;
  auto* exchange = reinterpret_cast<Exchange*>(context);
  if (information != nullptr && length >= sizeof(DWORD)) {
    exchange->secureFlags = *static_cast<const DWORD*>(information);
  }
}

HttpFailure FailureOf(DWORD code, const Exchange& exchange) {
  switch (code) {
    case ERROR_WINHTTP_TIMEOUT:
    case kSocketTimedOut:
      return HttpFailure::kTimedOut;
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return exchange.viaProxy ? HttpFailure::kProxy : HttpFailure::kNameNotFound;
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_CONNECTION_ERROR:
      if (exchange.viaProxy) return HttpFailure::kProxy;
      return code == ERROR_WINHTTP_CANNOT_CONNECT ? HttpFailure::kCannotConnect : HttpFailure::kBroken;
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
      return HttpFailure::kCertificateExpired;
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
      return HttpFailure::kCertificateWrongName;
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
      return HttpFailure::kCertificateUntrusted;
    case ERROR_WINHTTP_SECURE_FAILURE: {
      const DWORD flags = exchange.secureFlags;
      if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID) return HttpFailure::kCertificateExpired;
      if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID) return HttpFailure::kCertificateWrongName;
      if (flags & (WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA | WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CERT |
                   WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED | WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED)) {
        return HttpFailure::kCertificateUntrusted;
      }
      return HttpFailure::kSecureChannel;
    }
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED:
      return HttpFailure::kSecureChannel;
    case ERROR_WINHTTP_REDIRECT_FAILED:
      // Redirects are followed here, not by WinHTTP (which gives this when
      // its own count runs out).
      return HttpFailure::kTooManyRedirects;
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
    case ERROR_WINHTTP_HEADER_NOT_FOUND:
      return HttpFailure::kBroken;
    default:
      return HttpFailure::kOther;
  }
}

// The proxy that a session is opened with.
struct ProxyChoice {
  DWORD access = WINHTTP_ACCESS_TYPE_DEFAULT_PROXY;
  std::wstring proxy;
  std::wstring bypass;
};

// The user's proxy for the address on a system without the automatic mode
// (Windows 7 and 8.0): Internet Options, with its automatic detection or
// its configuration script resolved by WinHTTP (in a session of its own,
// kept in `exchange` meanwhile so that a cancel ends a slow discovery), and
// its bypass list; the session's default (WinHTTP's own setting, direct
// when none) when it names none.
ProxyChoice InternetOptionsProxy(Exchange& exchange, const std::wstring& address) {
  ProxyChoice choice;
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG options{};
  if (::WinHttpGetIEProxyConfigForCurrentUser(&options) == 0) return choice;
  GlobalText script, proxy, bypass;
  script.text = options.lpszAutoConfigUrl;
  proxy.text = options.lpszProxy;
  bypass.text = options.lpszProxyBypass;
  if (options.fAutoDetect || script.text != nullptr) {
    WINHTTP_AUTOPROXY_OPTIONS automatic{};
    if (script.text != nullptr) {
      automatic.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
      automatic.lpszAutoConfigUrl = script.text;
    }
    if (options.fAutoDetect) {
      automatic.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
      automatic.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    automatic.fAutoLogonIfChallenged = TRUE;
    HINTERNET finder = ::WinHttpOpen(L"mimozabs", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                     WINHTTP_NO_PROXY_BYPASS, 0);
    // Taken again from the exchange once kept: a cancel may have closed it already.
    const HINTERNET current =
        finder != nullptr && exchange.Keep(exchange.session, finder) ? exchange.Current(exchange.session) : nullptr;
    if (current != nullptr) {
      WINHTTP_PROXY_INFO found{};
      const bool resolved = ::WinHttpGetProxyForUrl(current, address.c_str(), &automatic, &found) != 0;
      (void)exchange.Keep(exchange.session, nullptr);  // closes the finder, unless a cancel did
      if (resolved) {
        GlobalText foundProxy, foundBypass;
        foundProxy.text = found.lpszProxy;
        foundBypass.text = found.lpszProxyBypass;
        if (found.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY && foundProxy.text != nullptr) {
          choice.access = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
          choice.proxy = foundProxy.text;
          if (foundBypass.text != nullptr) choice.bypass = foundBypass.text;
        } else {
          choice.access = WINHTTP_ACCESS_TYPE_NO_PROXY;
        }
        return choice;
      }
    }
    // A script that cannot be had or run: the named proxy, if any, as the
    // browsers fall back to.
  }
  if (proxy.text == nullptr || *proxy.text == L'\0') return choice;
  choice.access = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
  choice.proxy = proxy.text;
  if (bypass.text != nullptr) choice.bypass = bypass.text;
  return choice;
}

// The server's certificate from the request's handshake; none when no
// handshake went that far. Freed with CertFreeCertificateContext.
PCCERT_CONTEXT ServerCertificate(HINTERNET request) {
  PCCERT_CONTEXT certificate = nullptr;
  DWORD size = sizeof certificate;
  if (::WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &certificate, &size) == 0) return nullptr;
  return certificate;
}

// What is wrong with the server's certificate, when WinHTTP only says that
// the secure channel failed (as Wine does): the certificate of the failed
// handshake checked again by the system's chain policy for TLS servers. A
// diagnosis for the log only; nothing is ever accepted through it. Takes
// the certificate (and frees it).
HttpFailure DiagnoseCertificate(PCCERT_CONTEXT certificate, const std::wstring& host) {
  if (certificate == nullptr) return HttpFailure::kSecureChannel;
  HttpFailure failure = HttpFailure::kSecureChannel;
  CERT_CHAIN_PARA chainPara{};
  chainPara.cbSize = sizeof chainPara;
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  if (::CertGetCertificateChain(nullptr, certificate, nullptr, certificate->hCertStore, &chainPara, 0, nullptr,
                                &chain) != 0) {
    SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
    ssl.cbSize = sizeof ssl;
    ssl.dwAuthType = AUTHTYPE_SERVER;
    ssl.pwszServerName = const_cast<wchar_t*>(host.c_str());
    CERT_CHAIN_POLICY_PARA policy{};
    policy.cbSize = sizeof policy;
    policy.pvExtraPolicyPara = &ssl;
    CERT_CHAIN_POLICY_STATUS status{};
    status.cbSize = sizeof status;
    if (::CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status) != 0) {
      switch (static_cast<HRESULT>(status.dwError)) {
        case CERT_E_EXPIRED:
        case CERT_E_VALIDITYPERIODNESTING:
          failure = HttpFailure::kCertificateExpired;
          break;
        case CERT_E_CN_NO_MATCH:
          failure = HttpFailure::kCertificateWrongName;
          break;
        case CERT_E_UNTRUSTEDROOT:
        case CERT_E_CHAINING:
        case CERT_E_UNTRUSTEDTESTROOT:
        case CERT_E_REVOKED:
        case CERT_E_WRONG_USAGE:
        case TRUST_E_CERT_SIGNATURE:
          failure = HttpFailure::kCertificateUntrusted;
          break;
        default:
          break;
      }
    }
    ::CertFreeCertificateChain(chain);
  }
  ::CertFreeCertificateContext(certificate);
  return failure;
}

std::wstring QueryText(HINTERNET request, DWORD what) {
  DWORD size = 0;
  (void)::WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                              WINHTTP_NO_HEADER_INDEX);
  if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  if (::WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                            WINHTTP_NO_HEADER_INDEX) == 0) {
    return {};
  }
  text.resize(size / sizeof(wchar_t));
  return text;
}

// What the helper learns of an answer's head, read under the exchange's lock.
struct Head {
  bool read = false;
  int status = 0;
  std::wstring location;
  std::wstring rawHeaders;
  std::wstring contentEncoding;
};

Head ReadHead(HINTERNET request) {
  Head head;
  DWORD status = 0;
  DWORD size = sizeof status;
  if (::WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX) == 0) {
    return head;
  }
  head.read = true;
  head.status = static_cast<int>(status);
  head.location = QueryText(request, WINHTTP_QUERY_LOCATION);
  head.rawHeaders = QueryText(request, WINHTTP_QUERY_RAW_HEADERS_CRLF);
  head.contentEncoding = QueryText(request, WINHTTP_QUERY_CONTENT_ENCODING);
  return head;
}

// Where a failed call happened, for telling its reason.
enum class Phase {
  kRequest,    // opening, connecting, the TLS handshake, the request, the answer's head
  kBody,       // the answer's head came; its body broke off
};

// The request itself, synchronous WinHTTP on the helper thread. Every wait
// is cut to what is left of the time; the time is checked between reads.
// Redirects are followed here (at most limits.maxRedirects, never from https
// down to http), so that each end has a reason of its own.
HttpGetResult Run(Exchange& exchange, const std::wstring& address, const Target& first, const HttpGetLimits& limits,
                  Clock::time_point deadline, const HttpReceiver& receiver) {
  using http_get_seam::HelperAt;
  using http_get_seam::Step;
  const auto wait = [&] {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    return Milliseconds(std::min(limits.networkTimeout, left));
  };
  const auto cancelledResult = [](int status) {
    return HttpGetResult{HttpGetEnd::kTimedOut, status, HttpFailure::kTimedOut,
                         std::make_error_code(std::errc::timed_out)};
  };
  Target target = first;
  // Why a call failed, from its error (taken at once, before anything else
  // can change the thread's last error), the phase, and how long it waited.
  const auto failed = [&](DWORD code, int status, Phase phase, Clock::time_point callStart, DWORD callWait) {
    if (exchange.Cancelled() || Clock::now() >= deadline) {
      return HttpGetResult{HttpGetEnd::kTimedOut, status, HttpFailure::kTimedOut, ErrorOf(code)};
    }
    HttpFailure failure = FailureOf(code, exchange);
    if (phase == Phase::kBody && failure != HttpFailure::kTimedOut) {
      failure = HttpFailure::kIncomplete;
    } else if (target.secure && (failure == HttpFailure::kSecureChannel || failure == HttpFailure::kBroken)) {
      PCCERT_CONTEXT certificate = nullptr;
      (void)exchange.OnRequest([&](HINTERNET request) { certificate = ServerCertificate(request); });
      const auto waited = std::chrono::duration_cast<milliseconds>(Clock::now() - callStart);
      if (certificate == nullptr && callWait != 0 &&
          waited.count() >= static_cast<milliseconds::rep>(callWait) * 9 / 10) {
        // No certificate ever came and the wait ran out: the hello was
        // never answered, which is no answer, not a TLS fault.
        failure = HttpFailure::kTimedOut;
      } else if (failure == HttpFailure::kSecureChannel) {
        failure = DiagnoseCertificate(certificate, target.host);
        certificate = nullptr;
      }
      if (certificate != nullptr) ::CertFreeCertificateContext(certificate);
    }
    const HttpGetEnd end = failure == HttpFailure::kTimedOut ? HttpGetEnd::kTimedOut : HttpGetEnd::kFailed;
    return HttpGetResult{end, status, failure, ErrorOf(code)};
  };
  const auto failedNow = [&](int status) { return failed(::GetLastError(), status, Phase::kRequest, Clock::now(), 0); };

  const bool automatic = AutomaticProxyOffered();
  ProxyChoice proxy;
  HINTERNET session = nullptr;
  if (automatic) {
    session = ::WinHttpOpen(L"mimozabs", kAccessTypeAutomaticProxy, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  } else {
    proxy = InternetOptionsProxy(exchange, address);
    if (exchange.Cancelled()) return cancelledResult(0);
    const bool named = proxy.access == WINHTTP_ACCESS_TYPE_NAMED_PROXY;
    session = ::WinHttpOpen(L"mimozabs", proxy.access, named ? proxy.proxy.c_str() : WINHTTP_NO_PROXY_NAME,
                            named && !proxy.bypass.empty() ? proxy.bypass.c_str() : WINHTTP_NO_PROXY_BYPASS, 0);
  }
  if (session == nullptr && automatic) {
    session = ::WinHttpOpen(L"mimozabs", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                            WINHTTP_NO_PROXY_BYPASS, 0);
  }
  if (session == nullptr) return failedNow(0);
  if (!exchange.Keep(exchange.session, session)) return cancelledResult(0);
  const DWORD step = wait();
  bool timeoutsSet = false;
  DWORD timeoutsError = 0;
  if (!exchange.On(exchange.session, [&](HINTERNET handle) {
        // TLS 1.2 and 1.3 by name: Windows 7 and 8.0 offer only TLS 1.0
        // unless asked; a system without 1.3 refuses the pair and gets 1.2 alone.
        DWORD protocols = kSecureProtocolTls12 | kSecureProtocolTls13;
        if (::WinHttpSetOption(handle, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols) == 0) {
          protocols = kSecureProtocolTls12;
          (void)::WinHttpSetOption(handle, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);
        }
        const int each = static_cast<int>(step);
        timeoutsSet = ::WinHttpSetTimeouts(handle, each, each, each, each) != 0;
        if (!timeoutsSet) timeoutsError = ::GetLastError();
      })) {
    return cancelledResult(0);
  }
  if (!timeoutsSet) return failed(timeoutsError, 0, Phase::kRequest, Clock::now(), 0);

  std::wstring url = address;
  Head head;
  for (int redirects = 0;; ++redirects) {
    const bool named = proxy.access == WINHTTP_ACCESS_TYPE_NAMED_PROXY;
    // A host that the bypass list names is fetched directly, said so to
    // WinHTTP as well, so that its failures are never put on the proxy.
    const bool bypassed = named && win32::BypassListNames(proxy.bypass, target.host, target.port);
    exchange.viaProxy = named && !bypassed;
    if (!exchange.Keep(exchange.request, nullptr)) return cancelledResult(0);
    HINTERNET connection = nullptr;
    DWORD openError = 0;
    if (!exchange.On(exchange.session, [&](HINTERNET handle) {
          connection = ::WinHttpConnect(handle, target.host.c_str(), target.port, 0);
          if (connection == nullptr) openError = ::GetLastError();
        })) {
      return cancelledResult(0);
    }
    if (connection == nullptr) return failed(openError, 0, Phase::kRequest, Clock::now(), 0);
    if (!exchange.Keep(exchange.connection, connection)) return cancelledResult(0);
    HINTERNET request = nullptr;
    if (!exchange.On(exchange.connection, [&](HINTERNET handle) {
          request = ::WinHttpOpenRequest(handle, L"GET", target.object.c_str(), nullptr, WINHTTP_NO_REFERER,
                                         WINHTTP_DEFAULT_ACCEPT_TYPES, target.secure ? WINHTTP_FLAG_SECURE : 0);
          if (request == nullptr) openError = ::GetLastError();
        })) {
      return cancelledResult(0);
    }
    if (request == nullptr) return failed(openError, 0, Phase::kRequest, Clock::now(), 0);
    if (!exchange.Keep(exchange.request, request)) return cancelledResult(0);
    bool optionsSet = false;
    if (!exchange.OnRequest([&](HINTERNET handle) {
          DWORD_PTR context = reinterpret_cast<DWORD_PTR>(&exchange);
          (void)::WinHttpSetOption(handle, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
          (void)::WinHttpSetStatusCallback(handle, OnStatus, WINHTTP_CALLBACK_FLAG_SECURE_FAILURE, 0);
          DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
          (void)::WinHttpSetOption(handle, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
          if (bypassed) {
            WINHTTP_PROXY_INFO direct{};
            direct.dwAccessType = WINHTTP_ACCESS_TYPE_NO_PROXY;
            (void)::WinHttpSetOption(handle, WINHTTP_OPTION_PROXY, &direct, sizeof direct);
          }
          DWORD responseWait = wait();
          optionsSet = ::WinHttpSetOption(handle, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseWait,
                                          sizeof responseWait) != 0;
          if (!optionsSet) openError = ::GetLastError();
        })) {
      return cancelledResult(0);
    }
    if (!optionsSet) return failed(openError, 0, Phase::kRequest, Clock::now(), 0);

    static const wchar_t kHeaders[] = L"Accept-Encoding: identity\r\n";
    HelperAt(Step::kSend);
    HINTERNET current = exchange.Request();
    if (current == nullptr) return cancelledResult(0);
    const DWORD sendWait = wait();
    Clock::time_point callStart = Clock::now();
    if (::WinHttpSendRequest(current, kHeaders, static_cast<DWORD>(-1L), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) == 0) {
      return failed(::GetLastError(), 0, Phase::kRequest, callStart, sendWait);
    }
    HelperAt(Step::kReceive);
    current = exchange.Request();
    if (current == nullptr) return cancelledResult(0);
    callStart = Clock::now();
    if (::WinHttpReceiveResponse(current, nullptr) == 0) {
      return failed(::GetLastError(), 0, Phase::kRequest, callStart, sendWait);
    }
    DWORD headError = 0;
    if (!exchange.OnRequest([&](HINTERNET handle) {
          head = ReadHead(handle);
          if (!head.read) headError = ::GetLastError();
        })) {
      return cancelledResult(0);
    }
    if (!head.read) return failed(headError, 0, Phase::kRequest, Clock::now(), 0);
    if (!win32::IsRedirectStatus(head.status) || head.location.empty()) break;
    if (redirects >= limits.maxRedirects) return {HttpGetEnd::kFailed, head.status, HttpFailure::kTooManyRedirects, {}};
    const std::optional<std::wstring> next = win32::ResolveLocation(url, head.location);
    Target nextTarget;
    // A Location that is no address, or leads anywhere but http or https.
    if (!next || !Split(*next, nextTarget)) return {HttpGetEnd::kFailed, head.status, HttpFailure::kBroken, {}};
    if (target.secure && !nextTarget.secure) {
      return {HttpGetEnd::kFailed, head.status, HttpFailure::kInsecureRedirect, {}};
    }
    url = *next;
    target = nextTarget;
  }

  const int code = head.status;
  if (code == 407) return {HttpGetEnd::kFailed, code, HttpFailure::kProxy, {}};
  // WinHTTP takes the first of two lengths and ends a body cut short of its
  // length without an error: both are checked here.
  const bool bodyless = code == 204 || code == 304 || (code >= 100 && code < 200);
  const BodyLength length = bodyless ? BodyLength{} : win32::BodyLengthOf(head.rawHeaders);
  if (length.kind == BodyLength::kConflicting) return {HttpGetEnd::kFailed, code, HttpFailure::kIncomplete, {}};
  if (length.kind == BodyLength::kMalformed) return {HttpGetEnd::kFailed, code, HttpFailure::kBroken, {}};
  HttpAnswer answer;
  answer.status = code;
  answer.contentEncoding = win32::Narrow(head.contentEncoding);
  {
    std::lock_guard<std::mutex> lock(exchange.mutex);
    if (exchange.cancelled) return cancelledResult(code);
    if (!receiver.answer(answer)) return {HttpGetEnd::kStopped, code, HttpFailure::kNone, {}};
  }

  std::uint64_t received = 0;
  const auto finished = [&]() -> HttpGetResult {
    if (length.kind == BodyLength::kKnown && received != length.bytes) {
      return {HttpGetEnd::kFailed, code, HttpFailure::kIncomplete, {}};
    }
    return {HttpGetEnd::kComplete, code, HttpFailure::kNone, {}};
  };
  constexpr DWORD kPiece = 1 << 16;
  auto buffer = std::make_unique<char[]>(kPiece);
  for (;;) {
    if (Clock::now() >= deadline) return cancelledResult(code);
    HelperAt(Step::kQueryData);
    DWORD receiveWait = wait();
    if (!exchange.OnRequest([&](HINTERNET handle) {
          (void)::WinHttpSetOption(handle, WINHTTP_OPTION_RECEIVE_TIMEOUT, &receiveWait, sizeof receiveWait);
        })) {
      return cancelledResult(code);
    }
    // Waits for what has come (a read of a whole piece would wait for the
    // piece, however slowly it trickles in).
    const HINTERNET current = exchange.Request();
    if (current == nullptr) return cancelledResult(code);
    DWORD ready = 0;
    const Clock::time_point callStart = Clock::now();
    if (::WinHttpQueryDataAvailable(current, &ready) == 0) {
      return failed(::GetLastError(), code, Phase::kBody, callStart, receiveWait);
    }
    if (ready == 0) return finished();
    HelperAt(Step::kRead);
    // What has come is read and handed over under the lock: the read does
    // not wait (it takes no more than is there), and once the caller has
    // cancelled, nothing is read on a handle that may be another page's and
    // no piece reaches the receiver (its file may be gone).
    DWORD got = 0;
    DWORD readError = 0;
    {
      std::lock_guard<std::mutex> lock(exchange.mutex);
      if (exchange.cancelled || exchange.request == nullptr) return cancelledResult(code);
      if (::WinHttpReadData(exchange.request, buffer.get(), std::min(ready, kPiece), &got) == 0) {
        readError = ::GetLastError();
      } else if (got != 0) {
        received += got;
        if (!receiver.body(std::string_view(buffer.get(), got))) {
          return {HttpGetEnd::kStopped, code, HttpFailure::kNone, {}};
        }
      }
    }
    if (readError != 0) return failed(readError, code, Phase::kBody, Clock::now(), 0);
    if (got == 0) return finished();
  }
}

}  // namespace

HttpGetResult HttpGet(const std::string& address, const HttpGetLimits& limits, const HttpReceiver& receiver,
                      const std::function<void()>& pump) {
  const Clock::time_point deadline = Clock::now() + limits.timeLimit;
  const std::wstring wide = win32::Widen(address);
  Target target;
  if (!Split(wide, target)) {
    return {HttpGetEnd::kFailed, 0, HttpFailure::kOther, std::make_error_code(std::errc::invalid_argument)};
  }
  auto exchange = std::make_shared<Exchange>();
  auto result = std::make_shared<HttpGetResult>();
  // The receiver is used only under the exchange's lock and never after a
  // cancel, so the helper may outlive this call (a request that WinHTTP
  // does not let go of after its handles are closed) without touching it.
  const auto work = [exchange, result, wide, target, limits, deadline, &receiver] {
    HttpGetResult r = Run(*exchange, wide, target, limits, deadline, receiver);
    std::lock_guard<std::mutex> lock(exchange->mutex);
    exchange->CloseAll();
    *result = r;
    exchange->done = true;
    exchange->ended.notify_all();
    http_get_seam::HelperAt(http_get_seam::Step::kEnded);
  };
  // The time is up in whatever phase the request is: closing its handles
  // ends the blocked call, which then fails and winds up.
  const auto cancel = [&exchange] {
    exchange->cancelled = true;
    exchange->CloseAll();
  };
  switch (RunHelperWhilePumping(*exchange, work, pump, cancel, deadline, kCancelGrace, kPumpInterval)) {
    case HelperEnd::kDone:
      return *result;
    case HelperEnd::kDoneAfterCancel:
      return {HttpGetEnd::kTimedOut, result->status, HttpFailure::kTimedOut, std::make_error_code(std::errc::timed_out)};
    case HelperEnd::kLeft:
      break;
  }
  return {HttpGetEnd::kTimedOut, 0, HttpFailure::kTimedOut, std::make_error_code(std::errc::timed_out)};
}

}  // namespace mimozabs
