// The day a cache page name stands for, and the text of the line that tells
// pages that arrived whole yet gave too few programmes.
#include <gtest/gtest.h>

#include <filesystem>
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

}  // namespace
}  // namespace mimozabs
