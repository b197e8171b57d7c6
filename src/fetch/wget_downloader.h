// GNU wget as the downloader, started from an argument vector (no shell) with
// its window hidden (standard streams to /dev/null).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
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

// The argument vector of one run: quiet, one try, the network time-out, the
// body to standard output ("-O -"), then "--" so that the address is never
// read as an option. The downloader connects standard output to the output
// file, which it opens itself without following a link (wget would follow
// one planted under the reserved name in a shared temporary folder).
std::vector<std::string> WgetArguments(const WgetSettings& settings, const std::string& address);

class WgetDownloader : public Downloader {
 public:
  explicit WgetDownloader(WgetSettings settings) : settings_(std::move(settings)) {}
  bool Download(const std::string& address, const std::string& outputFile,
                const std::function<void()>& pump) override;

 private:
  WgetSettings settings_;
};

}  // namespace mimozabs
