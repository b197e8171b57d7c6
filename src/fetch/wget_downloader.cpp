#include "fetch/wget_downloader.h"

#include "platform/process.h"

namespace mimozabs {

std::vector<std::string> WgetArguments(const WgetSettings& settings, const std::string& address,
                                       const std::string& outputFile) {
  return {settings.program,
          "--quiet",
          "--tries=1",
          "--timeout=" + std::to_string(settings.networkTimeoutSeconds),
          "-O",
          outputFile,
          "--",
          address};
}

bool WgetDownloader::Download(const std::string& address, const std::string& outputFile,
                              const std::function<void()>& pump) {
  ProcessRequest request;
  request.arguments = WgetArguments(settings_, address, outputFile);
  request.working_folder = settings_.workingFolder;
  request.time_limit = settings_.timeLimit;
  request.poll_interval = std::chrono::milliseconds(100);
  request.pump = pump;
  const ProcessResult result = RunProcess(request);
  // A downloader that could not be started wrote nothing; only a run cut off
  // by the time limit may have left a partial file that must not count.
  return result.end != ProcessEnd::kKilledByLimit;
}

}  // namespace mimozabs
