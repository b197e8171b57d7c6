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

// Table errors are not handled by the phases: they end the pass.
void ThrowIfFailed(const TableStatus& status) {
  if (!status.ok()) throw std::runtime_error(status.message);
}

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
      downloader_(MakeSystemDownloader(in_.wget)) {
  table_tv_.SetFileName(HostFolder() + kStationConversionFileName);
  table_tv_ch_data_.SetFileName(HostFolder() + kStationDataFileName);
}

void EnginePhases::EnsureDefaultConversions() {
  ThrowIfFailed(mimozabs::EnsureDefaultConversions(table_tv_));
}

DownloadInputs EnginePhases::Download(PageFetcher& fetcher) {
  return DownloadInputs{in_.view,          in_.state.Flags,      in_.log,
                        in_.clock,         in_.settings,         fetcher,
                        ListingsSiteBase(in_.settings),           in_.state.DataDir,
                        in_.state.DataSetCount,                   in_.state.FirstDay,
                        in_.state.LastDay, in_.state.FetchedPages};
}

void EnginePhases::PurgeCache() {
  if (in_.removeLeftovers) RemoveLeftoverTempFiles(GetTempFolder());
  NoFetcher none;
  DownloadInputs download = Download(none);
  mimozabs::PurgeCache(download);
}

void EnginePhases::DownloadCharts() {
  ChartPageFetcher fetcher(FetchPageInputs{in_.view, in_.state.Flags, in_.log, in_.clock,
                                           in_.sleeper, *downloader_, in_.state.LastFetchTime,
                                           GetTempFolder()});
  DownloadInputs download = Download(fetcher);
  mimozabs::DownloadCharts(download);
}

void EnginePhases::ParseChartPages() {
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
    if (!busy && close_pending_) CloseTables();
  };
  mimozabs::ParseChartPages(context);
}

void EnginePhases::MergeIntoDataSets() {
  const std::string intermediate = GetTempFolder() + kIntermediateFileName;
  XmltvOutput xmltv(XmltvOutputInputs{in_.settings, in_.log, in_.view, in_.programFolder,
                                      ListingsSiteBase(in_.settings), station_codes_});
  // The merge deletes the intermediate file: the rows are taken first.
  xmltv.TakeRows(intermediate);
  const MergeResult result = mimozabs::MergeIntoDataSets(
      HostFolder(), intermediate, in_.settings, in_.state.DataSetCount, in_.state.Flags, in_.view);
  // A file that cannot be opened ends the merge silently; a write that fails
  // half-way is an error of the pass.
  if (result.outcome == MergeResult::Outcome::kIoFailed) throw std::runtime_error(result.message);
  // The XMLTV file follows a pass whose rows reached the host, unless the
  // user stopped it.
  if (result.rowsMerged > 0 && result.outcome != MergeResult::Outcome::kStopped) xmltv.Write();
}

void EnginePhases::CloseTables() {
  if (tables_busy_) {
    close_pending_ = true;
    return;
  }
  close_pending_ = false;
  // The window is closing: a table that cannot write its file is one error
  // line, and the other still closes.
  for (TMemTable* table : {&table_tv_, &table_mas_}) {
    if (!table->Active()) continue;
    const TableStatus status = table->Close();
    if (!status.ok()) in_.log.WriteLine(status.message, true);
  }
}

}  // namespace mimozabs
