// One pass with everything it works with: the host's settings, the phases over
// the engine and the controller. The program makes one with the progress
// window as the view; the log lives outside, since the window's error handler
// writes to it too.
#pragma once

#include <memory>
#include <string>

#include "app/engine_phases.h"
#include "app/ini_host_settings.h"
#include "app/log_file.h"
#include "app/pass_controller.h"
#include "app/pass_state.h"

namespace mimozabs {

struct PassEnvironment {
  // The program's folder (UTF-8, with or without a trailing "/").
  std::string programFolder;
  const Clock& clock;
  Sleeper& sleeper;
  // The downloader's settings (fetch/system_downloader.h). Its test CA file,
  // when none is given, is MIMOZABS_TEST_CA_FILE of the environment (the
  // sample site's CA in whole-program tests).
  DownloadSettings download;
  // True while this process holds the single-instance mark: only then does
  // the pass clear what killed passes left in the temporary folder.
  bool holdsInstanceMark = false;
  // Divides the waits for a file that another program holds (tests).
  int heldFileWaitScale = 1;
};

class Pass {
 public:
  Pass(PassView& view, TLogFile& log, PassEnvironment environment);

  PassController& Controller() { return controller_; }
  PassState& State() { return state_; }
  EnginePhases& Phases() { return phases_; }

 private:
  static std::string WithSlash(std::string folder);

  std::string program_folder_;
  PassState state_;
  IniHostSettings settings_;
  TLogFile& log_;
  EnginePhases phases_;
  PassController controller_;
};

}  // namespace mimozabs
