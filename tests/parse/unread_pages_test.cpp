// The day a cache page name stands for, and the text of the line that tells
// pages that arrived whole yet gave too few programmes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <random>

#include "parse/unread_pages.h"
#include "platform/codec.h"

namespace mimozabs {
namespace {

using std::chrono::December;
using std::chrono::February;
using std::chrono::January;
using namespace std::chrono_literals;

TEST(CachePageDay, TakesTheYearThatPutsTheDayNearest) {
  struct Case {
    const char* name;
    Date near;
    std::optional<Date> day;
  };
  const Case cases[] = {
      {"mimozabs1122205.html", Date{2026y / December / 22}, Date{2026y / December / 22}},
      // Across the turn of the year, either way.
      {"mimozabs3010217.html", Date{2026y / December / 28}, Date{2027y / January / 2}},
      {"mimozabs3123123.html", Date{2027y / January / 1}, Date{2026y / December / 31}},
      {"mimozabs2022905.html", Date{2028y / February / 27}, Date{2028y / February / 29}},
      // No such day, or not a cache page name.
      {"mimozabs2022905.html", Date{2026y / February / 27}, std::nullopt},
      {"mimozabs1133105.html", Date{2026y / December / 22}, std::nullopt},
      {"mimozabs1000005.html", Date{2026y / December / 22}, std::nullopt},
      {"page.html", Date{2026y / December / 22}, std::nullopt},
      {"mimozabs112220.html", Date{2026y / December / 22}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CachePageDay(std::string("/cache/") + c.name, c.near), c.day) << c.name;
  }
}

class UnreadPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device seed;
    folder_ = std::filesystem::temp_directory_path() / ("mimozabs-unread-" + std::to_string(seed()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // A page file of `bytes` bytes.
  std::string Page(const std::string& name, std::size_t bytes = 6000) {
    const std::string path = (folder_ / name).string();
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
    return path;
  }

  std::string Line(const std::vector<std::string>& names) {
    UnreadPages unread(Date{2026y / December / 28}, 5000, 7);
    for (const std::string& name : names) unread.Note(Page(name), false);
    return SjisToUtf8(unread.LineText());
  }

  std::filesystem::path folder_;
};

TEST_F(UnreadPagesTest, TellsTheDaysAsRangesAndThePages) {
  const std::string tail = "ページから番組を読み取れません(サイトの形式が変わった可能性があります)";
  EXPECT_EQ(Line({}), "");
  EXPECT_EQ(Line({"mimozabs1122805.html"}), "12月28日(月): 1" + tail);
  EXPECT_EQ(Line({"mimozabs1122805.html", "mimozabs2122811.html", "mimozabs1122805.html"}),
            "12月28日(月): 3" + tail);
  // Days that follow each other are one range, across the year too; the
  // order in which the pages come does not matter.
  EXPECT_EQ(Line({"mimozabs1010105.html", "mimozabs4123123.html", "mimozabs1122905.html",
                  "mimozabs2123005.html"}),
            "12月29日(火)～1月1日(金): 4" + tail);
  EXPECT_EQ(Line({"mimozabs1010305.html", "mimozabs1122805.html", "mimozabs1010405.html",
                  "mimozabs1123005.html"}),
            "12月28日(月)、12月30日(水)、1月3日(日)～1月4日(月): 4" + tail);
  // The day before today (a pass before 05:00) counts; days more than seven
  // days ahead do not.
  EXPECT_EQ(Line({"mimozabs1122705.html", "mimozabs1010405.html", "mimozabs1010505.html"}),
            "12月27日(日)、1月4日(月): 2" + tail);
}

TEST_F(UnreadPagesTest, ShortPagesPagesCutShortAndOddNamesAreNotCounted) {
  UnreadPages unread(Date{2026y / December / 28}, 5000, 7);
  unread.Note(Page("mimozabs1122805.html", 4999), false);  // told as a failed download
  unread.Note(Page("mimozabs2122805.html"), true);         // a stop or skip cut it short
  unread.Note(Page("page.html"), false);
  unread.Note((folder_ / "mimozabs3122805.html").string(), false);  // gone
  EXPECT_EQ(unread.LineText(), "");

  class Log : public LogSink {
   public:
    std::vector<std::pair<std::string, bool>> lines;
    bool WriteLine(const std::string& text, bool isError) override {
      lines.emplace_back(SjisToUtf8(text), isError);
      return true;
    }
  } log;
  unread.Report(log);
  EXPECT_TRUE(log.lines.empty());
  unread.Note(Page("mimozabs4122805.html", 5000), false);
  unread.Report(log);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_TRUE(log.lines[0].second) << "an error line";
  EXPECT_EQ(log.lines[0].first.rfind("12月28日(月): 1ページ", 0), 0u) << log.lines[0].first;
}

// A page's judgement with the counts of a healthy page, changed by `change`.
PageJudgement Judged(const std::function<void(PageLandmarks&)>& change = nullptr) {
  PageJudgement judgement;
  PageLandmarks& l = judgement.landmarks;
  l.chartStarts = 1;
  l.headerCells = l.headerCodes = 7;
  l.programmeCells = l.cellsWithLink = l.cellsWithChartLink = 100;
  l.linksWithStation = l.linksWithDate = l.linksWithTime = l.cellsWithUsableLink = 100;
  l.heights = l.genresRecognised = l.titleSpans = l.descriptionSpans = 100;
  if (change) change(l);
  return judgement;
}

// Days of pages, each page "name" noted as read well or short of rows.
struct Noted {
  const char* day;  // mmdd
  int good;         // pages that gave rows
  int shortOfRows;  // pages that gave too few
  std::function<void(PageLandmarks&)> change = nullptr;
};

TEST_F(UnreadPagesTest, FarDaysTheSiteHasNotFilledGiveAPlainLineOnly) {
  const std::string tail = "ページから番組を読み取れません(サイトの形式が変わった可能性があります)";
  const auto heightsGone = [](PageLandmarks& l) { l.heights = 0; };
  struct Case {
    const char* what;
    std::vector<Noted> days;
    std::string error;
    std::string plain;
  };
  const Case cases[] = {
      {"the last two days short, today and tomorrow good",
       {{"1228", 16, 0}, {"1229", 16, 0}, {"1230", 16, 0}, {"0102", 10, 6}, {"0103", 2, 14}},
       "",
       "1月2日(土)～1月3日(日): サイトにまだ番組表がありません(20ページ)"},
      {"a short day before a good one is no unfilled end",
       {{"1228", 16, 0}, {"1229", 16, 0}, {"1230", 8, 8}, {"1231", 16, 0}, {"0101", 4, 12}},
       "12月30日(水): 8" + tail,
       "1月1日(金): サイトにまだ番組表がありません(12ページ)"},
      {"tomorrow short too: a layout change",
       {{"1228", 16, 0}, {"1229", 8, 8}, {"0103", 4, 12}},
       "12月29日(火)、1月3日(日): 20" + tail,
       ""},
      {"tomorrow not read: nothing to tell the far days by",
       {{"1228", 16, 0}, {"0103", 4, 12}},
       "1月3日(日): 12" + tail,
       ""},
      {"a far day short of rows and of heights",
       {{"1228", 16, 0}, {"1229", 16, 0}, {"0103", 4, 12, heightsGone}},
       "1月3日(日): 16" + tail + " 読めない所: 番組の長さ",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UnreadPages unread(Date{2026y / December / 28}, 5000, 7);
    int page = 0;
    for (const Noted& day : c.days) {
      for (int i = 0; i < day.good + day.shortOfRows; ++i) {
        const std::string name = "mimozabs" + std::to_string(1 + page % 4) + day.day +
                                 std::to_string(10 + page / 4 % 90) + ".html";
        ++page;
        unread.Note(Page(name), false, i >= day.good, Judged(day.change));
      }
    }
    EXPECT_EQ(SjisToUtf8(unread.LineText()), c.error);
    EXPECT_EQ(SjisToUtf8(unread.UnfilledText()), c.plain);
  }
}

// A page whose rows were kept out for its station codes has lost them: told
// even when it is one page of a day that the proportions let pass.
TEST_F(UnreadPagesTest, APageWhoseRowsWereKeptOutIsTold) {
  UnreadPages unread(Date{2026y / December / 28}, 5000, 7);
  for (int hour = 10; hour < 25; ++hour) {
    unread.Note(Page("mimozabs11228" + std::to_string(hour) + ".html"), false, false, Judged());
  }
  PageJudgement keptOut = Judged([](PageLandmarks& l) { l.linksWithStation = 93; });
  keptOut.stationCodesUnusable = true;
  unread.Note(Page("mimozabs2122805.html"), false, true, keptOut);
  EXPECT_EQ(SjisToUtf8(unread.LineText()),
            "12月28日(月): 1ページから番組を読み取れません(サイトの形式が変わった可能性があります) 読めない所: 放送局コード");
}

TEST_F(UnreadPagesTest, PagesNotInTheirEncodingHaveALineOfTheirOwn) {
  UnreadPages unread(Date{2026y / December / 28}, 5000, 7);
  PageJudgement garbled = Judged();
  garbled.notInEncoding = true;
  garbled.encoding = PageEncoding::kShiftJis;
  unread.Note(Page("mimozabs1122805.html"), false, true, garbled);
  unread.Note(Page("mimozabs2122805.html"), false, true, garbled);
  unread.Note(Page("mimozabs3122805.html"), false, false, Judged());
  EXPECT_EQ(SjisToUtf8(unread.EncodingText()), "12月28日(月): 2ページの文字コードがShift_JISとして正しくないため読み取れません");
  EXPECT_EQ(unread.LineText(), "") << "they are not counted as a layout change";
}

}  // namespace
}  // namespace mimozabs
