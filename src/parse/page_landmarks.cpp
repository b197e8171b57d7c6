#include "parse/page_landmarks.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <utility>

#include "core/quiet_view.h"
#include "parse/cell_rules.h"
#include "parse/chart_page.h"
#include "parse/html_parser.h"
#include "parse/node_arena.h"
#include "platform/codec.h"
#include "platform/sjis_case.h"
#include "store/programme_table.h"
#include "store/station_tables.h"
#include "text/page_convert.h"
#include "text/sjis_search.h"

namespace mimozabs {
namespace {

// The date and time readers are forgiving (odd bytes read as some other day,
// or as midnight), so a link's date and time count only in the form the site
// writes them: eight digits of a calendar day, four digits of an hour up to 35
// and its minutes.
int Digits(std::string_view text) {
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool IsDateDigits(std::string_view text) {
  if (text.size() != 8 || Digits(text) < 0) return false;
  const std::chrono::year_month_day day{std::chrono::year{Digits(text.substr(0, 4))},
                                        std::chrono::month{static_cast<unsigned>(Digits(text.substr(4, 2)))},
                                        std::chrono::day{static_cast<unsigned>(Digits(text.substr(6, 2)))}};
  return day.ok();
}

bool IsTimeDigits(std::string_view text) {
  return text.size() == 4 && Digits(text) >= 0 && Digits(text.substr(0, 2)) < 36 && Digits(text.substr(2, 2)) < 60;
}

// What one programme cell held, up to its "/DIV".
struct CellMarks {
  bool link = false;
  std::optional<ChartLink> chartLink;  // the last link of the reader's forms
  bool height = false;
  int genre = 0;  // 1 recognised, 2 a "genre" class of no genre
  bool title = false;
  bool description = false;
  bool Any() const { return link || chartLink || height || genre != 0 || title || description; }
};

class LandmarkWalk : public THTMLNodeSink {
 public:
  explicit LandmarkWalk(const std::vector<std::string>& stationIds) : ids_(stationIds) {}

  bool Node(const THTMLNode& node) override {
    const THTMLTag* tag = AsTag(node);
    if (!tag) return true;
    const std::string_view name = tag->Name;
    if (name == "DIV") {
      OpenDiv(*tag);
    } else if (name == "SPAN" && in_chart_) {
      for (const THTMLParam& param : tag->Params) {
        if (param.Name != "CLASS") continue;
        AssignSjisAsciiLower(lower_, param.Value);
        if (lower_ == "schedule-title") cell_.title = true;
        if (lower_ == "schedule-summary") cell_.description = true;
      }
    } else if (name == "A" && in_chart_) {
      for (const THTMLParam& param : tag->Params) {
        if (param.Name != "HREF") continue;
        cell_.link = true;
        if (std::optional<ChartLink> link = ReadChartLink(param.Value)) cell_.chartLink = std::move(link);
      }
    } else if (name == "/DIV" && in_chart_) {
      CloseCell();
    }
    return true;
  }

  PageLandmarks Take() { return std::move(found_); }

 private:
  void OpenDiv(const THTMLTag& tag) {
    div_class_.clear();
    for (const THTMLParam& param : tag.Params) {
      if (param.Name == "CLASS") {
        AssignSjisAsciiLower(div_class_, param.Value);
        if (div_class_ == "topcolumn") {
          in_chart_ = true;
          ++found_.chartStarts;
        }
        if (in_chart_ && SjisContains(param.Value, "genre")) NoteGenre(param.Value);
      } else if (param.Name == "STYLE" && in_chart_) {
        if (DurationFromStyle(param.Value)) cell_.height = true;
      }
    }
  }

  void NoteGenre(std::string_view value) {
    if (GenreCategory(value) != 0) {
      cell_.genre = 1;
      return;
    }
    cell_.genre = 2;
    const std::string text(value);
    auto& unknown = found_.unknownGenres;
    if (std::find(unknown.begin(), unknown.end(), text) == unknown.end()) unknown.push_back(text);
  }

  void CloseCell() {
    const bool header = div_class_ == "cell-station cell-top";
    div_class_.clear();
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
    if (!cell.chartLink) return;
    const ChartLink& link = *cell.chartLink;
    ++f.cellsWithChartLink;
    const bool station =
        !link.stationId.empty() && std::find(ids_.begin(), ids_.end(), link.stationId) != ids_.end();
    const bool date = IsDateDigits(link.date);
    const bool time = IsTimeDigits(link.time);
    if (station) ++f.linksWithStation;
    if (date) ++f.linksWithDate;
    if (time) ++f.linksWithTime;
    if (station && date && time) ++f.cellsWithUsableLink;
  }

  const std::vector<std::string>& ids_;
  PageLandmarks found_;
  bool in_chart_ = false;
  std::string div_class_;
  std::string lower_;
  CellMarks cell_;
};

}  // namespace

PageLandmarks CountLandmarks(std::string_view sjisPage, const std::vector<std::string>& stationIds) {
  LandmarkWalk walk(stationIds);
  TNodeArena arena;
  THTMLNodeStream stream(arena, &walk, THTMLNodeStream::Keep::kCurrentNode);
  stream.Feed(sjisPage);
  stream.Finish();
  return walk.Take();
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
                           check.stationIds, tempFolder};
  check.result = ParseChartPage(path, context);
  check.rows = tableMas.RecordCount();

  std::string page;
  const PageConversion conversion = ConvertPageText(path, page);
  if (conversion.status != PageConversion::Status::kConverted) {
    std::string message = Utf8ToSjis(path + ": cannot convert the page");
    if (conversion.error) message += Utf8ToSjis(" (" + conversion.error.message() + ")");
    throw std::runtime_error(message);
  }
  check.landmarks = CountLandmarks(page, check.stationIds);
  check.verdict = LandmarkVerdict(check);
  return check;
}

std::string LandmarkVerdict(const PageCheck& check) {
  const PageLandmarks& l = check.landmarks;
  // What rows need.
  if (l.chartStarts == 0) return "no chart start";
  if (check.stationNames.empty()) return "no station header cells";
  if (l.programmeCells == 0) return "no programme cells";
  if (l.cellsWithLink == 0) return "no links in the programme cells";
  if (l.cellsWithChartLink == 0) return "links of another form";
  if (l.titleSpans == 0) return "no title spans";
  if (check.result == 0) return "too few rows";
  // What only the rows' values need. Every header cell and every link
  // carries its parts on the site's pages: one without them is a wrong
  // station or start. Heights, genres and descriptions some cells lack.
  const auto& ids = check.stationIds;
  if (std::any_of(ids.begin(), ids.end(), [](const std::string& id) { return id.empty(); })) {
    return "station header cells without codes";
  }
  if (l.linksWithStation < l.cellsWithChartLink) return "links without a station code";
  if (l.linksWithDate < l.cellsWithChartLink) return "links without a date";
  if (l.linksWithTime < l.cellsWithChartLink) return "links without a time";
  if (l.heights == 0) return "no heights read as durations";
  if (l.genresRecognised == 0) return "no genre classes recognised";
  if (l.descriptionSpans == 0) return "no description spans";
  return "ok";
}

}  // namespace mimozabs
