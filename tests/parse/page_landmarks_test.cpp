// The landmark check of mimozabs-inspect over the stored sample pages and
// over the same pages with one landmark moved, as on the day the site changes
// its layout: the verdict names the landmark that moved.
#include <gtest/gtest.h>

#include <fstream>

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
    // Compares the order as well as the codes: the second page has 200055 last, so a sorted list
    // would fail.
    EXPECT_EQ(check.stationIds, stored.ids);
    EXPECT_GT(check.result, 0);
    // On a good page the result is the row count itself. The check for a positive result comes
    // first, so the cast does not meet a negative number.
    EXPECT_EQ(static_cast<std::size_t>(check.result), check.rows);
    const PageLandmarks& l = check.landmarks;
    EXPECT_EQ(l.chartStarts, 1);
    // Every programme cell of the site is one, with its spans.
    EXPECT_EQ(l.programmeCells, Occurrences(html, "<div class=\"cell-schedule"));
    // The span needles include the closing quote and so match only a class attribute with that one
    // name. The cell needle above leaves the quote open because a genre class may follow, as in
    // "cell-schedule genre-111000".
    EXPECT_EQ(l.titleSpans, Occurrences(html, "class=\"schedule-title\""));
    EXPECT_EQ(l.descriptionSpans, Occurrences(html, "class=\"schedule-summary\""));
    // Every link the site writes is usable; the cells without one give no row.
    EXPECT_EQ(l.cellsWithUsableLink, l.cellsWithChartLink);
    EXPECT_EQ(l.cellsWithLink, l.cellsWithChartLink);
    // An upper bound only: a cell with a usable link may still give no row.
    EXPECT_LE(check.rows, static_cast<std::size_t>(l.cellsWithUsableLink));
    // A few cells may lack a height or a known genre. With 100 cells, at least 96 heights and 91
    // recognised genres are needed.
    EXPECT_GT(l.heights, l.programmeCells - 5);
    EXPECT_GT(l.genresRecognised, l.programmeCells - 10);
    EXPECT_EQ(l.unknownGenres, std::vector<std::string>{"cell-schedule genre-111000"});
  }
}

TEST_F(PageLandmarksTest, TheVerdictNamesTheLandmarkThatMoved) {
  struct Moved {
    // Applied in order, each to the result of the one before. The link cases need two pairs
    // because the site writes links in two forms, and either form left alone would still be a
    // link.
    std::vector<std::pair<std::string, std::string>> renames;
    std::string verdict;
    bool rows;  // the page still gives rows
  };
  // The last flag tells landmarks that rows depend on from those they can do without: lost title
  // spans leave no rows, lost heights, genres or summaries still do. "2024x105" spoils the date
  // itself, while "20240105T" leaves the date readable and pushes a letter into the place of the
  // time.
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
      {{{"id=\"cell-station-top-", "id=\"top-"}}, "station header cells without codes", true},
      {{{"id=\"cell-station-top-", "id=\"cell-station-top-bs"}}, "links without a station code", true},
      {{{"20240105", "2024x105"}}, "links without a date", true},
      {{{"20240105", "20240105T"}}, "links without a time", true},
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
      // A needle that is not in the page would make the rename do nothing, and in a case with two
      // renames that could pass unnoticed.
      ASSERT_NE(html.find(from), std::string::npos) << from;
      html = Replaced(html, from, to);
    }
    const PageCheck check = Check(html);
    EXPECT_EQ(check.verdict, moved.verdict);
    EXPECT_EQ(check.result > 0, moved.rows);
  }
}

// Landmarks all there, and still too few rows; a chart of headers alone.
TEST_F(PageLandmarksTest, TooFewRowsAndNoProgrammeCells) {
  PageBuilder page;
  page.Station("200101", "Ａ").Station("200102", "Ｂ");
  // Two station headers and no cells: the verdict reports the missing cells, yet the station codes
  // are still read and returned.
  const PageCheck empty = Check(page.Html());
  EXPECT_EQ(empty.verdict, "no programme cells");
  EXPECT_EQ(empty.stationIds, (std::vector<std::string>{"200101", "200102"}));
  // The builder keeps its stations, so these cells join the same chart and only the programme
  // cells differ from the check before.
  page.Cell("200101", "20240105", "1700", "height: 42px;", "a", "")
      .Cell("200102", "20240105", "1700", "height: 42px;", "b", "");
  const PageCheck few = Check(page.Html());
  EXPECT_EQ(few.verdict, "too few rows");
  // Here the result and the row count part: two rows were read through two usable links, but a
  // page judged too poor reports 0.
  EXPECT_EQ(few.result, 0);
  EXPECT_EQ(few.rows, 2u);
  EXPECT_EQ(few.landmarks.cellsWithUsableLink, 2);
}

}  // namespace
}  // namespace mimozabs::testing
