#include "app/pass_controller.h"

#include <exception>

#include "platform/codec.h"
#include "platform/held_files.h"
#include "platform/paths.h"
#include "text/sjis_search.h"

namespace mimozabs {
namespace {

using std::chrono::milliseconds;

struct Texts {
  std::string title = Sj(u8"TVミモザ(BS)プラグイン");
  std::string downloading = Sj(u8"番組表をダウンロード中");
  std::string building = Sj(u8"番組表を作成中");
  std::string finishing = Sj(u8"終了処理中");
  std::string skipMark = Sj(u8"スキップ...");
  std::string skipPressed = Sj(u8"スキップボタン押下");
  std::string stopPressed = Sj(u8"停止ボタン押下");
};

const Texts& T() {
  // Converted on the first call and shared by all later ones.
  static const Texts texts;
  return texts;
}

}  // namespace

std::string DataFolderFromSetting(const std::string& setting, const std::string& programFolder) {
  std::string folder = setting.empty() ? programFolder + ".." : PathFromSetting(setting, programFolder);
  // One trailing separator goes. The test looks at the UTF-8 path, where no
  // byte of a character is a separator: the trail byte 0x5C of a Shift-JIS
  // character such as "ソ" (83 5C) is never taken for a "\".
  return WithoutTrailingSeparator(std::move(folder));
}

std::string PathFromSetting(const std::string& setting, const std::string& programFolder) {
  std::string path = SjisToUtf8(setting);
  // The program's folder is the working folder: a relative setting is taken from there.
  if (!IsAbsolutePath(path)) path = programFolder + path;
  return path;
}

PassController::PassController(PassControllerInputs inputs) : in_(std::move(inputs)) {
  in_.state.Flags.StopRequested = false;
}

void PassController::FormActivate() {
  if (activated_) return;
  activated_ = true;
  try {
    {
      // The settings file held by another program is waited for with the
      // window's messages running, and a stop gives the wait up. (The
      // phases wait in their own way.)
      const HeldFileWait wait([this] { in_.view.ProcessPendingMessages(); },
                              [this] { return in_.state.Flags.StopRequested; }, in_.heldFileWaitScale);
      in_.state.DataDir =
          DataFolderFromSetting(in_.settings.ReadHostSetting("DataDir_Text"), in_.programFolder);
      StartLog();
      in_.log.WriteLine(T().title, false);
      in_.state.DataSetCount = in_.settings.ReadDataSetCount();
    }
    in_.view.Repaint();
    RunPass();
  } catch (const std::exception& error) {
    // A settings file that cannot be read ends the pass before the log
    // would have been switched on.
    StartLog();
    in_.log.WriteLine(error.what(), true);
  } catch (...) {
    StartLog();
    in_.log.WriteLine("unknown error", true);
  }
}

void PassController::StartLog() {
  if (log_started_) return;
  log_started_ = true;
  if (in_.startLog) in_.startLog(JoinPath(JoinPath(in_.programFolder, ".."), "ytk.log"));
}

void PassController::RunPass() {
  TransportFlags& flags = in_.state.Flags;
  PassView& view = in_.view;
  // Only the skip is cleared; a stop requested since construction stays and keeps the parse and
  // the merge from running.
  flags.SkipRequested = false;
  try {
    in_.phases.EnsureDefaultConversions();
    in_.phases.PurgeCache();
    view.SetPhaseText(T().downloading);
    in_.phases.DownloadCharts();
    view.SetProgressRange(0, 100);
    view.SetProgressPosition(0);
    if (!flags.StopRequested) in_.phases.ParseChartPages();
    view.SetProgressRange(0, 100);
    view.SetProgressPosition(50);
    view.SetPhaseText(T().building);
    if (!flags.StopRequested) in_.phases.MergeIntoDataSets();
    view.SetProgressRange(0, 100);
    view.SetProgressPosition(100);
    view.SetPhaseText(T().finishing);
    // Reached after a stop in any phase, even in the merge. The result of each deletion is
    // ignored, so one page that stays does not keep the rest.
    if (flags.StopRequested && in_.deleteFile) {
      for (const std::string& page : in_.state.FetchedPages) in_.deleteFile(page);
    }
  } catch (...) {
    // The buttons go off on failure too, before FormActivate logs the error.
    SetTransportEnabled(false);
    throw;
  }
  SetTransportEnabled(false);
}

void PassController::FormClose() {
  // The stop comes first, so a pause loop or a wait for a held file gives up; CloseTables may put
  // off the closing until a table step is done.
  in_.state.Flags.StopRequested = true;
  in_.phases.CloseTables();
}

void PassController::ButtonPauseClick() {
  TransportFlags& flags = in_.state.Flags;
  PassView& view = in_.view;
  flags.PauseRequested = true;
  view.SetButtonEnabled(TransportButton::Play, true);
  view.SetButtonEnabled(TransportButton::Pause, false);
  // Holds the caller here while messages still run, so the Play, Skip and Stop handlers can change
  // the flags that end the loop.
  while (flags.PauseRequested && !flags.StopRequested && !flags.SkipRequested) {
    in_.sleeper.Sleep(milliseconds(10));
    view.ProcessPendingMessages();
  }
  if (flags.StopRequested) return;  // the stop handler has disabled everything
  view.SetButtonEnabled(TransportButton::Play, false);
  view.SetButtonEnabled(TransportButton::Pause, true);
}

void PassController::ButtonPlayClick() { in_.state.Flags.PauseRequested = false; }

void PassController::ButtonSkipClick() {
  in_.state.Flags.SkipRequested = true;
  const std::string detail = in_.view.DetailText();
  // The mark is added once, however often Skip is clicked.
  if (!SjisContains(detail, T().skipMark)) in_.view.SetDetailText(detail + T().skipMark);
  in_.log.WriteLine(T().skipPressed, false);
}

void PassController::ButtonStopClick() {
  in_.state.Flags.StopRequested = true;
  SetTransportEnabled(false);
  in_.log.WriteLine(T().stopPressed, false);
}

void PassController::SetTransportEnabled(bool enabled) {
  for (TransportButton button : {TransportButton::Play, TransportButton::Stop,
                                 TransportButton::Skip, TransportButton::Pause}) {
    in_.view.SetButtonEnabled(button, enabled);
  }
}

}  // namespace mimozabs
