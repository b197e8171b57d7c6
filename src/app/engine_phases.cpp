#include "app/engine_phases.h"

#include <stdexcept>

#include "app/xmltv_output.h"
#include "fetch/cache_names.h"
#include "fetch/download_plan.h"
#include "fetch/leftover_temp_files.h"
#include "fetch/site_address.h"
#include "parse/parse_pass.h"
#include "platform/files.h"
#include "platform/temp_files.h"
#include "store/merge.h"
#include "store/programme_table.h"
#include "store/station_tables.h"

namespace mimozabs {
namespace {

// The purge fetches nothing.
class NoFetcher : public PageFetcher {
 public:
  std::uint64_t FetchPage(const std::string&, const std::string&) override { return 0; }
};

}  // namespace

EnginePhases::EnginePhases(EnginePhasesInputs inputs)
    : in_(std::move(inputs)),
      table_mas_(MakeTableMas()),
      table_tv_(MakeTableTV()),
      table_tv_ch_data_(MakeTableTVChData()),
      downloader_(MakeSystemDownloader(in_.download)) {
  table_tv_.SetFileName(HostFolder() + kStationConversionFileName);
  table_tv_ch_data_.SetFileName(HostFolder() + kStationDataFileName);
}

EnginePhases::PhaseScope::PhaseScope(EnginePhases& phases)
    : phases_(phases),
      wait_([&phases] { phases.PumpWhileHeld(); }, [&phases] { return phases.in_.state.Flags.StopRequested; },
            phases.in_.heldFileWaitScale) {}

void EnginePhases::PumpWhileHeld() {
  const bool pumping = held_pumping_;
  held_pumping_ = true;
  in_.view.ProcessPendingMessages();
  held_pumping_ = pumping;
}

void EnginePhases::ClosePendingTables() {
  if (close_pending_ && !tables_busy_ && !held_pumping_) CloseTables();
}

void EnginePhases::EnsureDefaultConversions() {
  const PhaseScope scope(*this);
  // A conversion file that cannot be written (held by another program, read
  // only) does not end the pass: the table stays open with the pairs it
  // holds, the pass converts through it, and a later close writes it.
  const TableStatus status = mimozabs::EnsureDefaultConversions(table_tv_);
  if (!status.ok()) {
    if (!table_tv_.Active()) throw std::runtime_error(status.message);
    in_.log.WriteLine(status.message, true);
    conversion_failure_told_ = true;
  }
}

DownloadInputs EnginePhases::Download(PageFetcher& fetcher, std::string siteBase) {
  return DownloadInputs{in_.view,          in_.state.Flags,      in_.log,
                        in_.clock,         in_.settings,         fetcher,
                        std::move(siteBase),                      in_.state.DataDir,
                        in_.state.DataSetCount,                   in_.state.FirstDay,
                        in_.state.LastDay, in_.state.FetchedPages};
}

void EnginePhases::PurgeCache() {
  const PhaseScope scope(*this);
  if (in_.removeLeftovers) {
    RemoveLeftoverTempFiles(GetTempFolder());
    // The settings file's new content is written beside it in the host's
    // folder, and the backups of the station files and the cache pages are
    // copied there: what a killed write left goes too.
    RemoveLeftoverTempFiles(HostFolder());
    RemoveLeftoverCopies(HostFolder());
    RemoveLeftoverCopies(WithTrailingSeparator(CacheFolder(in_.state.DataDir)));
  }
  // The purge builds no address.
  NoFetcher none;
  DownloadInputs download = Download(none, {});
  mimozabs::PurgeCache(download);
}

void EnginePhases::DownloadCharts() {
  const PhaseScope scope(*this);
  // A site address that the rule refuses ends the pass here, before any
  // page is fetched: the host's data stay as they are.
  std::string siteBase = ListingsSiteBase(in_.settings);
  ChartPageFetcher fetcher(FetchPageInputs{in_.view, in_.state.Flags, in_.log, in_.clock,
                                           in_.sleeper, *downloader_, in_.state.LastFetchTime,
                                           GetTempFolder()});
  DownloadInputs download = Download(fetcher, std::move(siteBase));
  mimozabs::DownloadCharts(download);
}

void EnginePhases::ParseChartPages() {
  const PhaseScope scope(*this);
  ParsePassContext context{in_.state.Flags,
                           in_.view,
                           in_.clock,
                           in_.sleeper,
                           in_.settings,
                           in_.log,
                           ListingsSiteBase(in_.settings),
                           table_mas_,
                           table_tv_,
                           table_tv_ch_data_,
                           CacheFolder(in_.state.DataDir),
                           in_.state.FetchedPages,
                           in_.state.FirstDay,
                           in_.state.LastDay,
                           GetTempFolder()};
  context.stationCodes = &station_codes_;
  context.wholePageBytes = kSmallestGoodPage;
  context.furthestReportedDay = kFurthestReportedDay;
  context.tablesBusy = [this](bool busy) {
    tables_busy_ = busy;
    if (!busy) ClosePendingTables();
  };
  mimozabs::ParseChartPages(context);
}

void EnginePhases::MergeIntoDataSets() {
  const PhaseScope scope(*this);
  const std::string intermediate = GetTempFolder() + kIntermediateFileName;
  XmltvOutput xmltv(XmltvOutputInputs{in_.settings, in_.log, in_.view, in_.programFolder,
                                      ListingsSiteBase(in_.settings), station_codes_});
  // The merge deletes the intermediate file: the rows are taken first.
  xmltv.TakeRows(intermediate);
  const MergeResult result = mimozabs::MergeIntoDataSets(
      HostFolder(), intermediate, in_.settings, in_.state.DataSetCount, in_.state.Flags, in_.view);
  // Each data file that failed is one error line; the others have their rows.
  for (const std::string& error : result.errors) in_.log.WriteLine(error, true);
  // The XMLTV file follows a pass whose rows reached the host, unless the
  // user stopped it (the outcome tells a stop only when nothing failed).
  if (result.rowsMerged > 0 && !in_.state.Flags.StopRequested) xmltv.Write();
}

void EnginePhases::CloseTables() {
  if (tables_busy_ || held_pumping_) {
    close_pending_ = true;
    return;
  }
  close_pending_ = false;
  // The window is closing: a table that cannot write its file is one error
  // line, and the other still closes.
  // The conversion table's file that could not be written at the start of
  // the pass is tried again; its failure was told then, once is enough.
  for (TMemTable* table : {&table_tv_, &table_mas_}) {
    if (!table->Active()) continue;
    const TableStatus status = table->Close();
    if (status.ok() || (table == &table_tv_ && conversion_failure_told_)) continue;
    in_.log.WriteLine(status.message, true);
    if (table == &table_tv_) conversion_failure_told_ = true;
  }
}

}  // namespace mimozabs
