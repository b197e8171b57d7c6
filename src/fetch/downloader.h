// The external downloader: one run writes the response of an address into a
// file, while the window's pump keeps running.
#pragma once

#include <functional>
#include <string>

#include "fetch/download_failure.h"

namespace mimozabs {

class Downloader {
 public:
  virtual ~Downloader() = default;
  // Runs the downloader on `address` (UTF-8) with `outputFile` (UTF-8 path)
  // as its output and returns when it has ended; `pump` runs while it waits.
  // False when the run was given up (its time limit ran out) or killed by a
  // signal: whatever it wrote then counts for nothing. A downloader that cannot be started
  // simply writes nothing.
  virtual bool Download(const std::string& address, const std::string& outputFile,
                        const std::function<void()>& pump) = 0;
  // Why the last run delivered nothing (kNone when it delivered, or when the
  // downloader cannot tell).
  virtual DownloadFailure LastFailure() const { return {}; }
};

}  // namespace mimozabs
