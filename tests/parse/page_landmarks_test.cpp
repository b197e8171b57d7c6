// The landmark check of mimozabs-inspect over the stored sample pages and
// over the same pages with one landmark moved, as on the day the site changes
// its layout: the verdict names the landmark that moved.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "chart_fixture.h"
#include "parse/page_landmarks.h"

namespace mimozabs::testing {
namespace {

// Reads in binary mode so the page's bytes arrive unchanged. A file that cannot be opened gives an
// empty string, not an error, which is why the callers assert that the page is not empty before
// they use it.
std::string StoredPage(const std::string& name) {
  std::ifstream in(std::string(MIMOZABS_SOURCE_DIR) + "/tests/parse/pages/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Moves on by one character after each hit, so overlapping hits count too: "aa" is found twice in
// "aaa".
int Occurrences(const std::string& text, const std::string& needle) {
  int count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

// The search resumes behind the inserted text. A replacement that contains its own needle, such as
// "20240105" to "20240105T" below, would otherwise be found again without end. The needle must not
// be empty.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

class PageLandmarksTest : public ChartFixture {
 protected:
  // The check reads a file, so the text is first written out under the given name. Altered and
  // built pages share the default name; the stored pages pass their own.
  PageCheck Check(const std::string& html, const std::string& name = "mimozabs1010517.html") {
    return CheckChartPage(WritePage(name, html), clock, TempFolder());
  }
};

TEST_F(PageLandmarksTest, StoredPagesHaveEveryLandmark) {
  struct Stored {
    const char* name;
    std::vector<std::string> ids;
  };
  const Stored pages[] = {
      {"mimozabs1010517.html", {"200101", "200102", "200103", "200141", "200151", "200161", "200171"}},
      {"mimozabs2123123.html", {"200181", "200191", "200200", "200211", "200222", "200055"}},
  };
  for (const Stored& stored : pages) {
    SCOPED_TRACE(stored.name);
    const std::string html = StoredPage(stored.name);
    ASSERT_FALSE(html.empty());
    const PageCheck check = Check(html, stored.name);
    EXPECT_EQ(check.verdict, "ok");
    EXPECT_EQ(check.stationIds, stored.ids);
    EXPECT_GT(check.result, 0);
    EXPECT_EQ(static_cast<std::size_t>(check.result), check.rows);
    const PageLandmarks& l = check.judgement.landmarks;
    EXPECT_EQ(l.chartStarts, 1);
    // Every programme cell of the site is one, with its spans.
    EXPECT_EQ(l.programmeCells, Occurrences(html, "<div class=\"cell-schedule"));
    EXPECT_EQ(l.titleSpans, Occurrences(html, "class=\"schedule-title\""));
    EXPECT_EQ(l.descriptionSpans, Occurrences(html, "class=\"schedule-summary\""));
    // Every link the site writes is usable; the cells without one give no row.
    EXPECT_EQ(l.cellsWithUsableLink, l.cellsWithChartLink);
    EXPECT_EQ(l.cellsWithLink, l.cellsWithChartLink);
    EXPECT_LE(check.rows, static_cast<std::size_t>(l.cellsWithUsableLink));
    EXPECT_GT(l.heights, l.programmeCells - 5);
    EXPECT_GT(l.genresRecognised, l.programmeCells - 10);
    EXPECT_EQ(l.unknownGenres, std::vector<std::string>{"cell-schedule genre-111000"});
  }
}

// The cell of `html` that holds `from` twice (both its links), with `from`
// replaced by `to` in it alone.
std::string RenamedInOneCell(const std::string& html, const std::string& from, const std::string& to) {
  for (std::size_t cell = html.find("<div class=\"cell-schedule"); cell != std::string::npos;
       cell = html.find("<div class=\"cell-schedule", cell + 1)) {
    const std::size_t end = html.find("</div>", cell);
    const std::string part = html.substr(cell, end - cell);
    if (Occurrences(part, from) == 2) return html.substr(0, cell) + Replaced(part, from, to) + html.substr(end);
  }
  return html;
}

TEST_F(PageLandmarksTest, TheVerdictNamesTheLandmarkThatMoved) {
  struct Moved {
    std::vector<std::pair<std::string, std::string>> renames;
    std::string verdict;
    bool rows;  // the page still gives rows
  };
  const Moved cases[] = {
      {{{"class=\"topcolumn\"", "class=\"chart-grid\""}}, "no chart start", false},
      {{{"cell-station cell-top", "cell-channel cell-top"}}, "no station header cells", false},
      {{{"<a href=\"/schedule/", "<a name=\"/schedule/"}, {"<a href=\"/m/clipAdding", "<a name=\"/m/clipAdding"}},
       "no links in the programme cells",
       false},
      {{{"/schedule/", "/program/"}, {"/m/clipAdding.action?id=", "/m/clip.action?program="}},
       "links of another form",
       false},
      {{{"class=\"schedule-title\"", "class=\"program-title\""}}, "no title spans", false},
      // Station codes that cannot place the programmes: the page gives none.
      {{{"id=\"cell-station-top-", "id=\"top-"}}, "station header cells without codes", false},
      {{{"id=\"cell-station-top-", "id=\"cell-station-top-bs"}}, "links without a station code", false},
      {{{"id=\"cell-station-top-200102", "data-station=\"200102"}}, "station header cells without codes", false},
      // A link date or time that cannot be read gives no row.
      {{{"20240105", "2024x105"}}, "links without a date", false},
      {{{"20240105", "20240105T"}}, "links without a time", false},
      // A cell's link and its title in containers of their own.
      {{{"class=\"schedule-link\">", "class=\"schedule-link\"></a></div><div class=\"cell-text\">"},
        {"<a href=\"/m/clipAdding", "<a name=\"/m/clipAdding"}},
       "links and titles in different containers",
       false},
      {{{"height:", "block-size:"}}, "no heights read as durations", true},
      {{{"genre-1", "category-1"}}, "no genre classes recognised", true},
      {{{"genre-1", "genre-x1"}}, "no genre classes recognised", true},
      {{{"class=\"schedule-summary\"", "class=\"program-summary\""}}, "no description spans", true},
  };
  const std::string good = StoredPage("mimozabs1010517.html");
  ASSERT_FALSE(good.empty());
  for (const Moved& moved : cases) {
    SCOPED_TRACE(moved.verdict);
    std::string html = good;
    for (const auto& [from, to] : moved.renames) {
      ASSERT_NE(html.find(from), std::string::npos) << from;
      html = Replaced(html, from, to);
    }
    const PageCheck check = Check(html);
    EXPECT_EQ(check.verdict, moved.verdict);
    EXPECT_EQ(check.result > 0, moved.rows);
  }
  // Every time unreadable and one date odd besides: the odd date is no
  // landmark moved, the times are.
  const std::string times = RenamedInOneCell(Replaced(good, "20240105", "20240105T"), "20010320240105T",
                                             "20010320241305T");
  ASSERT_NE(times, Replaced(good, "20240105", "20240105T"));
  const PageCheck check = Check(times);
  EXPECT_EQ(check.judgement.landmarks.linksWithDate + 1, check.judgement.landmarks.cellsWithChartLink);
  EXPECT_EQ(check.verdict, "links without a time");
}

// One cell whose link names a station that no header has, or whose date
// cannot be read, in an otherwise healthy page: counted once, the page's
// verdict stays "ok"; the unknown station keeps the reader's rule (the row
// stays, on the station last seen), the unreadable date loses its row only.
TEST_F(PageLandmarksTest, OneOddLinkIsCountedAndTheRestOfThePageStays) {
  const std::string good = StoredPage("mimozabs1010517.html");
  ASSERT_FALSE(good.empty());
  const PageCheck healthy = Check(good);
  struct Odd {
    const char* what;
    std::string from, to;
    int stations, dates;  // links short of a known station, of a date
    std::size_t rowsLost;
  };
  const Odd cases[] = {
      {"station code", "200102", "299102", 1, 0, 0},
      {"date", "200103202401051", "200103202413051", 0, 1, 1},
  };
  for (const Odd& odd : cases) {
    SCOPED_TRACE(odd.what);
    const std::string html = RenamedInOneCell(good, odd.from, odd.to);
    ASSERT_NE(html, good);
    const PageCheck check = Check(html);
    const PageLandmarks& l = check.judgement.landmarks;
    EXPECT_EQ(l.cellsWithChartLink, healthy.judgement.landmarks.cellsWithChartLink);
    EXPECT_EQ(l.linksWithStation, l.cellsWithChartLink - odd.stations);
    EXPECT_EQ(l.linksWithDate, l.cellsWithChartLink - odd.dates);
    EXPECT_EQ(l.cellsWithUsableLink, l.cellsWithChartLink - odd.stations - odd.dates);
    EXPECT_FALSE(check.judgement.stationCodesUnusable);
    EXPECT_EQ(check.verdict, "ok");
    EXPECT_EQ(check.rows, healthy.rows - odd.rowsLost);
  }
}

// Landmarks all there, and still too few rows; a chart of headers alone.
TEST_F(PageLandmarksTest, TooFewRowsAndNoProgrammeCells) {
  PageBuilder page;
  page.Station("200101", "Ａ").Station("200102", "Ｂ");
  const PageCheck empty = Check(page.Html());
  EXPECT_EQ(empty.verdict, "no programme cells");
  EXPECT_EQ(empty.stationIds, (std::vector<std::string>{"200101", "200102"}));
  page.Cell("200101", "20240105", "1700", "height: 42px;", "a", "")
      .Cell("200102", "20240105", "1700", "height: 42px;", "b", "");
  const PageCheck few = Check(page.Html());
  EXPECT_EQ(few.verdict, "too few rows");
  EXPECT_EQ(few.result, 0);
  EXPECT_EQ(few.rows, 2u);
  EXPECT_EQ(few.judgement.landmarks.cellsWithUsableLink, 2);
}

}  // namespace
}  // namespace mimozabs::testing

namespace mimozabs::testing {
namespace {

// A page's counts as the site's healthy pages have them: `cells` programme
// cells, every one with a usable link, a height, a genre and a description.
PageLandmarks Healthy(int cells, int headers = 7) {
  PageLandmarks l;
  l.chartStarts = 1;
  l.headerCells = l.headerCodes = headers;
  l.programmeCells = l.cellsWithLink = l.cellsWithChartLink = cells;
  l.linksWithStation = l.linksWithDate = l.linksWithTime = l.cellsWithUsableLink = cells;
  l.heights = l.genresRecognised = l.titleSpans = l.descriptionSpans = cells;
  return l;
}

// The judgement's proportions, over one page and over the pages of a day.
TEST(LandmarkJudgement, ProportionsOverOnePageAndOverADay) {
  using L = Landmark;
  struct Case {
    const char* what;
    std::function<void(PageLandmarks&)> change;  // on every page
    int pages;
    int pagesShort;  // pages that gave too few rows
    std::vector<Landmark> missing;
  };
  const auto none = [](PageLandmarks&) {};
  const Case cases[] = {
      {"a healthy page", none, 1, 0, {}},
      {"a healthy day", none, 16, 0, {}},
      {"one page of sixteen one row short", none, 16, 1, {}},
      {"two pages of sixteen short", none, 16, 2, {L::kRows}},
      {"one page alone short", none, 1, 1, {L::kRows}},
      {"one header cell without a code", [](PageLandmarks& l) { l.headerCodes -= 1; }, 1, 0, {}},
      {"two of seven header cells without codes", [](PageLandmarks& l) { l.headerCodes -= 2; }, 1, 0,
       {L::kHeaderCodes}},
      {"no header cell with a code", [](PageLandmarks& l) { l.headerCodes = 0; }, 1, 0, {L::kHeaderCodes}},
      {"one link of a hundred naming no header's station", [](PageLandmarks& l) { l.linksWithStation -= 1; },
       1, 0, {}},
      {"six links of a hundred", [](PageLandmarks& l) { l.linksWithStation -= 6; }, 1, 0, {L::kLinkStations}},
      {"five links of a hundred", [](PageLandmarks& l) { l.linksWithStation -= 5; }, 1, 0, {}},
      {"six dates of a hundred", [](PageLandmarks& l) { l.linksWithDate -= 6; }, 1, 0, {L::kLinkDates}},
      {"six times of a hundred", [](PageLandmarks& l) { l.linksWithTime -= 6; }, 1, 0, {L::kLinkTimes}},
      {"one date on each page of a day", [](PageLandmarks& l) { l.linksWithDate -= 1; }, 16, 0, {}},
      {"three heights in four", [](PageLandmarks& l) { l.heights = 75; }, 1, 0, {}},
      {"fewer than three heights in four", [](PageLandmarks& l) { l.heights = 74; }, 1, 0, {L::kHeights}},
      {"half the genres", [](PageLandmarks& l) { l.genresRecognised = 50; }, 1, 0, {}},
      {"fewer than half the genres", [](PageLandmarks& l) { l.genresRecognised = 49; }, 1, 0, {L::kGenres}},
      {"fewer than half the descriptions", [](PageLandmarks& l) { l.descriptionSpans = 49; }, 1, 0,
       {L::kDescriptions}},
      // Pages without rows have lost their values with them: no heights
      // there tell nothing more.
      {"no heights on pages without rows", [](PageLandmarks& l) { l.heights = 0; }, 1, 1, {L::kRows}},
      {"links with no header codes to place them by", [](PageLandmarks& l) {
         l.headerCodes = 0;
         l.linksWithStation = 0;
       }, 1, 1, {L::kRows, L::kHeaderCodes}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LandmarkTally tally;
    for (int page = 0; page < c.pages; ++page) {
      PageLandmarks l = Healthy(100);
      c.change(l);
      tally.Add(l, page < c.pagesShort);
    }
    EXPECT_EQ(MissingLandmarks(tally), c.missing);
  }
  // A single one missing counts where it is all there is: a page's one link
  // without its date.
  PageLandmarks one = Healthy(1);
  one.linksWithDate = 0;
  LandmarkTally lone;
  lone.Add(one, false);
  EXPECT_EQ(MissingLandmarks(lone), std::vector<Landmark>{Landmark::kLinkDates});
}

// Which pages' rows are kept out for their station codes.
TEST(LandmarkJudgement, StationCodesThatCannotPlaceTheProgrammes) {
  struct Case {
    const char* what;
    int headerCodes;
    int placed;  // of 100 links
    bool unusable;
  };
  const Case cases[] = {
      {"every code", 7, 100, false},
      {"one link naming no header's station", 7, 99, false},
      {"five links", 7, 95, false},
      {"six links", 7, 94, true},
      {"one header cell without its code, its column's links unplaced", 6, 86, true},
      {"no header cell with a code", 0, 0, true},
  };
  for (const Case& c : cases) {
    PageLandmarks l = Healthy(100);
    l.headerCodes = c.headerCodes;
    l.linksWithStation = c.placed;
    EXPECT_EQ(StationCodesUnusable(l), c.unusable) << c.what;
  }
  // Two links alone, both unplaced: more than one, and more than a twentieth.
  PageLandmarks two = Healthy(2);
  two.linksWithStation = 0;
  EXPECT_TRUE(StationCodesUnusable(two));
  two.linksWithStation = 1;
  EXPECT_FALSE(StationCodesUnusable(two)) << "a single link keeps the reader's rule";
}

}  // namespace
}  // namespace mimozabs::testing
