#include "platform/win32/http_rules.h"

#include <cwctype>
#include <vector>

namespace mimozabs::win32 {
namespace {

std::wstring_view Trim(std::wstring_view text) {
  while (!text.empty() && (text.front() == L' ' || text.front() == L'\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == L' ' || text.back() == L'\t' || text.back() == L'\r')) {
    text.remove_suffix(1);
  }
  return text;
}

bool EqualNoCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  }
  return true;
}

// `text` against `pattern`, "*" matching any run, without case.
bool WildcardMatch(std::wstring_view pattern, std::wstring_view text) {
  std::size_t p = 0, t = 0, star = std::wstring_view::npos, from = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      from = t;
    } else if (p < pattern.size() && std::towlower(pattern[p]) == std::towlower(text[t])) {
      ++p;
      ++t;
    } else if (star != std::wstring_view::npos) {
      p = star + 1;
      t = ++from;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

// An entry's or a header's decimal number; none past 2^63 or with anything else.
std::optional<std::uint64_t> Decimal(std::wstring_view text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::uint64_t value = 0;
  for (const wchar_t c : text) {
    if (c < L'0' || c > L'9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - L'0');
  }
  return value;
}

// The path with its "." and ".." segments removed (RFC 3986, 5.2.4).
std::wstring RemoveDotSegments(std::wstring_view path) {
  std::vector<std::wstring_view> kept;
  std::size_t at = 0;
  const bool absolute = !path.empty() && path.front() == L'/';
  if (absolute) at = 1;
  bool endsInFolder = false;
  while (at <= path.size()) {
    std::size_t slash = path.find(L'/', at);
    if (slash == std::wstring_view::npos) slash = path.size();
    const std::wstring_view segment = path.substr(at, slash - at);
    endsInFolder = false;
    if (segment == L"..") {
      if (!kept.empty()) kept.pop_back();
      endsInFolder = true;
    } else if (segment == L".") {
      endsInFolder = true;
    } else {
      kept.push_back(segment);
    }
    at = slash + 1;
  }
  std::wstring out = absolute ? L"/" : L"";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i != 0) out += L'/';
    out.append(kept[i]);
  }
  if (endsInFolder && !kept.empty()) out += L'/';
  return out;
}

bool HasScheme(std::wstring_view reference) {
  if (reference.empty() || !std::iswalpha(reference.front())) return false;
  for (const wchar_t c : reference) {
    if (c == L':') return true;
    if (!(std::iswalnum(c) || c == L'+' || c == L'-' || c == L'.')) return false;
  }
  return false;
}

}  // namespace

BodyLength BodyLengthOf(std::wstring_view rawHeaders) {
  BodyLength length;
  bool chunked = false;
  bool first = true;
  while (!rawHeaders.empty()) {
    std::size_t end = rawHeaders.find(L'\n');
    if (end == std::wstring_view::npos) end = rawHeaders.size();
    const std::wstring_view line = rawHeaders.substr(0, end);
    rawHeaders.remove_prefix(end == rawHeaders.size() ? end : end + 1);
    if (first) {  // the status line
      first = false;
      continue;
    }
    const std::size_t colon = line.find(L':');
    if (colon == std::wstring_view::npos) continue;
    const std::wstring_view name = Trim(line.substr(0, colon));
    std::wstring_view value = Trim(line.substr(colon + 1));
    if (EqualNoCase(name, L"Transfer-Encoding")) {
      // Any coding at all ends the body by its own framing, never by a length.
      if (!value.empty()) chunked = true;
      continue;
    }
    if (!EqualNoCase(name, L"Content-Length")) continue;
    for (;;) {
      const std::size_t comma = value.find(L',');
      const std::optional<std::uint64_t> bytes = Decimal(Trim(value.substr(0, comma)));
      if (!bytes) {
        if (length.kind != BodyLength::kConflicting) length.kind = BodyLength::kMalformed;
      } else if (length.kind == BodyLength::kNone) {
        length = {BodyLength::kKnown, *bytes};
      } else if (length.kind == BodyLength::kKnown && length.bytes != *bytes) {
        length.kind = BodyLength::kConflicting;
      }
      if (comma == std::wstring_view::npos) break;
      value.remove_prefix(comma + 1);
    }
  }
  if (chunked) return {};
  return length;
}

bool IsRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::optional<std::wstring> ResolveLocation(std::wstring_view base, std::wstring_view location) {
  location = Trim(location);
  const std::size_t fragment = location.find(L'#');
  if (fragment != std::wstring_view::npos) location = location.substr(0, fragment);
  const std::size_t schemeEnd = base.find(L"://");
  if (schemeEnd == std::wstring_view::npos || !HasScheme(base)) return std::nullopt;
  const std::size_t authorityEnd = base.find_first_of(L"/?#", schemeEnd + 3);
  const std::wstring_view origin = base.substr(0, authorityEnd);
  std::wstring_view rest = authorityEnd == std::wstring_view::npos ? L"" : base.substr(authorityEnd);
  rest = rest.substr(0, rest.find(L'#'));
  const std::wstring_view basePath = rest.substr(0, rest.find(L'?'));
  // The path of a reference and its query, dot segments taken out of the path.
  const auto withPath = [](std::wstring_view prefix, std::wstring_view pathAndQuery) {
    const std::size_t query = pathAndQuery.find(L'?');
    std::wstring path = RemoveDotSegments(pathAndQuery.substr(0, query));
    if (path.empty()) path = L"/";
    std::wstring out(prefix);
    out += path;
    if (query != std::wstring_view::npos) out.append(pathAndQuery.substr(query));
    return out;
  };
  if (HasScheme(location)) {
    const std::size_t end = location.find(L"://");
    if (end == std::wstring_view::npos || location.find(L':') < end) return std::wstring(location);
    const std::size_t pathAt = location.find_first_of(L"/?", end + 3);
    if (pathAt == std::wstring_view::npos) return std::wstring(location) + L"/";
    return withPath(location.substr(0, pathAt), location.substr(pathAt));
  }
  if (location.starts_with(L"//")) {
    const std::wstring_view scheme = base.substr(0, schemeEnd + 1);
    const std::size_t pathAt = location.find_first_of(L"/?", 2);
    std::wstring prefix(scheme);
    if (pathAt == std::wstring_view::npos) return prefix.append(location) + L"/";
    prefix.append(location.substr(0, pathAt));
    return withPath(prefix, location.substr(pathAt));
  }
  const std::wstring_view folder = basePath.empty() ? L"/" : basePath;
  if (location.empty()) return withPath(origin, std::wstring(folder) + std::wstring(rest.substr(basePath.size())));
  if (location.front() == L'/') return withPath(origin, location);
  if (location.front() == L'?') return withPath(origin, std::wstring(folder) + std::wstring(location));
  const std::wstring merged = std::wstring(folder.substr(0, folder.rfind(L'/') + 1)) + std::wstring(location);
  return withPath(origin, merged);
}

bool BypassListNames(std::wstring_view bypassList, std::wstring_view host, unsigned port) {
  while (!bypassList.empty()) {
    const std::size_t end = bypassList.find_first_of(L"; ,\t\r\n");
    std::wstring_view entry = bypassList.substr(0, end);
    bypassList.remove_prefix(end == std::wstring_view::npos ? bypassList.size() : end + 1);
    if (entry.empty()) continue;
    if (EqualNoCase(entry, L"<local>")) {
      if (host.find(L'.') == std::wstring_view::npos && host.find(L':') == std::wstring_view::npos) return true;
      continue;
    }
    const std::size_t scheme = entry.find(L"://");
    if (scheme != std::wstring_view::npos) entry.remove_prefix(scheme + 3);
    // A port after the last colon of a name, or after "]" of an IPv6 address.
    const std::size_t colon = entry.rfind(L':');
    const std::size_t bracket = entry.rfind(L']');
    if (colon != std::wstring_view::npos && (bracket == std::wstring_view::npos || colon > bracket) &&
        entry.find(L':') == colon) {
      const std::optional<std::uint64_t> entryPort = Decimal(entry.substr(colon + 1));
      if (!entryPort || *entryPort != port) continue;
      entry = entry.substr(0, colon);
    }
    if (WildcardMatch(entry, host)) return true;
  }
  return false;
}

}  // namespace mimozabs::win32
