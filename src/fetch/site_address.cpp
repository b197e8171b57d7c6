#include "fetch/site_address.h"

#include <stdexcept>

#include "platform/codec.h"

namespace mimozabs {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view lowerPrefix) {
  if (text.size() < lowerPrefix.size()) return false;
  for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lowerPrefix[i]) return false;
  }
  return true;
}

bool IsAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A host name or IPv4 address: labels of letters, digits and "-", none
// starting or ending in "-", joined by single dots.
bool IsHostName(std::string_view host) {
  if (host.empty() || host.front() == '.' || host.back() == '.') return false;
  char before = '.';
  for (const char c : host) {
    if (c == '.') {
      if (before == '.' || before == '-') return false;
    } else if (c == '-') {
      if (before == '.') return false;
    } else if (!IsAsciiAlnum(c)) {
      return false;
    }
    before = c;
  }
  return before != '-';
}

// "[" hex digits, colons (at least two) and dots (an embedded IPv4 part) "]".
bool IsBracketedIpv6(std::string_view host) {
  if (host.size() < 4 || host.front() != '[' || host.back() != ']') return false;
  int colons = 0;
  for (const char c : host.substr(1, host.size() - 2)) {
    if (c == ':') {
      ++colons;
    } else if (!IsHexDigit(c) && c != '.') {
      return false;
    }
  }
  return colons >= 2;
}

bool IsPort(std::string_view digits) {
  if (digits.empty() || digits.size() > 5) return false;
  long value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value >= 1 && value <= 65535;
}

}  // namespace

std::string_view TrimmedSiteBase(std::string_view address) {
  while (!address.empty() && static_cast<unsigned char>(address.front()) <= ' ') address.remove_prefix(1);
  while (!address.empty() && static_cast<unsigned char>(address.back()) <= ' ') address.remove_suffix(1);
  return address;
}

bool IsListingsSiteBase(std::string_view address) {
  std::string_view rest;
  if (StartsWithNoCase(address, "http://")) {
    rest = address.substr(7);
  } else if (StartsWithNoCase(address, "https://")) {
    rest = address.substr(8);
  } else {
    return false;
  }
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  // A port follows the last ":" that stands after the host; in a bracketed
  // IPv6 host the colons inside the brackets are the address's own.
  std::string_view host = rest;
  const std::size_t bracket = rest.rfind(']');
  const std::size_t colon = rest.rfind(':');
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    host = rest.substr(0, colon);
    if (!IsPort(rest.substr(colon + 1))) return false;
  }
  return IsHostName(host) || IsBracketedIpv6(host);
}

std::string ListingsSiteBase(const HostSettings& settings) {
  const std::string setting = settings.ReadHostSetting(kSiteBaseSettingKey);
  const std::string_view trimmed = TrimmedSiteBase(setting);
  if (trimmed.empty()) return kDefaultListingsSiteBase;
  if (!IsListingsSiteBase(trimmed)) {
    throw std::runtime_error(std::string(kSiteBaseSettingKey) + "=" + std::string(trimmed) +
                             Sj(u8": 番組表サイトのアドレスにできません (http:// か https:// "
                                u8"とホスト名、ポート番号だけにしてください)。ダウンロードしません"));
  }
  std::string base(trimmed);
  if (base.back() == '/') base.pop_back();
  return base;
}

}  // namespace mimozabs
