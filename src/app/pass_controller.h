// The controller of one download pass: what the progress window does on its
// first activation, its transport buttons and its closing. The window calls
// these handlers; the controller reaches the window only through PassView.
#pragma once

#include <functional>
#include <string>

#include "app/pass_phases.h"
#include "app/pass_state.h"
#include "core/host_settings.h"
#include "core/log_sink.h"
#include "core/pass_view.h"
#include "platform/sleeper.h"

namespace mimozabs {

struct PassControllerInputs {
  PassView& view;
  PassState& state;
  PassPhases& phases;
  HostSettings& settings;
  LogSink& log;
  Sleeper& sleeper;
  // The program's folder, ending in "/".
  std::string programFolder;
  // Switches the log on (its start block) at the log path it is given.
  std::function<void(const std::string& logPath)> startLog;
  // Deletes one file; false when it could not be deleted.
  std::function<bool(const std::string& path)> deleteFile;
  // The waits for a file that another program holds are divided by this
  // (platform/held_files.h); tests shorten them.
  int heldFileWaitScale = 1;
};

class PassController {
 public:
  explicit PassController(PassControllerInputs inputs);

  // First activation runs the pass; later ones do nothing. An error that
  // escapes the pass is written to the log as an error line; so is a
  // settings file that cannot be read, which ends the pass before any phase
  // acts on settings. When this returns, the window closes.
  void FormActivate();
  // The window is closing (by the pass's end or by the user).
  void FormClose();

  void ButtonPauseClick();
  void ButtonPlayClick();
  void ButtonSkipClick();
  void ButtonStopClick();

  bool Activated() const { return activated_; }
  PassState& State() { return in_.state; }

  // The phases in order, with the clean-up on stop; an error escapes.
  void RunPass();

 private:
  void SetTransportEnabled(bool enabled);
  // Switches the log on, once.
  void StartLog();

  PassControllerInputs in_;
  bool activated_ = false;
  bool log_started_ = false;
};

// The host's data folder from the "DataDir_Text" setting (Shift-JIS): the
// host's folder when empty, a relative one taken from the program's folder;
// one trailing "/" removed. Returns a file-system path.
std::string DataFolderFromSetting(const std::string& setting, const std::string& programFolder);

// A path setting (Shift-JIS, not empty) as a file-system path: a relative
// one is taken from the program's folder, the working folder of the program.
std::string PathFromSetting(const std::string& setting, const std::string& programFolder);

}  // namespace mimozabs
