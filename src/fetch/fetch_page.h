// Fetching one chart page into the page cache: the downloader writes into a
// reserved temporary file, which is copied into the cache when bytes came.
// Fetch starts are spaced, and every wait lets the window's messages run.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/log_sink.h"
#include "core/pass_view.h"
#include "fetch/downloader.h"
#include "fetch/page_fetcher.h"
#include "platform/clock.h"
#include "platform/sleeper.h"

namespace mimozabs {

// Least time between the starts of two fetches, and the step of its wait.
inline constexpr std::chrono::milliseconds kFetchSpacing{900};
inline constexpr std::chrono::milliseconds kFetchSpacingStep{100};
// The settling pause after each fetch: five steps, messages before each.
inline constexpr int kSettleSteps = 5;
inline constexpr std::chrono::milliseconds kSettleStep{100};

struct FetchPageInputs {
  PassView& view;
  const TransportFlags& flags;
  LogSink& log;
  const Clock& clock;
  Sleeper& sleeper;
  Downloader& downloader;
  // Start of the last fetch (the controller's LastFetchTime); updated here.
  LocalMillis& lastFetchTime;
  // Where the temporary files go (ending in "/"): GetTempFolder() in the pass.
  std::string tempFolder;
};

// Every "&" of the address becomes "&amp;", the inserted text not searched
// again: the listings site is asked with "00&amp;span=12".
std::string RewriteAmpersands(const std::string& address);

class ChartPageFetcher : public PageFetcher {
 public:
  explicit ChartPageFetcher(FetchPageInputs inputs) : in_(std::move(inputs)) {}

  // 0 at once when a stop was requested. The cache file is replaced only
  // when the downloader delivered at least one byte; a copy that fails is
  // logged as `file` + "書き込みエラー" and the size is still returned.
  std::uint64_t FetchPage(const std::string& address, const std::string& file) override;

 private:
  void Pump() { in_.view.ProcessPendingMessages(); }
  // The downloader's reason for a page that delivered nothing, as an error
  // line, once per distinct reason in the fetcher's life (one pass).
  void ReportFailure(const DownloadFailure& failure);

  FetchPageInputs in_;
  std::vector<DownloadFailure> reported_;
};

}  // namespace mimozabs
