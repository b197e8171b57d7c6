// The chart page reader on hand-made pages: page date, durations and ends,
// stations, links, the text rules of titles and memos, the result rule, the
// flags, stop and skip, and failures.
#include <gtest/gtest.h>

#include "chart_fixture.h"
#include "parse/cell_rules.h"
#include "parse/programme_text.h"
#include "text/byte_literal.h"

namespace mimozabs::testing {
namespace {

constexpr const char* kH87 = "top: 0px; height: 87px;";

// Seven stations, as the first panel has.
PageBuilder SevenStations() {
  PageBuilder page;
  const char* stationNames[] = {"Ａ１", "Ａ２", "Ａ３", "Ａ４", "Ａ５", "Ａ６", "Ａ７"};
  for (int i = 0; i < 7; ++i) page.Station("20010" + std::to_string(i), stationNames[i]);
  return page;
}

TEST_F(ChartFixture, ReadsOneProgramme) {
  PageBuilder page;
  page.Station("200101", "ＢＳ１").Cell("200101", "20240105", "1700", kH87, "ニュース", "今日の話題",
                                       "genre-101000");
  EXPECT_EQ(ParseHtml(page.Html()), 0);  // one row is below three for the station
  ASSERT_EQ(Rows(), 1u);
  EXPECT_EQ(Time(0, "StartDateTime"), AtSeconds(2024, 1, 5, 17));
  EXPECT_EQ(Time(0, "EndDateTime"), AtSeconds(2024, 1, 5, 17, 30));
  EXPECT_EQ(Field(0, "TVChannel"), "BS1");
  EXPECT_EQ(Field(0, "Title"), "ニュース");
  EXPECT_EQ(Field(0, "Memo"), "今日の話題");
  EXPECT_EQ(Field(0, "Categorie"), "4");
  EXPECT_EQ(Field(0, "url"), "http://site/schedule/200101202401051700.action");
  EXPECT_EQ(Field(0, "GCODE"), "");
  EXPECT_EQ(Field(0, "flag"), "536870913");  // before tomorrow 04:00
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(SjisToUtf8(names[0]), "BS1");
  EXPECT_EQ(ids[0], "200101");
}

TEST_F(ChartFixture, PageYearRollsOverFromDecemberToJanuary) {
  // The title carries no month number in front of 月, so the file name's is used.
  struct Case {
    LocalMillis now;
    const char* file;
    const char* date;
    int year;
    unsigned month;
  };
  const Case cases[] = {
      {At(2023, 12, 30, 12), "mimozabs1010517.html", "20240105", 2024, 1},
      {At(2024, 1, 2, 12), "mimozabs1123017.html", "20231230", 2024, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_TRUE(tableMas.Close().ok());
    (void)tableMas.Open();
    names.clear();
    ids.clear();
    clock.Set(c.now);
    PageBuilder page;
    page.title = "ＢＳ番組表";
    // Starts before the page base: the end is measured from the base, which
    // shows the base's year.
    page.Station("200101", "Ｘ").Cell("200101", c.date, "0430", kH87, "T", "");
    ParseHtml(page.Html(), c.file);
    ASSERT_EQ(Rows(), 1u);
    const unsigned day = c.month == 1 ? 5 : 30;
    EXPECT_EQ(Time(0, "EndDateTime"), AtSeconds(c.year, c.month, day, 5, 30));
  }
}

TEST_F(ChartFixture, PageTitleGivesTheDateOrFallsBack) {
  struct Case {
    const char* title;
    DateTime base;
  };
  const Case cases[] = {
      {"1月6日（土）ＢＳデジタル番組表", AtSeconds(2024, 1, 6, 5)},
      {"番組表 7日(日)", AtSeconds(2024, 1, 5, 5)},    // "番組表 7" is no month; the day text reads nothing
      {"2月30日（金）", AtSeconds(2024, 1, 5, 5)},     // no such day: the file name's date
      {"ＢＳ番組表", AtSeconds(2024, 1, 5, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_TRUE(tableMas.Close().ok());
    (void)tableMas.Open();
    names.clear();
    ids.clear();
    PageBuilder page;
    page.title = c.title;
    page.Station("200101", "Ｘ").Cell("200101", "20240101", "0000", kH87, "T", "");
    ParseHtml(page.Html());
    ASSERT_EQ(Rows(), 1u);
    EXPECT_EQ(Time(0, "EndDateTime"), c.base + std::chrono::minutes{30});
  }
}

TEST(ChartCellRules, StyleHeightGivesTheDuration) {
  struct Case {
    const char* style;
    std::optional<int> minutes;
  };
  const Case cases[] = {
      {"height: 87px;", 30},
      {"top: 0px; height: 177px;", 60},
      {"height:87px", 3},  // the byte after ":" is skipped: 7 pixels
      {"HEIGHT: 42PX;", 15},
      {"top: 45px;", std::nullopt},
      {"height: 87", std::nullopt},
      {"height: abcpx", 1},  // no number: 0 pixels
  };
  for (const Case& c : cases) EXPECT_EQ(DurationFromStyle(c.style), c.minutes) << c.style;
}

TEST(ChartCellRules, GenreClassesInTheirOrder) {
  struct Case {
    const char* value;
    int category;
  };
  const Case cases[] = {
      {"cell-schedule genre-101000", 4},  {"genre-102105", 5},  {"genre-102000", 9},
      {"genre-103000", 1},                {"genre-104000", 3},  {"genre-105000", 7},
      {"genre-106000", 2},                {"genre-107000", 6},  {"genre-108000", 11},
      {"genre-109000", 12},               {"genre-110108", 16}, {"genre-110000", 14},
      {"genre-100000", 10},               {"genre-999999", 0},
      {"genre-100000 genre-101000", 4},  // the table's order decides, not the value's
      {"genre-110108 genre-102105", 5},
  };
  for (const Case& c : cases) EXPECT_EQ(GenreCategory(c.value), c.category) << c.value;
}

TEST(ChartCellRules, LinksGiveStationDateAndTime) {
  const auto clip = ReadChartLink("/m/clipAdding.action?id=200151202401052530&amp;from=chart");
  ASSERT_TRUE(clip);
  EXPECT_FALSE(clip->schedule);
  EXPECT_EQ(clip->stationId, "200151");
  EXPECT_EQ(clip->date, "20240105");
  EXPECT_EQ(clip->time, "2530");
  const auto schedule = ReadChartLink("/schedule/200101202401051700.action");
  ASSERT_TRUE(schedule);
  EXPECT_TRUE(schedule->schedule);
  EXPECT_EQ(schedule->stationId, "200101");
  EXPECT_FALSE(ReadChartLink("/station/200101.action"));
  const auto cut = ReadChartLink("/schedule/2001");
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->stationId, "2001");
  EXPECT_EQ(cut->date, "");
}

TEST_F(ChartFixture, EndIsMeasuredFromThePageBaseForEarlierStarts) {
  PageBuilder page;
  page.Station("200101", "Ｘ")
      .Cell("200101", "20240105", "0430", kH87, "A", "")
      .Cell("200101", "20240105", "0530", kH87, "B", "")
      .Cell("200101", "20240105", "2530", "height: 177px;", "C", "")  // hour 25: next day
      .Cell("200101", "20240105", "2600", "top: 3px;", "D", "");       // no height: ends at its start
  ASSERT_EQ(ParseHtml(page.Html(), "mimozabs1010505.html"), 4);
  EXPECT_EQ(Time(0, "EndDateTime"), AtSeconds(2024, 1, 5, 5, 30));
  EXPECT_EQ(Time(1, "EndDateTime"), AtSeconds(2024, 1, 5, 6, 0));
  EXPECT_EQ(Time(2, "StartDateTime"), AtSeconds(2024, 1, 6, 1, 30));
  EXPECT_EQ(Time(2, "EndDateTime"), AtSeconds(2024, 1, 6, 2, 30));
  EXPECT_EQ(Time(3, "EndDateTime"), Time(3, "StartDateTime"));
}

// A start or end past the year 9999 cannot be written in the table's date
// form: such a cell gives no row and does not count, and the table reads
// back whole from its own file.
TEST_F(ChartFixture, AStartOrEndPastTheYear9999GivesNoRow) {
  PageBuilder page;
  page.Station("200101", "Ｘ")
      .Cell("200101", "20240105", "1700", kH87, "A", "")
      .Cell("200101", "20240105", "1730", kH87, "B", "")
      .Cell("200101", "99991231", "2400", kH87, "start in 10000", "")
      .Cell("200101", "99991231", "2300", "height: 999999999px;", "end in 10000", "")
      .Cell("200101", "99991231", "2200", kH87, "last in 9999", "");
  EXPECT_EQ(ParseHtml(page.Html()), 3);
  ASSERT_EQ(Rows(), 3u);
  EXPECT_EQ(Field(0, "Title"), "A");
  EXPECT_EQ(Field(2, "Title"), Sj("last in 9999"));
  EXPECT_EQ(Time(2, "EndDateTime"), AtSeconds(9999, 12, 31, 22, 30));

  TMemTable readBack = MakeTableMas();
  const TableStatus status = readBack.LoadFromCsv(tableMas.SaveToCsv(), "mimozabsd.dat");
  EXPECT_TRUE(status.ok()) << status.message;
  EXPECT_EQ(readBack.RecordCount(), 3u);
}

TEST_F(ChartFixture, LinkPlacesTheProgrammeOnItsColumnsStation) {
  PageBuilder page;
  page.Station("200101", "ＡＡ").Station("200102", "ＢＢ").Station("200103", "ＣＣ");
  page.Cell("200101", "20240105", "1700", kH87, "one", "")
      .Cell("200103", "20240105", "1700", kH87, "three", "")
      .Cell("209999", "20240105", "1800", kH87, "unknown id", "");  // keeps the station before
  ASSERT_EQ(ParseHtml(page.Html()), 0);  // 3 rows for 3 stations is below 9
  ASSERT_EQ(Rows(), 3u);
  EXPECT_EQ(Field(0, "TVChannel"), "AA");
  EXPECT_EQ(Field(1, "TVChannel"), "CC");
  EXPECT_EQ(Field(2, "TVChannel"), "CC");
}

TEST_F(ChartFixture, StationHeadersLoseTheirNumberAndAreConverted) {
  ASSERT_TRUE(tableTV.Open().ok());
  tableTV.Append();
  tableTV.SetText("OldChannel", Sj(u8"BS朝日"));
  tableTV.SetText("NewChannel", Sj(u8"ＢＳ朝日テレビ"));
  tableTV.Post();
  tableTV.Append();
  tableTV.SetText("OldChannel", Sj(u8"ＢＳ１１"));  // full width never matches a folded name
  tableTV.SetText("NewChannel", Sj(u8"BSイレブン"));
  tableTV.Post();
  PageBuilder page;
  page.Station("200151", "12.ＢＳ朝日")
      .Station("200152", "101.ＢＳ朝日")
      .Station("200153", "１７．ＢＳジャパン")
      .Station("200154", "<span class=\"ch-number\">4.</span>ＢＳ日テレ")
      .Station("200155", "ＢＳ１１")
      .Station("200156", "ｶﾞｲﾄﾞ ＴＶ");
  ParseHtml(page.Html());
  std::vector<std::string> got;
  for (const auto& name : names) got.push_back(SjisToUtf8(name));
  EXPECT_EQ(got, (std::vector<std::string>{"ＢＳ朝日テレビ", "101.BS朝日", "BSジャパン", "BS日テレ",
                                           "BS11", "ガイド TV"}));
  EXPECT_EQ(ids, (std::vector<std::string>{"200151", "200152", "200153", "200154", "200155", "200156"}));
}

TEST_F(ChartFixture, LeadingTimesAndMarkers) {
  struct Case {
    const char* title;
    const char* summary;
    const char* wantTitle;
    const char* wantMemo;
  };
  const Case cases[] = {
      {"30 ニュース", "", "ニュース", ""},
      {"10:30 ニュース", "", "ニュース", ""},
      {"30", "ニュース", "ニュース", ""},
      {"10:30", "ニュース", "ニュース", ""},
      {"-1 ニュース", "", "-1 ニュース", ""},  // -1 reads as no number
      {"ドラマ(終)[字]", "", "ドラマ【終】【文字】", ""},
      {"ドラマ［字］（二）", "", "ドラマ【字】【二】", ""},
      {"ドラマ", "【再】あらすじ", "ドラマ【再】", "あらすじ"},
      {"ドラマ", "【新】第1話【新】", "【新】ドラマ", "第1話"},
      {"【新】ドラマ【終】", "【新】【終】[二](字)", "【新】ドラマ【終】", "【二】(字)"},
      {"ドラマ", "【終】【再】", "ドラマ【終】【再】", ""},
      {"中継", "最大延長あり", "中継", "最大延長あり【延長注意】"},
      {"中継", "延長注意 最大延長", "中継", "延長注意 最大延長"},
      // Katakana and kanji whose second byte is 5B, 5C or 5D stay whole.
      {"ソーゼゾ表能[字]", "ソーゼゾ表能[解]", "ソーゼゾ表能【文字】", "ソーゼゾ表能【解】"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_TRUE(tableMas.Close().ok());
    (void)tableMas.Open();
    names.clear();
    ids.clear();
    PageBuilder page;
    page.Station("200101", "Ｘ").Cell("200101", "20240105", "1700", kH87, c.title, c.summary);
    ParseHtml(page.Html());
    ASSERT_EQ(Rows(), 1u);
    EXPECT_EQ(Field(0, "Title"), c.wantTitle);
    EXPECT_EQ(Field(0, "Memo"), c.wantMemo);
  }
}

TEST_F(ChartFixture, DashesAndReferencesInCellTexts) {
  PageBuilder page;
  page.Station("200101", "Ｘ")
      .Cell("200101", "20240105", "1700", kH87, "サ―ビス １―２ 1―2", "ア― ド")
      .Cell("200101", "20240105", "1730", kH87, "―特集―ア―ト", "A&#x2014;B &amp;#x41;");
  ParseHtml(page.Html());
  ASSERT_EQ(Rows(), 2u);
  EXPECT_EQ(Field(0, "Title"), "サービス １－２ 1-2");
  EXPECT_EQ(Field(0, "Memo"), "アー ド");
  EXPECT_EQ(Field(1, "Title"), "―特集―ア―ト");
  EXPECT_EQ(Field(1, "Memo"), "A 14;B A;");
}

TEST_F(ChartFixture, ResultIsZeroBelowThreeRowsPerStation) {
  for (const int cells : {20, 21}) {
    SCOPED_TRACE(cells);
    EXPECT_TRUE(tableMas.Close().ok());
    (void)tableMas.Open();
    names.clear();
    ids.clear();
    PageBuilder page = SevenStations();
    for (int i = 0; i < cells; ++i) {
      char hhmm[24];
      std::snprintf(hhmm, sizeof hhmm, "%02d%02d", 17 + i / 4, (i % 4) * 15);
      page.Cell("200100", "20240105", hhmm, "height: 42px;", "T", "");
    }
    EXPECT_EQ(ParseHtml(page.Html()), cells == 20 ? 0 : 21);
    EXPECT_EQ(Rows(), static_cast<std::size_t>(cells));  // rows stay either way
  }
}

TEST_F(ChartFixture, CellsWithoutLinkTitleOrStationGiveNoRow) {
  PageBuilder noStation;
  noStation.Cell("200101", "20240105", "1700", kH87, "no station yet", "");
  ParseHtml(noStation.Html());
  EXPECT_EQ(Rows(), 0u);

  PageBuilder page;
  page.Station("200101", "Ｘ");
  page.Raw("<div class=\"cell-schedule\"><span class=\"schedule-title\">no link</span></div>\n");
  page.Cell("200101", "20240105", "1800", kH87, "", "empty title");
  // The summary after the cell's /DIV comes too late for it and stays for
  // the next programme.
  page.Raw("<div class=\"cell-schedule\"><a href=\"/schedule/200101202401051900.action\">"
           "<span class=\"schedule-title\">split</span></a></div><span class=\"schedule-summary\">x</span>\n");
  // Only the clip link: the url is the base alone.
  page.Raw("<div class=\"cell-schedule\"><a href=\"/m/clipAdding.action?id=200101202401052000\">"
           "<span class=\"schedule-title\">clip</span></a></div>\n");
  ParseHtml(page.Html());
  ASSERT_EQ(Rows(), 2u);
  EXPECT_EQ(Field(0, "Title"), "split");
  EXPECT_EQ(Field(0, "Memo"), "");
  EXPECT_EQ(Field(1, "Title"), "clip");
  EXPECT_EQ(Field(1, "Memo"), "x");
  EXPECT_EQ(Field(1, "url"), "http://site");
}

TEST_F(ChartFixture, FlagMarksProgrammesBeforeTomorrowFourOClock) {
  PageBuilder page;
  page.Station("200101", "Ｘ")
      .Cell("200101", "20240105", "2759", kH87, "soon", "")    // 2024-01-06 03:59
      .Cell("200101", "20240105", "2800", kH87, "later", "");  // 2024-01-06 04:00
  ParseHtml(page.Html());
  ASSERT_EQ(Rows(), 2u);
  EXPECT_EQ(Field(0, "flag"), "536870913");
  EXPECT_EQ(Field(1, "flag"), "536870912");
}

TEST_F(ChartFixture, ExtensionNoticeUsesTheEnd) {
  PageBuilder page;
  page.Station("200101", "Ｘ").Cell("200101", "20240105", "2030", kH87, "野球", "最大延長21:54まで");
  ParseHtml(page.Html());
    ASSERT_EQ(Rows(), 1u);
  EXPECT_EQ(Field(0, "Memo"), "最大延長21:54まで【延長注意】【延長注意54分】");
}

TEST_F(ChartFixture, ProgressFollowsTheNodesAndFastModeKeepsTheRange) {
  PageBuilder page;
  page.Station("200101", "Ｘ").Cell("200101", "20240105", "1700", kH87, "T", "");
  view.rangeMax = 77;
  ParseHtml(page.Html());
  // Fast mode: the range and the position stay the pass's (pages).
  EXPECT_EQ(view.rangeMax, 77);
  EXPECT_TRUE(view.positions.empty());
  const int nodes = view.Pumps();
  EXPECT_GT(nodes, 10);

  fastMode = false;
  view.positions.clear();
  names.clear();
  ids.clear();
  ParseHtml(page.Html());
  EXPECT_EQ(view.rangeMax, nodes);
  EXPECT_EQ(view.positions.front(), 0);
  EXPECT_EQ(view.positions.back(), nodes);
}

TEST_F(ChartFixture, StopOrSkipEndsTheWalk) {
  PageBuilder page = SevenStations();
  for (int i = 0; i < 40; ++i) {
    char hhmm[24];
    std::snprintf(hhmm, sizeof hhmm, "%02d%02d", 17 + i / 4, (i % 4) * 15);
    page.Cell("200100", "20240105", hhmm, "height: 42px;", "T", "");
  }
  const std::string html = page.Html();
  EXPECT_EQ(ParseHtml(html), 40);
  const int pumps = view.Pumps();
  for (const bool stop : {true, false}) {
    EXPECT_TRUE(tableMas.Close().ok());
    (void)tableMas.Open();
    names.clear();
    ids.clear();
    flags = {};
    view.At(pumps / 2, [this, stop] { (stop ? flags.StopRequested : flags.SkipRequested) = true; });
    EXPECT_EQ(ParseHtml(html), 0);
    EXPECT_GT(Rows(), 0u);
    EXPECT_LT(Rows(), 40u);
  }
}

TEST_F(ChartFixture, MissingPageIsAnErrorAndLeavesNoTemporaryFile) {
  EXPECT_THROW(Parse(CacheFolder() + "/mimozabs1010517.html"), std::runtime_error);
  EXPECT_TRUE(std::filesystem::is_empty(TempFolder()));
  PageBuilder page;
  page.Station("200101", "Ｘ").Cell("200101", "20240105", "1700", kH87, "T", "");
  ParseHtml(page.Html());
  EXPECT_TRUE(std::filesystem::is_empty(TempFolder()));
}

// Broken pages: each gives what its whole cells give and nothing more, the
// result by the rows per station, no station without its name, and no
// temporary file left behind.
TEST_F(ChartFixture, BrokenPagesGiveRowsOrNone) {
  PageBuilder three;
  three.Station("200101", "ＢＳ１")
      .Cell("200101", "20240105", "1700", kH87, "一", "a")
      .Cell("200101", "20240105", "1730", kH87, "二", "b")
      .Cell("200101", "20240105", "1800", kH87, "三", "c");
  const std::string whole = three.Html();
  std::string brokenLead = whole;  // 二 cut short: its line reads as empty
  brokenLead.replace(brokenLead.find("二"), 3, "\xE4\xBA");
  struct Case {
    const char* what;
    std::string html;
    int result;
    std::vector<std::string> titles;
    std::vector<std::string> stations;
  };
  const Case cases[] = {
      {"empty", "", 0, {}, {}},
      {"station without name or end",
       "<div class=topcolumn><div class=\"cell-station cell-top\" id=x>", 0, {}, {}},
      {"cell without station or link digits",
       "<div class=topcolumn><a href=/schedule/><span class=schedule-title>t</span></div>", 0, {},
       {}},
      {"tag soup and stray lead bytes",
       "<<<>>>&#x&#x&#x" + std::string(1000, '\xe2') + "\n\n\r\r", 0, {}, {}},
      {"title without end", "<title>" + std::string(5000, '(') + "月日", 0, {}, {}},
      {"cell with an empty clip link",
       "<div class=topcolumn><a href=\"/m/clipAdding.action?id=\"><span "
       "class=schedule-title>x</div>",
       0, {}, {}},
      {"cut inside the third title", whole.substr(0, whole.find("三")), 0, {"一", "二"}, {"BS1"}},
      {"cut before the third summary",
       whole.substr(0, whole.find("<span class=\"schedule-summary\">c")), 0, {"一", "二"},
       {"BS1"}},
      {"a cut-short character drops its line", brokenLead, 0, {"一", "三"}, {"BS1"}},
      {"the whole page", whole, 3, {"一", "二", "三"}, {"BS1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    names.clear();
    ids.clear();
    (void)tableMas.Close();
    ASSERT_TRUE(tableMas.Open().ok());
    int result = -1;
    ASSERT_NO_THROW(result = ParseHtml(c.html));
    EXPECT_EQ(result, c.result);
    std::vector<std::string> titles;
    for (std::size_t row = 0; row < Rows(); ++row) {
      titles.push_back(Field(row, "Title"));
      EXPECT_EQ(Field(row, "TVChannel"), "BS1");
    }
    EXPECT_EQ(titles, c.titles);
    std::vector<std::string> stations;
    for (const std::string& name : names) stations.push_back(SjisToUtf8(name));
    EXPECT_EQ(stations, c.stations);
    EXPECT_EQ(ids.size(), names.size());
    EXPECT_TRUE(std::filesystem::is_empty(TempFolder()));
  }
}

}  // namespace
}  // namespace mimozabs::testing

namespace mimozabs::testing {
namespace {

TEST(ChartCellRules, LinkDatesAndTimesInTheSitesDigitsOnly) {
  for (const char* date : {"20240105", "20240229", "20261231"}) EXPECT_TRUE(IsLinkDate(date)) << date;
  for (const char* date : {"20230229", "20241305", "20240100", "2024-1-5", "2024010", "202401051", "2024x105", ""}) {
    EXPECT_FALSE(IsLinkDate(date)) << date;
  }
  for (const char* time : {"0000", "0459", "2400", "3559"}) EXPECT_TRUE(IsLinkTime(time)) << time;
  for (const char* time : {"3600", "1760", "17:0", "170", "T170", ""}) EXPECT_FALSE(IsLinkTime(time)) << time;
}

TEST(ChartCellRules, ProgrammeUrlIsTheBaseAndThePathOrTheWholeAddressOnce) {
  const struct {
    const char* path;
    const char* url;
  } cases[] = {
      {"/schedule/200101202401051700.action", "http://site:80/schedule/200101202401051700.action"},
      {"", "http://site:80"},
      {"https://tvmimoza.example/schedule/2001.action", "https://tvmimoza.example/schedule/2001.action"},
      {"HTTP://site:80/schedule/2001.action", "HTTP://site:80/schedule/2001.action"},
      {"//tvmimoza.example/schedule/2001.action", "http://tvmimoza.example/schedule/2001.action"},
  };
  std::string url = "left over";
  for (const auto& c : cases) {
    AssignProgrammeUrl(url, "http://site:80", c.path);
    EXPECT_EQ(url, c.url) << c.path;
  }
}

// Rows known wrong are kept out: a cell whose link's date or time cannot be
// read gives none (the others of the page stay); a page whose station codes
// cannot place its programmes gives none at all.
TEST_F(ChartFixture, RowsKnownWrongAreKeptOut) {
  PageBuilder page;
  page.Station("200101", "Ａ")
      .Cell("200101", "20240105", "1700", kH87, "good", "")
      .Cell("200101", "2024-1-5", "1730", kH87, "date in another form", "")
      .Cell("200101", "20240105", "17:4", kH87, "time in another form", "")
      .Cell("200101", "20240105", "1800", kH87, "good too", "");
  EXPECT_EQ(ParseHtml(page.Html()), 0);
  ASSERT_EQ(Rows(), 2u);
  EXPECT_EQ(Field(0, "Title"), "good");
  EXPECT_EQ(Field(1, "Title"), Sj("good too"));

  // The header cells' codes elsewhere: every programme would land on the
  // station last seen.
  PageBuilder moved;
  moved.header = "<div class=\"cell-station cell-top\" data-station=\"200101\">Ａ</div>\n"
                 "<div class=\"cell-station cell-top\" data-station=\"200102\">Ｂ</div>\n";
  for (const char* id : {"200101", "200102"}) {
    for (const char* time : {"1700", "1730", "1800"}) moved.Cell(id, "20240105", time, kH87, "p", "");
  }
  EXPECT_EQ(ParseHtml(moved.Html(), "mimozabs1010511.html"), 0);
  EXPECT_EQ(Rows(), 2u) << "the rows of the page before stay";
}

}  // namespace
}  // namespace mimozabs::testing
