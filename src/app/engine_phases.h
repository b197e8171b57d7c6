// The phases of a pass over the real engine: station tables, cache purge and
// download, parse pass, merge (and the XMLTV file when the host asks for
// one). Holds the tables and the downloader.
#pragma once

#include <memory>
#include <string>

#include "app/pass_phases.h"
#include "app/pass_state.h"
#include "core/host_settings.h"
#include "core/log_sink.h"
#include "core/pass_view.h"
#include "fetch/download_plan.h"
#include "fetch/fetch_page.h"
#include "fetch/system_downloader.h"
#include "platform/clock.h"
#include "platform/held_files.h"
#include "platform/sleeper.h"
#include "platform/paths.h"
#include "store/station_tables.h"
#include "store/table.h"

namespace mimozabs {

struct EnginePhasesInputs {
  PassView& view;
  PassState& state;
  const HostSettings& settings;
  LogSink& log;
  const Clock& clock;
  Sleeper& sleeper;
  // The program's folder, ending in "/"; the host's files are "../" from it.
  std::string programFolder;
  // The downloader's limits (fetch/system_downloader.h).
  DownloadSettings download;
  // The purge also removes the temporary files that killed passes left; only
  // the holder of the single-instance mark may.
  bool removeLeftovers = false;
  // The waits for a file that another program holds are divided by this
  // (platform/held_files.h); tests shorten them.
  int heldFileWaitScale = 1;
};

class EnginePhases : public PassPhases {
 public:
  explicit EnginePhases(EnginePhasesInputs inputs);

  void EnsureDefaultConversions() override;
  void PurgeCache() override;
  void DownloadCharts() override;
  void ParseChartPages() override;
  void MergeIntoDataSets() override;
  // Held back while a table step of the parse phase runs (a page's read,
  // the write, read-back and sort): the tables close as soon as it is done.
  // A table that cannot write its file is an error line in the log.
  void CloseTables() override;

  // True while a table step of the parse phase runs.
  bool TablesBusy() const { return tables_busy_; }
  TMemTable& TableMas() { return table_mas_; }
  TMemTable& TableTV() { return table_tv_; }

 private:
  std::string HostFolder() const { return WithTrailingSeparator(JoinPath(in_.programFolder, "..")); }
  // What the purge and the download read and change, with `fetcher` and
  // the listings site's base.
  DownloadInputs Download(PageFetcher& fetcher, std::string siteBase);
  // While a phase runs, a file call that another program's hold refuses
  // waits with the window's messages running; a stop gives it up. A close
  // that the window asks for meanwhile is held back until the call is done,
  // and done when the phase ends, however it ends.
  class PhaseScope {
   public:
    explicit PhaseScope(EnginePhases& phases);
    ~PhaseScope() { phases_.ClosePendingTables(); }
    PhaseScope(const PhaseScope&) = delete;
    PhaseScope& operator=(const PhaseScope&) = delete;

   private:
    EnginePhases& phases_;
    HeldFileWait wait_;
  };
  void PumpWhileHeld();
  void ClosePendingTables();

  EnginePhasesInputs in_;
  TMemTable table_mas_;
  TMemTable table_tv_;
  TMemTable table_tv_ch_data_;
  // The site's code of every station this pass's pages showed.
  StationCodes station_codes_;
  std::unique_ptr<Downloader> downloader_;
  bool tables_busy_ = false;
  bool held_pumping_ = false;
  bool close_pending_ = false;
  // The conversion file's write failed and the log has said so.
  bool conversion_failure_told_ = false;
};

}  // namespace mimozabs
