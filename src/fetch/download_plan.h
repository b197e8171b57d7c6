// The download plan and the page cache: which chart pages a pass fetches for
// which days, the re-use of existing pages, and the purge of cache pages whose
// day lies outside the days still of interest. Two phases of the pass.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/host_settings.h"
#include "core/log_sink.h"
#include "core/pass_view.h"
#include "fetch/page_fetcher.h"
#include "platform/clock.h"

namespace mimozabs {

inline constexpr int kPanelCount = 4;
inline constexpr int kStartHours[] = {5, 11, 17, 23};
// A fetch that yields fewer bytes counts as failed.
inline constexpr std::uint64_t kSmallestGoodPage = 5000;
// Failures further ahead than this many days after today end the plan.
inline constexpr int kFurthestReportedDay = 7;
// The purge keeps month-days from the Saturday before today to this many
// days after it.
inline constexpr int kPurgeWindowDays = 21;
// The most days a plan takes, however many "NoDLLAfterDays_Text" asks for:
// the purge keeps no page of a day more than three weeks ahead, and the
// site serves no chart that far ahead (the plan already ends at the first
// page it cannot serve past a week).
inline constexpr int kMostPlanDays = kPurgeWindowDays;

// What the two phases work with; the controller owns all of it.
struct DownloadInputs {
  PassView& view;
  TransportFlags& flags;
  LogSink& log;
  const Clock& clock;
  const HostSettings& settings;
  PageFetcher& fetcher;
  // The site base (ListingsSiteBase), Shift-JIS.
  std::string siteBase;
  // The host's data folder, UTF-8, no trailing "/".
  const std::string& dataDir;
  const int& dataSetCount;
  // The plan's days, set by DownloadCharts.
  Date& firstDay;
  Date& lastDay;
  // Full paths of the cache pages fetched or tried in this pass.
  std::vector<std::string>& fetchedPages;
};

// "NoDLLAfterDays_Text" as the plan reads it: the number of days from today,
// at most kMostPlanDays; 0 (through the first Sunday after today) when it is
// no number or not above 0.
int ReadDayCount(const HostSettings& settings);

// Deletes the cache pages whose month-day lies outside the window from the
// Saturday before today to 21 days after it. Skip or stop ends it.
void PurgeCache(DownloadInputs& in);

// Computes the plan, logs its start, and fetches its pages for every data
// set that takes BS programmes.
void DownloadCharts(DownloadInputs& in);

}  // namespace mimozabs
