// The listings site's base address (scheme and host, no trailing "/"): chart
// page addresses and programme page addresses are built on it. One rule for
// the address serves the pass, which reads it from the host settings, and the
// setup dialog, which checks what the user typed.
#pragma once

#include <string>
#include <string_view>

#include "core/host_settings.h"

namespace mimozabs {

// The compiled-in base. It uses the reserved .example domain, so that nothing
// is ever sent to a stranger's host; the sample site, the demo and the tests
// point the plug-in elsewhere through the host setting below.
inline constexpr const char kDefaultListingsSiteBase[] = "https://tvmimoza.example";

// The host setting in section "TSetup" that overrides the base.
inline constexpr const char kSiteBaseSettingKey[] = "mimozabs_site_base";

// The address without the blanks and control characters around it.
std::string_view TrimmedSiteBase(std::string_view address);

// True for an address the plug-in may fetch from: "http://" or "https://"
// (in any letter case), a host (a name of letters, digits, "-" and dots, an
// IPv4 address, or an IPv6 address in brackets), an optional port from 1 to
// 65535 and an optional "/". Nothing else: no user information, path, query
// or fragment. Blanks around it are not allowed here (TrimmedSiteBase).
bool IsListingsSiteBase(std::string_view address);

// The base in force: the host setting when it is not blank, else the
// compiled-in one; trailing "/" removed. A setting that is not a listings
// site address (IsListingsSiteBase) is an error (std::runtime_error, its
// message in Shift-JIS naming the setting): nothing is fetched from it.
std::string ListingsSiteBase(const HostSettings& settings);

}  // namespace mimozabs
