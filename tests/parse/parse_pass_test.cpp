// The parse pass over a cache folder: which pages are read, which deleted,
// the sort, the end-time fix-up, the log line, skip and stop, and the
// intermediate file written also when an error ends the pass.
#include <gtest/gtest.h>

#include "chart_fixture.h"
#include "core/host_settings.h"
#include "core/log_sink.h"
#include "parse/parse_pass.h"
#include "platform/error_text.h"
#include "platform/fault.h"
#include "platform/files.h"
#include "platform/held_files.h"
#include "platform/sleeper.h"
#include "support/file_holder.h"
#include "support/scratch_folder.h"

namespace mimozabs::testing {
namespace {

constexpr const char* kH87 = "height: 87px;";

class Settings : public HostSettings {
 public:
  std::string fastMode;
  bool hasFastMode = false;
  std::string ReadHostSetting(const std::string& key) const override {
    return key == "mimozabs_fast_mode" && hasFastMode ? fastMode : std::string();
  }
  bool DataSetTakesBS(int) const override { return true; }
  int ReadDataSetCount() const override { return 1; }
};

class Log : public LogSink {
 public:
  std::vector<std::string> lines;
  bool WriteLine(const std::string& text, bool isError) override {
    lines.push_back((isError ? "ERROR " : "") + SjisToUtf8(text));
    return true;
  }
};

class NoSleep : public Sleeper {
 public:
  int sleeps = 0;
  void Sleep(std::chrono::milliseconds) override { ++sleeps; }
};

// A page of `stations` stations with `perStation` 15-minute programmes each,
// from 17:00 on the 5th.
std::string Page(int stations, int perStation, const std::string& prefix = "T") {
  PageBuilder page;
  for (int s = 0; s < stations; ++s) page.Station("20010" + std::to_string(s), "Ｓ" + std::to_string(s));
  for (int s = 0; s < stations; ++s) {
    for (int i = 0; i < perStation; ++i) {
      char hhmm[24];
      std::snprintf(hhmm, sizeof hhmm, "%02d%02d", 17 + i / 4, (i % 4) * 15);
      page.Cell("20010" + std::to_string(s), "20240105", hhmm, "height: 42px;",
                prefix + std::to_string(i), "");
    }
  }
  return page.Html();
}

class ParsePassTest : public ChartFixture {
 protected:
  void RunPass() {
    ParsePassContext context{flags,  view,     clock,    sleeper, settings, log,     "http://site",
                             tableMas, tableTV, tableChData, CacheFolder(), fetched, Date{std::chrono::year{2024} / 1 / 5},
                             Date{std::chrono::year{2024} / 1 / 12}, TempFolder()};
    context.wholePageBytes = wholePageBytes;
    ParseChartPages(context);
  }
  std::string Intermediate() const { return TempFolder() + "mimozabsd.dat"; }
  // The rows of the intermediate file, as read back.
  TMemTable ReadBack() {
    TMemTable table = MakeTableMas();
    table.SetFileName(Intermediate());
    EXPECT_TRUE(table.Open().ok());
    return table;
  }

  Settings settings;
  Log log;
  NoSleep sleeper;
  TMemTable tableChData = MakeTableTVChData();
  std::vector<std::string> fetched;
  std::uint64_t wholePageBytes = 5000;
};

TEST_F(ParsePassTest, ReadsOnlyFetchedPagesAndDeletesThoseThatGiveTooFew) {
  const std::string good = WritePage("mimozabs1010517.html", Page(2, 6, "G"));
  const std::string poor = WritePage("mimozabs2010517.html", Page(2, 2, "P"));
  const std::string old = WritePage("mimozabs3010517.html", Page(2, 6, "O"));
  fetched = {good, poor};
  EXPECT_TRUE(tableMas.Close().ok());
  RunPass();
  EXPECT_TRUE(FileExists(good));
  EXPECT_FALSE(FileExists(poor));
  EXPECT_TRUE(FileExists(old));
  TMemTable table = ReadBack();
  EXPECT_EQ(table.RecordCount(), 12u + 4u);  // the poor page's rows stay
  for (std::size_t i = 0; i < table.RecordCount(); ++i) {
    table.MoveTo(i);
    EXPECT_NE(SjisToUtf8(table.AsText("Title"))[0], 'O');
  }
  EXPECT_EQ(view.DetailText(), "");
  EXPECT_TRUE(tableTV.Active());
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "2024-01-05 12:00:00 TVミモザ(BS) 1月5日(金)～1月12日(金)ダウンロード終了");
  EXPECT_EQ(std::count(view.details.begin(), view.details.end(), Sj(u8"01月05日を解析中・・・")), 2);
}

// Pages that arrived whole and gave too few programmes (a layout the reader
// does not know) are told once, after the page loop, with their days and
// their number; short pages (told by the download already), pages beyond
// the days whose failures are told, and good pages are not counted.
TEST_F(ParsePassTest, WholePagesThatGiveTooFewAreToldInOneErrorLine) {
  wholePageBytes = 300;
  const std::string poor = Page(2, 2, "P");
  ASSERT_GE(poor.size(), wholePageBytes);
  fetched = {WritePage("mimozabs1010505.html", poor),     WritePage("mimozabs2010511.html", poor),
             WritePage("mimozabs1010617.html", poor),     WritePage("mimozabs3010805.html", poor),
             WritePage("mimozabs4010505.html", Page(2, 6)),
             WritePage("mimozabs4010605.html", "<html></html>"),  // short
             WritePage("mimozabs4011305.html", poor)};             // 8 days ahead
  EXPECT_TRUE(tableMas.Close().ok());
  RunPass();
  for (std::size_t i = 0; i < fetched.size(); ++i) {
    EXPECT_EQ(FileExists(fetched[i]), i == 4) << fetched[i];  // every poor page is deleted as before
  }
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0],
            "ERROR 1月5日(金)～1月6日(土)、1月8日(月): 4ページから番組を読み取れません"
            "(サイトの形式が変わった可能性があります)");
  EXPECT_EQ(log.lines[1], "2024-01-05 12:00:00 TVミモザ(BS) 1月5日(金)～1月12日(金)ダウンロード終了");
}

// A page whose reading a stop or skip cut short gave few programmes for
// that reason alone: it is not counted, and alone it gives no line; a poor
// page read before it still is.
TEST_F(ParsePassTest, APageCutShortByAStopOrSkipIsNotCounted) {
  wholePageBytes = 300;
  const std::string cutLabel = Sj(u8"01月06日を解析中・・・");
  for (const bool stop : {false, true}) {
    for (const bool poorBefore : {false, true}) {
      SCOPED_TRACE(::testing::Message() << (stop ? "stop" : "skip") << (poorBefore ? ", after a poor page" : ""));
      std::filesystem::remove_all(CacheFolder());
      std::filesystem::create_directories(CacheFolder());
      log.lines.clear();
      flags = {};
      // Pages are read in name order: the poor one first.
      fetched = {WritePage("mimozabs2010617.html", Page(2, 12))};
      if (poorBefore) fetched.push_back(WritePage("mimozabs1010517.html", Page(2, 2, "P")));
      int pumpsIntoIt = 0;
      view.onPump = [&] {
        if (view.DetailText() == cutLabel && ++pumpsIntoIt == 20) {
          (stop ? flags.StopRequested : flags.SkipRequested) = true;
        }
      };
      EXPECT_TRUE(tableMas.Close().ok());
      RunPass();
      view.onPump = nullptr;
      ASSERT_GE(pumpsIntoIt, 20) << "the page was not cut short";
      EXPECT_FALSE(FileExists(fetched[0])) << "it gave too few and is deleted";
      std::vector<std::string> expected;
      if (poorBefore) {
        expected.push_back("ERROR 1月5日(金): 1ページから番組を読み取れません(サイトの形式が変わった可能性があります)");
      }
      expected.push_back("2024-01-05 12:00:00 TVミモザ(BS) 1月5日(金)～1月12日(金)ダウンロード終了");
      EXPECT_EQ(log.lines, expected);
    }
  }
}

TEST_F(ParsePassTest, SortsAndClosesGaps) {
  PageBuilder page;
  page.Station("200101", "Ｂ").Station("200102", "Ａ");
  page.Cell("200101", "20240105", "2100", "height: 177px;", "b2", "")
      .Cell("200101", "20240105", "2000", kH87, "b1", "最大延長21:30まで")  // 20:00-20:30, then 21:00
      .Cell("200102", "20240105", "2000", "height: 267px;", "a1", "")        // 20:00-21:30 overlaps
      .Cell("200102", "20240105", "2100", "", "a2", "")                      // no height: end = start
      .Cell("200102", "20240105", "2200", "", "a3", "");                     // last keeps its end
  fetched = {WritePage("mimozabs1010517.html", page.Html())};
  EXPECT_TRUE(tableMas.Close().ok());
  RunPass();
  TMemTable table = ReadBack();
  ASSERT_EQ(table.RecordCount(), 5u);
  const auto row = [&table](std::size_t i, const char* field) {
    table.MoveTo(i);
    return SjisToUtf8(table.AsText(field));
  };
  EXPECT_EQ(row(0, "Title"), "a1");
  EXPECT_EQ(row(0, "EndDateTime"), "2024-01-05 21:30:00");
  EXPECT_EQ(row(1, "Title"), "a2");
  EXPECT_EQ(row(1, "EndDateTime"), "2024-01-05 22:00:00");
  EXPECT_EQ(row(2, "Title"), "a3");
  EXPECT_EQ(row(2, "EndDateTime"), "2024-01-05 22:00:00");
  EXPECT_EQ(row(3, "Title"), "b1");
  EXPECT_EQ(row(3, "EndDateTime"), "2024-01-05 21:00:00");
  // The notice of the read (30 minutes) and that of the new end (30 minutes after 21:00).
  EXPECT_EQ(row(3, "Memo"), "最大延長21:30まで【延長注意】【延長注意60分】【延長注意30分】");
  EXPECT_EQ(row(4, "Title"), "b2");
  EXPECT_EQ(row(4, "EndDateTime"), "2024-01-05 22:00:00");
}

TEST_F(ParsePassTest, FastModeSettingDecidesWhoSetsTheRange) {
  fetched = {WritePage("mimozabs1010517.html", Page(1, 4))};
  for (const char* value : {"False", "false", ""}) {
    SCOPED_TRACE(value);
    settings.fastMode = value;
    settings.hasFastMode = *value != '\0';
    view.rangeMax = -1;
    int largest = 0;
    view.onPump = [&] { largest = std::max(largest, view.rangeMax); };
    EXPECT_TRUE(tableMas.Close().ok());
    RunPass();
    if (std::string(value) == "False") {
      EXPECT_GT(largest, 1);  // the node count of the page
    } else {
      EXPECT_EQ(largest, 1);  // the number of fetched pages
    }
  }
}

TEST_F(ParsePassTest, SkipDuringAPageEndsTheLoopButTheTableIsStillWritten) {
  const std::string first = WritePage("mimozabs1010517.html", Page(2, 12));
  const std::string second = WritePage("mimozabs2010517.html", Page(2, 12));
  fetched = {first, second};
  view.At(40, [this] { flags.SkipRequested = true; });
  EXPECT_TRUE(tableMas.Close().ok());
  RunPass();
  EXPECT_FALSE(FileExists(first));  // judged by the rows it gave: too few
  EXPECT_TRUE(FileExists(second));  // never read
  TMemTable table = ReadBack();
  EXPECT_GT(table.RecordCount(), 0u);
  EXPECT_LT(table.RecordCount(), 24u);
  EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(ParsePassTest, StopBeforeTheFirstPageStillWritesTheLogAndTheFile) {
  fetched = {WritePage("mimozabs1010517.html", Page(1, 4))};
  flags.StopRequested = true;
  EXPECT_TRUE(tableMas.Close().ok());
  RunPass();
  EXPECT_TRUE(FileExists(fetched[0]));
  EXPECT_EQ(ReadBack().RecordCount(), 0u);
  EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(ParsePassTest, MissingCacheFolderGivesAnEmptyTable) {
  std::filesystem::remove_all(CacheFolder());
  EXPECT_TRUE(tableMas.Close().ok());
  RunPass();
  EXPECT_EQ(ReadBack().RecordCount(), 0u);
  EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(ParsePassTest, AStationFileThatCannotBeWrittenIsOneErrorLineAndThePassGoesOn) {
  fetched = {WritePage("mimozabs1010517.html", Page(1, 4)), WritePage("mimozabs2010517.html", Page(2, 4))};
  // The station data file lies in a folder that is not there: its write fails.
  tableChData.SetFileName((folder_ / "missing" / "tvchdata.csv").string());
  EXPECT_TRUE(tableMas.Close().ok());
  RunPass();
  EXPECT_FALSE(tableMas.Active());
  EXPECT_EQ(view.DetailText(), "");
  ASSERT_EQ(log.lines.size(), 2u);  // the failure once, then the closing line
  EXPECT_EQ(log.lines[0].rfind("ERROR ", 0), 0u) << log.lines[0];
  EXPECT_NE(log.lines[0].find("tvchdata"), std::string::npos) << log.lines[0];
  EXPECT_EQ(ReadBack().RecordCount(), 12u);  // both pages' rows
  EXPECT_TRUE(tableChData.Active()) << "the table keeps the stations for a later close";
  EXPECT_EQ(tableChData.RecordCount(), 2u) << "the stations of both pages";
}

// A page that another program holds without sharing (a real handle on
// Windows, the fault seam's stand-in on Linux) cannot be read: it is passed
// over with one error line that names it, and the other page's rows stay.
TEST_F(ParsePassTest, APageThatCannotBeReadIsOneErrorLineAndTheOtherPagesRowsStay) {
  const std::string held = WritePage("mimozabs1010517.html", Page(1, 4));
  fetched = {held, WritePage("mimozabs2010517.html", Page(1, 4))};
  EXPECT_TRUE(tableMas.Close().ok());
  {
    testing::FileHolder holder(held, testing::Sharing::kNone);
    ASSERT_TRUE(holder.Holding());
    HeldFileWait wait({}, {}, 1000);
    RunPass();
  }
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0].rfind("ERROR " + FullPath(held) + ": ", 0), 0u) << log.lines[0];
  EXPECT_EQ(ReadBack().RecordCount(), 4u);  // the other page's rows
}

// A cache folder that is there but cannot be listed (here a file stands in
// its place; on Windows a folder held without sharing gives the same) loses
// the pass's pages: one error line names it.
TEST_F(ParsePassTest, ACacheFolderThatCannotBeListedIsOneErrorLine) {
  fetched = {WritePage("mimozabs1010517.html", Page(1, 4))};
  std::filesystem::remove_all(CacheFolder());
  WriteFileBytes(CacheFolder(), "not a folder");
  EXPECT_TRUE(tableMas.Close().ok());
  RunPass();
  EXPECT_EQ(ReadBack().RecordCount(), 0u);
  ASSERT_EQ(log.lines.size(), 2u);  // the failure, then the closing line
  EXPECT_EQ(log.lines[0].rfind("ERROR " + FullPath(CacheFolder()) + ": ", 0), 0u) << log.lines[0];
  EXPECT_NE(log.lines[0].find("キャッシュフォルダーの一覧を読めません"), std::string::npos) << log.lines[0];
}

// The station data file held without sharing cannot even be read: it is
// waited for once in the pass (one read's tries, not one a page), one error
// line says so, and every page's rows stay.
TEST_F(ParsePassTest, AStationFileThatCannotBeReadIsTriedOnceAPass) {
  fetched = {WritePage("mimozabs1010517.html", Page(1, 4)), WritePage("mimozabs2010517.html", Page(2, 4)),
             WritePage("mimozabs3010517.html", Page(1, 4))};
  const std::string stations = (folder_ / "tvchdata.csv").string();
  WriteFileBytes(stations, "\"TVChannel\",\"TVChannelNo\",\"TVURL\",\r\n");
  tableChData.SetFileName(stations);
  EXPECT_TRUE(tableMas.Close().ok());
  {
    testing::FileHolder holder(stations, testing::Sharing::kNone);
    ASSERT_TRUE(holder.Holding());
    HeldFileWait wait({}, {}, 1000);
    RunPass();
#ifndef _WIN32
    EXPECT_EQ(fault::HeldRefusals(), 8u) << "one read's eight tries";
#endif
  }
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0].rfind("ERROR " + FullPath(stations) + ": ", 0), 0u) << log.lines[0];
  EXPECT_EQ(ReadBack().RecordCount(), 16u);
  EXPECT_EQ(ReadFileBytes(stations), "\"TVChannel\",\"TVChannelNo\",\"TVURL\",\r\n");
}

TEST_F(ParsePassTest, LeftoverIntermediateFileIsReplaced) {
  std::ofstream(Intermediate(), std::ios::binary) << "\"開始時間\",\n\"01/01/2000\",\n";
  fetched = {WritePage("mimozabs1010517.html", Page(1, 4))};
  EXPECT_TRUE(tableMas.Close().ok());
  RunPass();
  EXPECT_EQ(ReadBack().RecordCount(), 4u);
}

TEST_F(ParsePassTest, LeftoverIntermediateFileThatCannotBeRemovedIsAnError) {
  std::ofstream(Intermediate(), std::ios::binary) << "\"開始時間\",\n\"01/01/2000\",\n";
  fetched = {WritePage("mimozabs1010517.html", Page(1, 4))};
  EXPECT_TRUE(tableMas.Close().ok());
  fault::FailAt(1);  // the removal
  EXPECT_THROW(RunPass(), std::runtime_error);
  fault::FailAt(0);
  EXPECT_FALSE(tableMas.Active());
  EXPECT_TRUE(FileExists(fetched[0]));
}

TEST(FixEndTimes, WalksBackwardsPerStation) {
  TMemTable table = MakeTableMas();
  ASSERT_TRUE(table.Open().ok());
  const auto add = [&table](const char* station, DateTime start, DateTime end) {
    table.Append();
    table.SetText("TVChannel", station);
    table.SetDateTime("StartDateTime", start);
    table.SetDateTime("EndDateTime", end);
    table.SetText("Memo", "");
    table.Post();
  };
  add("A", AtSeconds(2024, 1, 5, 20), AtSeconds(2024, 1, 5, 20, 30));
  add("A", AtSeconds(2024, 1, 5, 21), AtSeconds(2024, 1, 5, 21));
  add("B", AtSeconds(2024, 1, 5, 21, 30), AtSeconds(2024, 1, 5, 22));
  add("B", AtSeconds(2024, 1, 5, 21, 30), AtSeconds(2024, 1, 5, 21, 45));  // same start read twice
  FixEndTimes(table);
  table.MoveTo(0);
  EXPECT_EQ(*table.AsDateTime("EndDateTime"), AtSeconds(2024, 1, 5, 21));
  table.MoveTo(1);
  EXPECT_EQ(*table.AsDateTime("EndDateTime"), AtSeconds(2024, 1, 5, 21));  // not stretched to B
  table.MoveTo(2);
  EXPECT_EQ(*table.AsDateTime("EndDateTime"), AtSeconds(2024, 1, 5, 22));  // ends after the next start
  table.MoveTo(3);
  EXPECT_EQ(*table.AsDateTime("EndDateTime"), AtSeconds(2024, 1, 5, 21, 45));
}

// A zero-length programme followed by one of the same start: its end stays
// (the next start is its own), but it is still fixed up, so its memo gets
// the notice for that end. A later end than the start only gets the fix-up
// before a later next start.
TEST(FixEndTimes, ZeroLengthRowBeforeTheSameStartIsStillFixedUp) {
  TMemTable table = MakeTableMas();
  ASSERT_TRUE(table.Open().ok());
  const std::string notice = Sj(u8"延長の場合あり");
  const auto add = [&table, &notice](DateTime start, DateTime end) {
    table.Append();
    table.SetText("TVChannel", "A");
    table.SetDateTime("StartDateTime", start);
    table.SetDateTime("EndDateTime", end);
    table.SetText("Memo", notice);
    table.Post();
  };
  add(AtSeconds(2024, 1, 5, 21), AtSeconds(2024, 1, 5, 21));
  add(AtSeconds(2024, 1, 5, 21), AtSeconds(2024, 1, 5, 21, 30));
  add(AtSeconds(2024, 1, 5, 21), AtSeconds(2024, 1, 5, 22));
  FixEndTimes(table);
  table.MoveTo(0);
  EXPECT_EQ(*table.AsDateTime("EndDateTime"), AtSeconds(2024, 1, 5, 21));
  EXPECT_EQ(SjisToUtf8(table.AsText("Memo")), "延長の場合あり 延長注意");
  table.MoveTo(1);
  EXPECT_EQ(*table.AsDateTime("EndDateTime"), AtSeconds(2024, 1, 5, 21, 30));
  EXPECT_EQ(SjisToUtf8(table.AsText("Memo")), "延長の場合あり");
  table.MoveTo(2);  // the station's last programme
  EXPECT_EQ(SjisToUtf8(table.AsText("Memo")), "延長の場合あり");
}

}  // namespace
}  // namespace mimozabs::testing
