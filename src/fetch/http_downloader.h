// The system's HTTP client (platform/http_get.h: WinHTTP on Windows, libcurl
// on Linux) as the downloader, in the program itself: no command line,
// nothing started. The request runs on a helper thread while the window's
// pump keeps running. Both builds judge the answer here, by one set of rules.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "fetch/downloader.h"
#include "platform/http_get.h"

namespace mimozabs {

struct DownloadSettings {
  // Name lookup, connecting, and each wait for data: a chart page of the
  // site answers within a second or two, so ten seconds of silence means
  // the site is not answering.
  std::chrono::milliseconds networkTimeout{std::chrono::seconds(10)};
  // The whole request: a page of a few hundred kilobytes takes seconds even
  // on a slow line, so a fetch still going after 30 s is given up and counts
  // as no bytes (a site that trickles a byte now and then). It also bounds a
  // whole unreachable plan.
  std::chrono::milliseconds timeLimit{std::chrono::seconds(30)};
  // A chart page is a few hundred kilobytes; an answer that grows past this
  // (coded or decoded) is not one. It is ended and counts as nothing.
  std::uint64_t outputLimitBytes = 16u << 20;
  // CA certificates trusted in place of the system's; only tests set it
  // (platform/http_get.h).
  std::string testCaFile;
};

// Only these statuses are a page: 200, and 203 (a proxy's copy of it).
bool IsPageStatus(int status);
// Why an answer of `status` is no page: kNone for a page status, kEmpty for
// 204 (the site has nothing), else kHttpStatus with the status (a 206, any
// other 2xx, a redirect not followed, an error).
DownloadFailure StatusRefusal(int status);

// What one request came to, as the downloader saw it.
struct DownloadOutcome {
  HttpGetEnd end = HttpGetEnd::kFailed;  // the transport's end
  HttpFailure failure = HttpFailure::kNone;
  DownloadFailure refused;               // why the receiver ended the request
  bool tooLarge = false;
  bool writeFailed = false;
  bool closeFailed = false;
  std::uint64_t written = 0;             // decoded bytes in the file
  std::string_view tail;                 // the document's last bytes
};

// The page counts (kNone) only when the transport brought the body to its
// end, something came, and its document is whole; else why not.
DownloadFailure JudgeDownload(const DownloadOutcome& outcome);

class HttpDownloader : public Downloader {
 public:
  explicit HttpDownloader(DownloadSettings settings) : settings_(std::move(settings)) {}
  // The body of a 200 or 203 answer goes into `outputFile` (never through a
  // link planted under its name), a gzip or deflate coding undone as it
  // arrives. The page counts only when it is whole: the transport says the
  // body came to its end (its length, its last chunk), it is not empty, and
  // its document ends as a whole page does (fetch/page_end.h). Anything
  // else is a failed fetch with its reason, and whatever was written counts
  // for nothing (false).
  bool Download(const std::string& address, const std::string& outputFile,
                const std::function<void()>& pump) override;
  DownloadFailure LastFailure() const override { return failure_; }

 private:
  DownloadSettings settings_;
  DownloadFailure failure_;
};

}  // namespace mimozabs
