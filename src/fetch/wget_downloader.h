// GNU wget as the downloader, started from an argument vector (no shell) with
// its window hidden (standard streams to /dev/null).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fetch/downloader.h"

namespace mimozabs {

struct WgetSettings {
  // The program, looked up in PATH when it has no "/".
  std::string program = "wget";
  // wget's own network time-out (DNS, connect, and each read that waits for
  // data): a chart page of the site answers within a second or two, so ten
  // seconds of silence means the site is not answering.
  int networkTimeoutSeconds = 10;
  // The backstop for what wget's time-out cannot see, such as a site that
  // trickles a byte now and then: a page of a few hundred kilobytes takes
  // seconds even on a slow line, so a run still going after 30 s is given up
  // and counts as no bytes. It also bounds a whole unreachable plan.
  std::chrono::milliseconds timeLimit{std::chrono::seconds(30)};
  // A chart page is a few hundred kilobytes; an answer that grows past this
  // is not one, and reading it would take memory several times its size. The
  // run is ended and counts as no bytes.
  std::uint64_t outputLimitBytes = 16u << 20;
  // The working folder of the downloader (the program's own folder).
  std::string workingFolder;
};

// The argument vector of one run: one try, the network time-out, an
// uncompressed answer asked for, the answer's headers saved before its body
// (so that a compressed answer sent anyway is known and decoded), its
// messages into `logFile` (none when empty: quiet), no redirect followed
// (the downloader follows them itself, never from https to http), the answer to
// standard output ("-O -"), then "--" so that the address is never read as an
// option. The downloader connects standard output to the output file, which
// it opens itself without following a link (wget would follow one planted
// under the reserved name in a shared temporary folder). TLS, certificates
// and the proxy are wget's own (its https_proxy, http_proxy and no_proxy
// variables and .wgetrc).
std::vector<std::string> WgetArguments(const WgetSettings& settings, const std::string& address,
                                       const std::string& logFile = {});

// Why a run of wget failed, from its exit status and its messages (in the C
// locale); kNone for a run that ended well.
DownloadFailure WgetFailure(int exitStatus, std::string_view messages, const std::string& address);

// Where a run that stopped at a redirect ("--max-redirect=0") was sent, as a
// whole address resolved against `address`; empty when it was no redirect.
std::string RedirectTarget(std::string_view messages, const std::string& address);

// The body of a saved answer ("--save-headers": the status line and headers,
// an empty line, the body), with a gzip or deflate coding undone. Nothing
// when the headers are not there or the body cannot be decoded within
// `limit`; `failure` then says why.
std::optional<std::string> WgetAnswerBody(std::string_view saved, std::size_t limit, DownloadFailure& failure);

class WgetDownloader : public Downloader {
 public:
  explicit WgetDownloader(WgetSettings settings) : settings_(std::move(settings)) {}
  bool Download(const std::string& address, const std::string& outputFile,
                const std::function<void()>& pump) override;
  DownloadFailure LastFailure() const override { return failure_; }

 private:
  WgetSettings settings_;
  DownloadFailure failure_;
};

}  // namespace mimozabs
