#include "parse/parse_pass.h"

#include <chrono>
#include <stdexcept>

#include "parse/chart_page.h"
#include "parse/page_landmarks.h"
#include "parse/unread_pages.h"
#include "platform/codec.h"
#include "platform/error_text.h"
#include "platform/files.h"
#include "platform/held_files.h"
#include "platform/pumped_call.h"
#include "platform/paths.h"
#include "store/date_time_text.h"
#include "store/programme_table.h"
#include "store/station_tables.h"
#include "text/cache_page_name.h"
#include "text/extension_notice.h"

namespace mimozabs {
namespace {

void Require(const TableStatus& status) {
  if (!status.ok()) throw std::runtime_error(status.message);
}

// Tells the tables' owner that a step works on them, for as long as it
// lives: a close asked for meanwhile waits until the step is done.
class TablesBusy {
 public:
  explicit TablesBusy(const std::function<void(bool)>& tell) : tell_(tell) {
    if (tell_) tell_(true);
  }
  ~TablesBusy() {
    if (tell_) tell_(false);
  }
  TablesBusy(const TablesBusy&) = delete;
  TablesBusy& operator=(const TablesBusy&) = delete;

 private:
  const std::function<void(bool)>& tell_;
};

// Runs a long step on the programme table on a helper thread while the
// window's messages keep running. The step touches only the table; the
// handlers that may run meanwhile set flags, write the log, or ask for the
// tables to be closed, which their owner holds back until the step is done.
void PumpedTableStep(ParsePassContext& c, const std::function<void()>& step) {
  TablesBusy busy(c.tablesBusy);
  c.view.ProcessPendingMessages();  // the work before the step counts too
  // The step reports by throwing (the error comes out of the call); what it
  // returns is always empty.
  (void)CallWhilePumping(
      [&step] {
        step();
        return std::error_code{};
      },
      [&c] { c.view.ProcessPendingMessages(); });
}

// Steps that must run however the phase ends: the table is closed (which
// writes the intermediate file) and the detail label emptied.
class PassCleanup {
 public:
  explicit PassCleanup(ParsePassContext& context) : c_(context) {}
  ~PassCleanup() noexcept(false) {
    TableStatus status;
    const auto close = [&] {
      // The intermediate file, which a scanner may hold long after its
      // first write, is waited for long.
      HeldFileBudget patient(kOwnFileHeldPatience);
      if (c_.tableMas.Active()) status = c_.tableMas.Close();
    };
    // While an error is on its way out no handler may run (one that threw
    // would end the program): the table is closed at once.
    if (std::uncaught_exceptions() == 0) {
      PumpedTableStep(c_, close);
    } else {
      close();
    }
    c_.view.SetDetailText("");
    // An error already on its way wins; otherwise a failed write is one.
    if (!status.ok() && std::uncaught_exceptions() == 0) {
      throw std::runtime_error(status.message);
    }
  }
  PassCleanup(const PassCleanup&) = delete;
  PassCleanup& operator=(const PassCleanup&) = delete;

 private:
  ParsePassContext& c_;
};

bool Fetched(const std::vector<std::string>& pages, const std::string& path) {
  for (const std::string& page : pages) {
    if (page == path) return true;
  }
  return false;
}

// "mm月dd日を解析中・・・" for the page's month and day digits (a fetched
// page always has a name the pass made).
std::string ParsingLabel(const std::string& name) {
  static const std::string month = Sj(u8"月");
  static const std::string rest = Sj(u8"日を解析中・・・");
  const CachePageName page = CachePageName::Parse(name).value_or(CachePageName{});
  return page.MonthDigits() + month + page.DayDigits() + rest;
}

// Reads one page. A page that cannot be read or converted (held by another
// program, cut short, unreadable) is passed over like one that gave too few
// programmes: one error line names it, and the other pages' rows still
// reach the data files.
int ParseOnePage(ParsePassContext& c, const std::string& path, ChartPageContext& page, bool& unreadable) {
  unreadable = false;
  try {
    return ParseChartPage(path, page);
  } catch (const std::runtime_error& error) {
    unreadable = true;
    c.log.WriteLine(error.what(), true);
    return 0;
  }
}

// The page's stations into the station data file. A file that cannot be
// written does not end the pass: its failure is one error line, the table
// keeps the stations, and it is written once more after the last page
// (a holder may have let go by then) instead of after every page, each of
// which would wait for the holder again. A file that could not even be read
// is waited for once: the pass goes on without it.
void RecordPageStations(ParsePassContext& c, const std::vector<std::string>& names,
                        const std::vector<std::string>& ids, bool& failed) {
  if (failed && !c.tableTVChData.Active()) return;
  const TableStatus status = RecordStations(c.tableTVChData, names, ids, !failed);
  if (!status.ok() && !failed) {
    failed = true;
    c.log.WriteLine(status.message, true);
  }
}

void ParsePages(ParsePassContext& c, bool fastMode) {
  std::vector<std::string> stationNames;
  std::vector<std::string> stationIds;
  const int pageCount = static_cast<int>(c.fetchedPages.size());
  int counter = 0;
  bool stationFileFailed = false;
  Result<std::vector<std::string>> listing =
      RetryWhileHeld(c.cacheFolder, [&c] { return ListFiles(c.cacheFolder, kCachePagePattern); });
  if (!listing) {
    // A missing cache folder gives no pages; one that is there but cannot be
    // listed (held by another program, no permission) loses this pass's
    // pages, and the log says so.
    if (listing.error() != std::errc::no_such_file_or_directory || FileExists(c.cacheFolder)) {
      c.log.WriteLine(FileErrorText(c.cacheFolder, listing.error()) + Sj(u8" (キャッシュフォルダーの一覧を読めません)"),
                      true);
    }
    return;
  }
  UnreadPages unread(c.clock.Today(), c.wholePageBytes, c.furthestReportedDay);
  PageJudgement judgement;
  ChartPageContext page{c.flags,         c.view,        c.clock,      fastMode,   c.siteBase,
                        c.tableMas,      c.tableTV,     stationNames, stationIds, c.tempFolder,
                        &judgement};
  for (const std::string& name : *listing) {
    if (c.flags.StopRequested || c.flags.SkipRequested) break;
    const std::string path = JoinPath(c.cacheFolder, name);
    if (Fetched(c.fetchedPages, path)) {
      c.view.SetDetailText(ParsingLabel(name));
      int result = 0;
      bool unreadable = false;
      {
        // A large page's rows go into the table on a helper thread while the
        // window's messages run: a close waits until the read has drained.
        TablesBusy busy(c.tablesBusy);
        result = ParseOnePage(c, path, page, unreadable);
      }
      // A page that could not be read has its own error line.
      if (!unreadable) {
        unread.Note(path, c.flags.StopRequested || c.flags.SkipRequested, result == 0, judgement);
      }
      // A page that cannot be deleted stays for the purge; it is fetched anew
      // unless re-used.
      if (result == 0 && c.deleteFailedPages) (void)RemoveFile(path);
      RecordPageStations(c, stationNames, stationIds, stationFileFailed);
      if (c.stationCodes) NoteStationCodes(*c.stationCodes, stationNames, stationIds);
      stationNames.clear();
      stationIds.clear();
      if (++counter > pageCount) counter = pageCount;
    }
    c.view.SetProgressRange(0, pageCount);
    c.view.SetProgressPosition(counter);
    c.view.ProcessPendingMessages();
    c.sleeper.Sleep(std::chrono::milliseconds(10));
  }
  // Already reported once; a later pass writes the stations if this fails.
  if (stationFileFailed && c.tableTVChData.Active()) (void)c.tableTVChData.Close();
  unread.Report(c.log);
}

}  // namespace

std::string ShortDayText(Date day) {
  static const std::string kWeekdays[] = {Sj(u8"日"), Sj(u8"月"), Sj(u8"火"), Sj(u8"水"),
                                          Sj(u8"木"), Sj(u8"金"), Sj(u8"土")};
  static const std::string kMonth = Sj(u8"月");
  static const std::string kDay = Sj(u8"日(");
  const std::chrono::year_month_day ymd{day};
  const std::chrono::weekday weekday{day};
  return std::to_string(static_cast<unsigned>(ymd.month())) + kMonth +
         std::to_string(static_cast<unsigned>(ymd.day())) + kDay + kWeekdays[weekday.c_encoding()] +
         ")";
}

void ParseChartPages(ParsePassContext& c) {
  c.flags.SkipRequested = false;
  c.view.SetProgressRange(0, static_cast<int>(c.fetchedPages.size()));
  c.view.SetProgressPosition(0);
  if (!c.tableTV.Active()) Require(c.tableTV.Open());
  const bool fastMode = c.settings.ReadHostSetting("mimozabs_fast_mode") != "False";

  const std::string intermediate = c.tempFolder + kIntermediateFileName;
  // A file left from an earlier pass that cannot be removed would be read back
  // into this pass's table and merged a second time.
  if (FileExists(intermediate)) {
    // The program's own file: a scanner that holds it is waited for long.
    HeldFileBudget patient(kOwnFileHeldPatience);
    const std::error_code error = RemoveFile(intermediate);
    if (error && FileExists(intermediate)) {
      throw std::runtime_error(FileErrorText(intermediate, error) +
                               Sj(u8" (前回のパスが残したファイルを削除できません)"));
    }
  }
  c.tableMas.SetFileName(intermediate);
  {
    PassCleanup cleanup(c);
    if (!c.tableMas.Active()) Require(c.tableMas.Open());
    c.flags.SkipRequested = false;

    ParsePages(c, fastMode);

    PumpedTableStep(c, [&c] {
      HeldFileBudget patient(kOwnFileHeldPatience);
      if (c.tableMas.Active()) Require(c.tableMas.Close());
      Require(c.tableMas.Open());
      c.tableMas.Sort("TVChannel;StartDateTime");
      FixEndTimes(c.tableMas);
    });

    static const std::string middle = Sj(u8" TVミモザ(BS) ");
    static const std::string between = Sj(u8"～");
    static const std::string end = Sj(u8"ダウンロード終了");
    c.log.WriteLine(FormatStandardDateTime(c.clock.NowSeconds()) + middle +
                        ShortDayText(c.firstDay) + between + ShortDayText(c.lastDay) + end,
                    false);
  }
}

void FixEndTimes(TMemTable& table) {
  if (table.IsEmpty()) return;
  table.Last();
  std::string nextStation = table.AsText("TVChannel");
  std::optional<DateTime> nextStart = table.AsDateTime("StartDateTime");
  while (table.Prior()) {
    const std::string station = table.AsText("TVChannel");
    const std::optional<DateTime> start = table.AsDateTime("StartDateTime");
    if (station == nextStation && nextStart) {
      const std::optional<DateTime> end = table.AsDateTime("EndDateTime");
      if (end && start && (*end == *start || *end < *nextStart)) {
        const std::string memo = table.AsText("Memo");
        table.Edit();
        table.SetDateTime("EndDateTime", *nextStart);
        table.SetText("Memo", AddExtensionNotice(memo, *nextStart));
        table.Post();
      }
    }
    nextStation = station;
    nextStart = start;
  }
}

}  // namespace mimozabs
