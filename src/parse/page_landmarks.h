// What a maintainer looks at on the day the site changes its layout: for one
// chart page, the landmarks that the reader looks for and how many of each
// the page holds, with the reader's own result beside them. A walk of its
// own over the page, apart from the reader's, which it leaves as it is; the
// pass never runs it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace mimozabs {

// Counts over the chart. A programme cell is what the reader takes as one:
// the nodes inside the chart from one "/DIV" to the next, other than a
// station header cell, that hold a link, a title or description span, a
// style height or a genre class. Its link is the last one in it, as the
// reader takes it.
struct PageLandmarks {
  int chartStarts = 0;             // DIVs of class "topcolumn"
  int programmeCells = 0;
  int cellsWithLink = 0;           // any link
  int cellsWithChartLink = 0;      // a "/schedule/" or "/m/clipAdding.action?id=" link
  int linksWithStation = 0;        // ... whose station code is a header cell's
  int linksWithDate = 0;           // ... whose eight date bytes are the digits of a day
  int linksWithTime = 0;           // ... whose four time bytes are the digits of a time
  int cellsWithUsableLink = 0;     // station, date and time, all three
  int heights = 0;                 // cells whose style height reads as a duration
  int genresRecognised = 0;        // cells with a genre class of the reader's table
  int genresNotRecognised = 0;     // cells with a class holding "genre" but none of the table
  std::vector<std::string> unknownGenres;  // those class values, as written, each once
  int titleSpans = 0;              // cells with a "schedule-title" span
  int descriptionSpans = 0;        // cells with a "schedule-summary" span
};

// Counts the landmarks of a page already in Shift-JIS. `stationIds`: the
// codes of the page's station header cells, as the reader found them.
PageLandmarks CountLandmarks(std::string_view sjisPage, const std::vector<std::string>& stationIds);

// One page checked: the reader's result and the landmarks.
struct PageCheck {
  std::vector<std::string> stationNames;  // Shift-JIS, after the reader's rules
  std::vector<std::string> stationIds;
  std::size_t rows = 0;  // rows the reader appended
  int result = 0;        // the reader's result: rows, or 0 when too few
  PageLandmarks landmarks;
  // "ok", or the first landmark missing: first those that rows need, then
  // too few rows, then those that only the rows' values need (a header cell
  // without a code or a link without a known station, a date or a time is
  // one too many; heights, genres and descriptions are missing when no cell
  // has one).
  std::string verdict;
};

// Reads the page as the pass reads it and counts its landmarks. Throws
// std::runtime_error (message in Shift-JIS) when the page cannot be read or
// converted. `tempFolder`: as for the reader (UTF-8, ending in "/").
PageCheck CheckChartPage(const std::string& path, const Clock& clock, const std::string& tempFolder);

// The verdict of a check whose other fields are filled.
std::string LandmarkVerdict(const PageCheck& check);

}  // namespace mimozabs
