// The reader of one cached chart page: it converts the page to Shift-JIS,
// tokenizes it and turns every programme cell into a row of the programme
// table.
#pragma once

#include <string>
#include <vector>

#include "core/pass_view.h"
#include "platform/clock.h"
#include "store/table.h"

namespace mimozabs {

struct PageJudgement;

// What the reader needs from the pass that calls it.
struct ChartPageContext {
  TransportFlags& flags;  // stop and skip are read before every node
  PassView& view;         // progress bar and message pump
  const Clock& clock;
  // Fast mode leaves the progress range as the pass set it; otherwise the
  // range is set to the page's node count.
  bool fastMode = true;
  // The listings site's base address (scheme and host, no trailing "/"); the
  // rows' url is this followed by the programme's "/schedule/" link.
  std::string siteBase;
  TMemTable& tableMas;       // open; rows are appended to it
  const TMemTable& tableTV;  // the station conversion table, open or not
  // Filled with one entry each per station header, in page order: the name
  // after conversion and the header cell's id from its 18th byte on.
  std::vector<std::string>& stationNames;
  std::vector<std::string>& stationIds;
  // Folder (UTF-8, ending in "/") for the temporary file of a large page
  // (a smaller one is converted in memory).
  std::string tempFolder;
  // When given, filled with the page's landmarks and what was kept out.
  PageJudgement* judgement = nullptr;
  // The landmark walk runs beside the reading; without it (only where its
  // cost is measured) the rows of a page whose station codes cannot place
  // its programmes are not kept out.
  bool judge = true;
};

// Reads the cache page at `path` (its file name "mimozabs" + panel + mmdd +
// hh + ".html" gives the page's day). Returns the number of rows appended, or
// 0 when that is below three rows per station header; the rows stay in the
// table either way. Rows known wrong are kept out: a cell whose link's date
// or time is not in the site's digits gives none, and a page whose station
// codes cannot place its programmes, or that is not valid in its encoding,
// gives none at all (0). Throws std::runtime_error (message in Shift-JIS) when
// the page cannot be converted or read, after removing any temporary file.
int ParseChartPage(const std::string& path, ChartPageContext& context);

}  // namespace mimozabs
