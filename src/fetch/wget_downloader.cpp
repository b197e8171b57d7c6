#include "fetch/wget_downloader.h"

#include "platform/process.h"

namespace mimozabs {

std::vector<std::string> WgetArguments(const WgetSettings& settings, const std::string& address) {
  return {settings.program,
          "--quiet",
          "--tries=1",
          "--timeout=" + std::to_string(settings.networkTimeoutSeconds),
          "-O",
          "-",
          "--",
          address};
}

bool WgetDownloader::Download(const std::string& address, const std::string& outputFile,
                              const std::function<void()>& pump) {
  ProcessRequest request;
  request.arguments = WgetArguments(settings_, address);
  request.standard_output = outputFile;
  request.working_folder = settings_.workingFolder;
  request.time_limit = settings_.timeLimit;
  request.output_limit = settings_.outputLimitBytes;
  request.poll_interval = std::chrono::milliseconds(100);
  request.pump = pump;
  const ProcessResult result = RunProcess(request);
  // A downloader that could not be started wrote nothing. A run cut off by
  // the time or the size limit, or ended by a signal (killed half-way from
  // outside), may have left a partial page that must not count: its cut-off
  // cells would give lost or garbled programmes with no failure logged.
  // wget's own exit codes are below 128; a signal reads as 128 + its number.
  if (result.end == ProcessEnd::kKilledByLimit || result.end == ProcessEnd::kOutputTooLarge) {
    return false;
  }
  return !(result.end == ProcessEnd::kExited && result.exit_code > 128);
}

}  // namespace mimozabs
