#include "parse/page_landmarks.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "core/quiet_view.h"
#include "parse/cell_rules.h"
#include "parse/chart_page.h"
#include "platform/codec.h"
#include "store/programme_table.h"
#include "store/station_tables.h"
#include "text/page_convert.h"

namespace mimozabs {

PageLandmarks& PageLandmarks::operator+=(const PageLandmarks& o) {
  chartStarts += o.chartStarts;
  headerCells += o.headerCells;
  headerCodes += o.headerCodes;
  programmeCells += o.programmeCells;
  cellsWithLink += o.cellsWithLink;
  cellsWithChartLink += o.cellsWithChartLink;
  linksWithStation += o.linksWithStation;
  linksWithDate += o.linksWithDate;
  linksWithTime += o.linksWithTime;
  cellsWithUsableLink += o.cellsWithUsableLink;
  heights += o.heights;
  genresRecognised += o.genresRecognised;
  genresNotRecognised += o.genresNotRecognised;
  for (const std::string& genre : o.unknownGenres) {
    if (std::find(unknownGenres.begin(), unknownGenres.end(), genre) == unknownGenres.end()) {
      unknownGenres.push_back(genre);
    }
  }
  titleSpans += o.titleSpans;
  descriptionSpans += o.descriptionSpans;
  linksWithoutTitle += o.linksWithoutTitle;
  titlesWithoutLink += o.titlesWithoutLink;
  return *this;
}

void LandmarkWalk::Span(std::string_view classLower) {
  if (classLower == "schedule-title") cell_.title = true;
  if (classLower == "schedule-summary") cell_.description = true;
}

PageLandmarks LandmarkWalk::Take() {
  found_.headerCells = static_cast<int>(ids_.size());
  found_.headerCodes =
      static_cast<int>(std::count_if(ids_.begin(), ids_.end(), [](const std::string& id) { return !id.empty(); }));
  return std::move(found_);
}

// The station is judged as the link comes, against the header cells read by
// then, as the reader places it.
void LandmarkWalk::Link(const ChartLink* link, bool date, bool time) {
  cell_.link = true;
  if (!link) return;
  cell_.chartLink = true;
  cell_.station = !link->stationId.empty() && std::find(ids_.begin(), ids_.end(), link->stationId) != ids_.end();
  cell_.date = date;
  cell_.time = time;
}

void LandmarkWalk::Genre(bool recognised, std::string_view value) {
  if (recognised) {
    cell_.genre = 1;
    return;
  }
  cell_.genre = 2;
  auto& unknown = found_.unknownGenres;
  if (std::find(unknown.begin(), unknown.end(), value) == unknown.end()) unknown.emplace_back(value);
}

void LandmarkWalk::CloseDiv(bool header) {
  const CellMarks cell = std::exchange(cell_, CellMarks{});
  if (header || !cell.Any()) return;
  PageLandmarks& f = found_;
  ++f.programmeCells;
  if (cell.link) ++f.cellsWithLink;
  if (cell.height) ++f.heights;
  if (cell.genre == 1) ++f.genresRecognised;
  if (cell.genre == 2) ++f.genresNotRecognised;
  if (cell.title) ++f.titleSpans;
  if (cell.description) ++f.descriptionSpans;
  if (cell.chartLink && !cell.title) ++f.linksWithoutTitle;
  if (cell.title && !cell.chartLink) ++f.titlesWithoutLink;
  if (!cell.chartLink) return;
  ++f.cellsWithChartLink;
  if (cell.station) ++f.linksWithStation;
  if (cell.date) ++f.linksWithDate;
  if (cell.time) ++f.linksWithTime;
  if (cell.station && cell.date && cell.time) ++f.cellsWithUsableLink;
}

namespace {

// More than one in `parts` of `all` is missing from `have`.
bool ManyMissing(int have, int all, int parts) { return all - have > 1 && (all - have) * parts > all; }

}  // namespace

bool StationCodesUnusable(const PageLandmarks& page) {
  if (page.headerCells > 0 && page.headerCodes == 0) return true;
  return ManyMissing(page.linksWithStation, page.cellsWithChartLink, 20);
}

void LandmarkTally::Add(const PageLandmarks& page, bool tooFewRows) {
  ++pages;
  if (tooFewRows) ++pagesWithTooFewRows;
  landmarks += page;
  if (page.headerCodes > 0) {
    placeableLinks += page.cellsWithChartLink;
    placedLinks += page.linksWithStation;
  }
  if (!tooFewRows) {
    cellsOfRowPages += page.programmeCells;
    heightsOfRowPages += page.heights;
    genresOfRowPages += page.genresRecognised;
    descriptionsOfRowPages += page.descriptionSpans;
  }
}

std::vector<Landmark> MissingLandmarks(const LandmarkTally& tally) {
  std::vector<Landmark> missing;
  const PageLandmarks& l = tally.landmarks;
  if (tally.pagesWithTooFewRows > 0 && tally.pagesWithTooFewRows * 8 >= tally.pages) {
    missing.push_back(Landmark::kRows);
  }
  // A single missing one counts only where it is all there is.
  const auto lacking = [](int have, int all, int parts) {
    return ManyMissing(have, all, parts) || (have == 0 && all > 0);
  };
  if (lacking(l.headerCodes, l.headerCells, 20)) missing.push_back(Landmark::kHeaderCodes);
  if (lacking(tally.placedLinks, tally.placeableLinks, 20)) missing.push_back(Landmark::kLinkStations);
  if (lacking(l.linksWithDate, l.cellsWithChartLink, 20)) missing.push_back(Landmark::kLinkDates);
  if (lacking(l.linksWithTime, l.cellsWithChartLink, 20)) missing.push_back(Landmark::kLinkTimes);
  const int cells = tally.cellsOfRowPages;
  if (cells > 0 && tally.heightsOfRowPages * 4 < cells * 3) missing.push_back(Landmark::kHeights);
  if (cells > 0 && tally.genresOfRowPages * 2 < cells) missing.push_back(Landmark::kGenres);
  if (cells > 0 && tally.descriptionsOfRowPages * 2 < cells) missing.push_back(Landmark::kDescriptions);
  return missing;
}

std::string LandmarkWords(Landmark landmark) {
  switch (landmark) {
    case Landmark::kRows:
      return {};
    case Landmark::kHeaderCodes:
    case Landmark::kLinkStations:
      return Sj(u8"放送局コード");
    case Landmark::kLinkDates:
    case Landmark::kLinkTimes:
      return Sj(u8"番組の日時");
    case Landmark::kHeights:
      return Sj(u8"番組の長さ");
    case Landmark::kGenres:
      return Sj(u8"ジャンル");
    case Landmark::kDescriptions:
      return Sj(u8"番組説明");
  }
  return {};
}

PageCheck CheckChartPage(const std::string& path, const Clock& clock, const std::string& tempFolder) {
  PageCheck check;
  TMemTable tableMas = MakeTableMas();
  (void)tableMas.Open();  // no file name: opens empty, writes nothing
  const TMemTable tableTV = MakeTableTV();
  TransportFlags flags;
  QuietView view;
  ChartPageContext context{flags,    view,    clock,              true,
                           "",       tableMas, tableTV,           check.stationNames,
                           check.stationIds, tempFolder, &check.judgement};
  check.result = ParseChartPage(path, context);
  check.rows = tableMas.RecordCount();
  check.verdict = LandmarkVerdict(check);
  return check;
}

namespace {

// The verdict that names a missing landmark.
const char* MissingText(Landmark landmark) {
  switch (landmark) {
    case Landmark::kRows:
      return "too few rows";
    case Landmark::kHeaderCodes:
      return "station header cells without codes";
    case Landmark::kLinkStations:
      return "links without a station code";
    case Landmark::kLinkDates:
      return "links without a date";
    case Landmark::kLinkTimes:
      return "links without a time";
    case Landmark::kHeights:
      return "no heights read as durations";
    case Landmark::kGenres:
      return "no genre classes recognised";
    case Landmark::kDescriptions:
      return "no description spans";
  }
  return "too few rows";
}

}  // namespace

std::string LandmarkVerdict(const PageCheck& check) {
  const PageLandmarks& l = check.judgement.landmarks;
  if (check.judgement.notInEncoding) {
    return std::string("not valid ") + PageEncodingName(check.judgement.encoding);
  }
  LandmarkTally tally;
  tally.Add(l, check.result == 0);
  const std::vector<Landmark> missing = MissingLandmarks(tally);
  if (check.result == 0) {
    // What rows need, in the order a reader meets them.
    if (l.chartStarts == 0) return "no chart start";
    if (check.stationNames.empty()) return "no station header cells";
    if (l.programmeCells == 0) return "no programme cells";
    if (l.cellsWithLink == 0) return "no links in the programme cells";
    if (l.cellsWithChartLink == 0) return "links of another form";
    if (l.titleSpans == 0) return "no title spans";
    // A cell's link and its title in containers of their own: each "/DIV"
    // ends a programme, so neither half makes a row.
    if (l.linksWithoutTitle * 2 > l.cellsWithChartLink && l.titlesWithoutLink * 2 > l.titleSpans) {
      return "links and titles in different containers";
    }
    if (check.judgement.stationCodesUnusable) {
      return l.headerCodes < l.headerCells ? "station header cells without codes" : "links without a station code";
    }
    const auto dateOrTime = std::find_if(missing.begin(), missing.end(), [](Landmark landmark) {
      return landmark == Landmark::kLinkDates || landmark == Landmark::kLinkTimes;
    });
    if (dateOrTime != missing.end()) return MissingText(*dateOrTime);
    return "too few rows";
  }
  // What only the rows' values need.
  return missing.empty() ? "ok" : MissingText(missing.front());
}

}  // namespace mimozabs
