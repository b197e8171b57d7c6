#include "fetch/system_downloader.h"

#include "fetch/winhttp_downloader.h"
#include "platform/http_get.h"

namespace mimozabs {

std::unique_ptr<Downloader> MakeSystemDownloader(const WgetSettings& settings) {
  if (HttpGetAvailable()) {
    WinHttpSettings limits;
    limits.networkTimeout = std::chrono::seconds(settings.networkTimeoutSeconds);
    limits.timeLimit = settings.timeLimit;
    limits.outputLimitBytes = settings.outputLimitBytes;
    return std::make_unique<WinHttpDownloader>(limits);
  }
  return std::make_unique<WgetDownloader>(settings);
}

}  // namespace mimozabs
