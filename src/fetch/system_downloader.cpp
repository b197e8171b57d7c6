#include "fetch/system_downloader.h"

namespace mimozabs {

std::unique_ptr<Downloader> MakeSystemDownloader(const DownloadSettings& settings) {
  return std::make_unique<HttpDownloader>(settings);
}

}  // namespace mimozabs
