// The one place that chooses the downloader of a build: the system's HTTP
// client in the program (WinHTTP on Windows, libcurl on Linux), judged by
// the same rules in both (fetch/http_downloader.h).
#pragma once

#include <memory>

#include "fetch/downloader.h"
#include "fetch/http_downloader.h"

namespace mimozabs {

std::unique_ptr<Downloader> MakeSystemDownloader(const DownloadSettings& settings);

}  // namespace mimozabs
