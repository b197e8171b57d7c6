// Names of the page cache and of the chart pages: where a page of a panel,
// day and start hour is kept, and the address it is fetched from.
#pragma once

#include <string>

#include "platform/clock.h"
#include "text/cache_page_name.h"

namespace mimozabs {

// The cache folder below the data folder (no trailing "/"): DataDir + "/Cache/BSD".
std::string CacheFolder(const std::string& dataDir);

// CachePageName::Of(panel, day, hour).Format(): panel 2, 5 January, 17:00
// gives mimozabs2010517.html.
std::string CacheFileName(int panel, Date day, int hour);

// CacheFolder(dataDir) + "/" + CacheFileName(...).
std::string CacheFilePath(const std::string& dataDir, int panel, Date day, int hour);

// base + "/chart/bs" + panel + ".action?head=" + yyyymmdd + hh + "00&span=12".
std::string ChartPageAddress(const std::string& base, int panel, Date day, int hour);

}  // namespace mimozabs
