// The rules that the Windows HTTP client applies to an answer on its own,
// where WinHTTP does not: the length a body must have, where a redirect
// leads, and whether the proxy's bypass list names a host. Plain text in,
// plain results out, so that each rule is tested without a network.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mimozabs::win32 {

// What the Content-Length headers of an answer say.
struct BodyLength {
  enum Kind {
    kNone,         // no Content-Length (chunked, or delimited by the close)
    kKnown,        // one length (said once, or said alike several times)
    kConflicting,  // two different lengths: the body's end cannot be known
    kMalformed,    // a length that is no number
  };
  Kind kind = kNone;
  std::uint64_t bytes = 0;  // of kKnown
};

// The length from the answer's raw header block (status line and header
// lines, as WinHTTP gives them with WINHTTP_QUERY_RAW_HEADERS_CRLF). Every
// Content-Length line counts, and each value of a comma list; an answer in
// chunks has no length of its own (Transfer-Encoding overrides it).
BodyLength BodyLengthOf(std::wstring_view rawHeaders);

// True for the statuses that redirect a GET elsewhere by their Location.
bool IsRedirectStatus(int status);

// The absolute address that a Location value leads to from `base` (an
// absolute http or https address): absolute, scheme-relative, path-absolute,
// query-only and relative references, dot segments removed, any fragment
// dropped. None when `base` is no address this can resolve against.
std::optional<std::wstring> ResolveLocation(std::wstring_view base, std::wstring_view location);

// True when the bypass list of a named proxy (entries split by ";", "," or
// blanks) names `host` at `port`: "<local>" for a name without a dot, a
// name or address compared without case, "*" wildcards, an entry's scheme
// ignored, its port (when it has one) compared. The request then goes
// directly, not through the proxy.
bool BypassListNames(std::wstring_view bypassList, std::wstring_view host, unsigned port);

}  // namespace mimozabs::win32
