// The system's HTTP client (WinHTTP, platform/http_get.h) as the downloader,
// in the program itself: no command line, nothing started. The request runs
// on a helper thread while the window's pump keeps running.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "fetch/downloader.h"

namespace mimozabs {

// The same limits as GNU wget's (fetch/wget_downloader.h), for the same reasons.
struct WinHttpSettings {
  // Name lookup, connecting, and each wait for data.
  std::chrono::milliseconds networkTimeout{std::chrono::seconds(10)};
  // The whole request: a run still going after it is given up.
  std::chrono::milliseconds timeLimit{std::chrono::seconds(30)};
  // An answer that grows past this is ended and counts as nothing.
  std::uint64_t outputLimitBytes = 16u << 20;
};

class WinHttpDownloader : public Downloader {
 public:
  explicit WinHttpDownloader(WinHttpSettings settings) : settings_(settings) {}
  // The body of a 2xx answer goes into `outputFile` (never through a link
  // planted under its name); any other status writes nothing, as wget saves no
  // error page. A gzip or deflate answer is stored decoded, or not at all.
  // False when the answer was cut off (time limit, size limit, a broken
  // connection or a failed write after some bytes): what was written then
  // counts for nothing.
  bool Download(const std::string& address, const std::string& outputFile,
                const std::function<void()>& pump) override;
  DownloadFailure LastFailure() const override { return failure_; }

 private:
  WinHttpSettings settings_;
  DownloadFailure failure_;
};

}  // namespace mimozabs
