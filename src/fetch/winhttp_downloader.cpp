#include "fetch/winhttp_downloader.h"

#include "platform/files.h"
#include "platform/http_get.h"
#include "platform/pumped_call.h"

namespace mimozabs {

bool WinHttpDownloader::Download(const std::string& address, const std::string& outputFile,
                                 const std::function<void()>& pump) {
  // The reserved file, opened as wget's standard output would be; without
  // it nothing can be fetched, as when a downloader cannot be started.
  Result<File> output = File::CreateTruncate(outputFile);
  if (!output) return true;
  std::uint64_t written = 0;
  bool writeFailed = false;  // a failed write may have left part of its piece
  HttpReceiver receiver;
  receiver.status = [](int status) { return status >= 200 && status < 300; };
  receiver.body = [&](std::string_view bytes) {
    if (bytes.size() > settings_.outputLimitBytes - written) return false;
    if (output->WriteAll(bytes)) {
      writeFailed = true;
      return false;
    }
    written += bytes.size();
    return true;
  };
  const HttpGetLimits limits{settings_.networkTimeout, settings_.timeLimit};
  HttpGetResult result;
  (void)CallWhilePumping(
      [&] {
        result = HttpGet(address, limits, receiver);
        return result.error;
      },
      pump, std::chrono::milliseconds(20));
  const std::error_code closed = output->Close();
  // Nothing written is nothing delivered, whatever the end; some bytes count
  // only when the whole answer came and reached the file.
  if (writeFailed) return false;
  return written == 0 || (result.end == HttpGetEnd::kComplete && !closed);
}

}  // namespace mimozabs
