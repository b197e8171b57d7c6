// The parse phase of a pass: every chart page fetched in this pass is read
// into the programme table, which is then sorted by station and start, with
// the gaps between a station's programmes closed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/host_settings.h"
#include "core/log_sink.h"
#include "core/pass_view.h"
#include "platform/clock.h"
#include "platform/sleeper.h"
#include "store/station_tables.h"
#include "store/table.h"

namespace mimozabs {

struct ParsePassContext {
  TransportFlags& flags;
  PassView& view;
  const Clock& clock;
  Sleeper& sleeper;             // the short wait between pages
  const HostSettings& settings;  // "mimozabs_fast_mode", read once
  LogSink& log;                 // the closing line
  std::string siteBase;         // the listings site's base address
  TMemTable& tableMas;          // programme table; its file is set here
  TMemTable& tableTV;           // opened here unless open; stays open
  TMemTable& tableTVChData;     // extended after every page
  // The page cache (UTF-8 path, no trailing "/"): DataDir + "/Cache/BSD".
  std::string cacheFolder;
  // Full paths of the pages fetched or tried in this pass; only these are read.
  const std::vector<std::string>& fetchedPages;
  Date firstDay{};
  Date lastDay{};
  // Temporary folder (UTF-8, ending in "/"): the intermediate file
  // "mimozabsd.dat" and the pages' converted copies go there.
  std::string tempFolder;
  // A page that gives too few programmes is deleted so that a later pass
  // fetches it again; tools that only look at pages turn this off.
  bool deleteFailedPages = true;
  // When given, every page's stations are noted in it (name -> site code).
  StationCodes* stationCodes = nullptr;
  // Told true before and false after each long step on the programme table
  // (a page's read, whose rows a helper thread may add; writing, reading
  // back, sorting), which runs while the window's messages keep running;
  // the tables' owner holds back a close asked for meanwhile until the step
  // is done. May be empty.
  std::function<void(bool)> tablesBusy = {};
  // Pages of at least this many bytes that give too few programmes, of days
  // at most `furthestReportedDay` days after today, are told in one error
  // line at the end of the page loop (the download's own rules, which the
  // pass hands on).
  std::uint64_t wholePageBytes = 5000;
  int furthestReportedDay = 7;
};

// Reads the pages, sorts the table on "TVChannel;StartDateTime", closes the
// gaps (FixEndTimes) and writes the log line. The intermediate file is
// written however this ends; an error (std::runtime_error, message in
// Shift-JIS) is passed on after that.
void ParseChartPages(ParsePassContext& context);

// Walks the sorted table from its last row to its first: a programme whose
// end equals its start, or lies before the start of the next programme of
// the same station, is stretched to that start, and its memo is passed again
// through AddExtensionNotice with the new end.
void FixEndTimes(TMemTable& tableMas);

// "m月d日(aaa)" with the Japanese short weekday name: 7月13日(月).
std::string ShortDayText(Date day);

}  // namespace mimozabs
