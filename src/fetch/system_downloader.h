// The one place that chooses the downloader of a build: the system's HTTP
// client where it has one (WinHTTP on Windows), else GNU wget.
#pragma once

#include <memory>

#include "fetch/downloader.h"
#include "fetch/wget_downloader.h"

namespace mimozabs {

// With the limits of `settings` in either case; its program and working
// folder serve wget only.
std::unique_ptr<Downloader> MakeSystemDownloader(const WgetSettings& settings);

}  // namespace mimozabs
