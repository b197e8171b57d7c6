#include "app/pass.h"

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace mimozabs {

std::string Pass::WithSlash(std::string folder) {
  if (folder.empty()) return std::string(1, PathSeparator());
  return WithTrailingSeparator(std::move(folder));
}

Pass::Pass(PassView& view, TLogFile& log, PassEnvironment environment)
    : program_folder_(WithSlash(environment.programFolder)),
      settings_(program_folder_),
      log_(log),
      phases_([&] {
        DownloadSettings download = environment.download;
        if (download.testCaFile.empty()) {
          download.testCaFile = GetEnvironmentVariable("MIMOZABS_TEST_CA_FILE").value_or("");
        }
        return EnginePhasesInputs{view,      state_,           settings_, log_,
                                  environment.clock, environment.sleeper, program_folder_, download,
                                  environment.holdsInstanceMark, environment.heldFileWaitScale};
      }()),
      controller_(PassControllerInputs{
          view, state_, phases_, settings_, log_, environment.sleeper, program_folder_,
          [this](const std::string& logPath) {
            log_.SetLogFileName(logPath);
            log_.SetActive(true);
          },
          [](const std::string& path) { return !RemoveFile(path); }, environment.heldFileWaitScale}) {}

}  // namespace mimozabs
