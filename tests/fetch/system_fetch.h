// A chart page fetched as the pass fetches it, with the build's own
// downloader (fetch/system_downloader.h), real time and a scripted view,
// into a cache in a scratch folder; what the fetcher logs is kept.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "fetch/fetch_fakes.h"
#include "fetch/fetch_page.h"
#include "fetch/system_downloader.h"
#include "platform/clock.h"
#include "platform/scratch_folder.h"
#include "platform/sleeper.h"
#include "support/fake_view.h"

namespace mimozabs::testing {

class SystemFetch {
 protected:
  void MakeFolders() {
    std::filesystem::create_directories(tempFolder);
    std::filesystem::create_directories(cache);
  }
  // One fetch of `address` into `cached`, with a downloader of its own.
  std::uint64_t FetchWithSystemDownloader(const std::string& address, const std::string& cached,
                                          const DownloadSettings& settings) {
    const std::unique_ptr<Downloader> downloader = MakeSystemDownloader(settings);
    ChartPageFetcher fetcher(
        {view, flags, log, SystemClock(), SystemSleeper(), *downloader, lastFetchTime, tempFolder});
    return fetcher.FetchPage(address, cached);
  }

  testing_support::ScratchFolder scratch;
  std::string tempFolder = scratch.path() + "tmp/";
  std::string cache = scratch.path() + "Cache/BSD";
  FakeView view;
  TransportFlags flags;
  FakeLog log;
  LocalMillis lastFetchTime{};
};

}  // namespace mimozabs::testing
