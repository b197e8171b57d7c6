/*
 * Derives a chart page's cache path and its fetch address from the same panel, day and start hour.
 * The path takes its file name from CachePageName, while the address splits the day into calendar
 * fields and formats them here.
 */
#include "fetch/cache_names.h"

#include <cstdio>

#include "platform/paths.h"

namespace mimozabs {
namespace {

struct Ymd {
  int year;
  unsigned month;
  unsigned day;
};

Ymd Split(Date day) {
  const std::chrono::year_month_day ymd{day};
  return {static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
          static_cast<unsigned>(ymd.day())};
}

}  // namespace

std::string CacheFolder(const std::string& dataDir) { return JoinPath(JoinPath(dataDir, "Cache"), "BSD"); }

std::string CacheFileName(int panel, Date day, int hour) { return CachePageName::Of(panel, day, hour).Format(); }

std::string CacheFilePath(const std::string& dataDir, int panel, Date day, int hour) {
  return JoinPath(CacheFolder(dataDir), CacheFileName(panel, day, hour));
}

std::string ChartPageAddress(const std::string& base, int panel, Date day, int hour) {
  const Ymd d = Split(day);
  char text[64];
  // Panel 2 on 5 January 2010 at 17 gives "/chart/bs2.action?head=201001051700&span=12".
  std::snprintf(text, sizeof text, "/chart/bs%d.action?head=%04d%02u%02u%02d00&span=12", panel,
                d.year, d.month, d.day, hour);
  return base + text;
}

}  // namespace mimozabs
