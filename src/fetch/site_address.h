// The listings site's base address (scheme and host, no trailing "/"): chart
// page addresses and programme page addresses are built on it.
#pragma once

#include <string>

#include "core/host_settings.h"

namespace mimozabs {

// The compiled-in base. It uses the reserved .example domain, so that nothing
// is ever sent to a stranger's host; the sample site, the demo and the tests
// point the plug-in elsewhere through the host setting below.
inline constexpr const char kDefaultListingsSiteBase[] = "https://tvmimoza.example";

// The host setting in section "TSetup" that overrides the base.
inline constexpr const char kSiteBaseSettingKey[] = "mimozabs_site_base";

// The base in force: the host setting when it is not blank, else the
// compiled-in one; trailing "/" removed.
std::string ListingsSiteBase(const HostSettings& settings);

}  // namespace mimozabs
