// The judgement of a chart page: the landmarks that the reader looks for and
// how many of each the page holds, counted by a walk beside the reader's on
// every page the pass reads, and the rules that tell from those counts, over
// one page or over the pages of a day, which landmark a page of the site's
// layout always has is missing. The pass's error line and the maintainers'
// `check` both judge by these rules.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "text/page_convert.h"

namespace mimozabs {

struct ChartLink;

// Counts over the chart. A programme cell is what the reader takes as one:
// the nodes inside the chart from one "/DIV" to the next, other than a
// station header cell, that hold a link, a title or description span, a
// style height or a genre class. Its link is the last one in it, as the
// reader takes it.
struct PageLandmarks {
  int chartStarts = 0;             // DIVs of class "topcolumn"
  int headerCells = 0;             // station header cells, as the reader found them
  int headerCodes = 0;             // ... with a station code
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
  int linksWithoutTitle = 0;       // cells with a link but no title span
  int titlesWithoutLink = 0;       // cells with a title span but no link

  PageLandmarks& operator+=(const PageLandmarks& other);
};

// The walk that counts them beside the reader: the reader, which reads every
// tag of the chart anyway, tells it what each tag of the chart is, so that
// nothing is read twice. `stationIds`: the codes of the page's station header
// cells as the reader finds them (the header row comes before the programme
// cells).
class LandmarkWalk {
 public:
  explicit LandmarkWalk(const std::vector<std::string>& stationIds) : ids_(stationIds) {}
  void ChartStart() { ++found_.chartStarts; }
  // Inside the chart: a DIV's style height read as a duration; a DIV class
  // holding "genre" (`recognised`: one of the reader's table); a SPAN's
  // class, lower-cased; a link (`link`: the reader's reading of it, or null
  // for a link of no form of the reader's; `date`, `time`: its date and time
  // are in the site's digits); a "/DIV" (`header`: it closes a station
  // header cell).
  void Height() { cell_.height = true; }
  void Genre(bool recognised, std::string_view value);
  void Span(std::string_view classLower);
  void Link(const ChartLink* link, bool date, bool time);
  void CloseDiv(bool header);
  // The counts, with the header cells' taken from the station codes.
  PageLandmarks Take();

 private:
  struct CellMarks {
    bool link = false;
    bool chartLink = false;  // the last link of the reader's forms ...
    bool station = false;    // ... and what of it is usable
    bool date = false;
    bool time = false;
    bool height = false;
    int genre = 0;  // 1 recognised, 2 a "genre" class of no genre
    bool title = false;
    bool description = false;
    bool Any() const { return link || chartLink || height || genre != 0 || title || description; }
  };

  const std::vector<std::string>& ids_;
  PageLandmarks found_;
  CellMarks cell_;
};

// What the reader tells of one page it read, when asked (ChartPageContext).
struct PageJudgement {
  PageLandmarks landmarks;
  std::size_t rows = 0;  // rows the page gave, including any kept out
  // The page's station codes cannot place its programmes (its header cells
  // carry none, or many of its links name stations that no header has): its
  // rows are kept out of the table.
  bool stationCodesUnusable = false;
  // The page is not valid in the encoding it was read in: no rows.
  bool notInEncoding = false;
  PageEncoding encoding = PageEncoding::kUtf8;
};

// True when the counts of one page show station codes that cannot place its
// programmes: header cells without any code, or more than one link and more
// than a twentieth of them naming no header's station. One odd link keeps
// the reader's rule (the station last seen).
bool StationCodesUnusable(const PageLandmarks& page);

// A landmark that a page of the site's layout always has, in the order the
// judgement names them.
enum class Landmark {
  kRows,           // enough rows: three per station header
  kHeaderCodes,    // station codes in the header cells
  kLinkStations,   // links naming a header's station
  kLinkDates,      // links carrying a date
  kLinkTimes,      // links carrying a time
  kHeights,        // style heights read as durations
  kGenres,         // genre classes recognised
  kDescriptions,   // description spans
};

// Counts over one page or the pages of a day, as the judgement weighs them.
struct LandmarkTally {
  int pages = 0;
  int pagesWithTooFewRows = 0;
  PageLandmarks landmarks;
  // The chart links of pages whose header cells carry codes, and of them
  // those naming a header's station: on a page without codes there is
  // nothing to place a link by, and the header cells tell (or the rows).
  int placeableLinks = 0;
  int placedLinks = 0;
  // The programme cells of pages that gave rows, and of them those with a
  // height, a genre, a description: a page without rows has lost its
  // values with them, whatever its cells hold.
  int cellsOfRowPages = 0;
  int heightsOfRowPages = 0;
  int genresOfRowPages = 0;
  int descriptionsOfRowPages = 0;
  void Add(const PageLandmarks& page, bool tooFewRows);
};

// The landmarks missing from the tally, judged by proportions so that one
// odd cell or one page short of rows among many does not count:
// - rows: at least one page in eight gave too few rows;
// - header codes: more than one header cell in twenty without a code;
// - link stations, dates, times: more than one link in twenty without one;
// - heights: fewer than three cells in four with a height;
// - genres, descriptions: fewer than half the cells with one.
std::vector<Landmark> MissingLandmarks(const LandmarkTally& tally);

// A few words (Shift-JIS) for what moved, for the pass's line: "放送局コード",
// "番組の日時", "番組の長さ", "ジャンル", "番組説明"; empty for kRows.
std::string LandmarkWords(Landmark landmark);

// One page checked: the reader's result and the landmarks.
struct PageCheck {
  std::vector<std::string> stationNames;  // Shift-JIS, after the reader's rules
  std::vector<std::string> stationIds;
  std::size_t rows = 0;  // rows the reader appended and kept
  int result = 0;        // the reader's result: rows, or 0 when too few
  PageJudgement judgement;  // the landmarks among it
  // "ok", or the first landmark missing, the pass's rules applied to the
  // page alone: when rows are too few, what they need (the chart's start,
  // header cells, programme cells, links, their form, title spans, a cell's
  // parts in one container, usable station codes), else "too few rows";
  // then those that only the rows' values need.
  std::string verdict;
};

// Reads the page as the pass reads it and judges it. Throws
// std::runtime_error (message in Shift-JIS) when the page cannot be read or
// converted. `tempFolder`: as for the reader (UTF-8, ending in "/").
PageCheck CheckChartPage(const std::string& path, const Clock& clock, const std::string& tempFolder);

// The verdict of a check whose other fields are filled.
std::string LandmarkVerdict(const PageCheck& check);

}  // namespace mimozabs
