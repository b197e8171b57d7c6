#include "fetch/download_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "fetch/cache_names.h"
#include "fetch/day_text.h"
#include "fetch/fetch_fakes.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/scratch_folder.h"
#include "support/fake_view.h"
#include "support/portable.h"

namespace mimozabs {
namespace {

using testing::At;
using testing::Day;
using testing::LogLine;

class DownloadPlanTest : public ::testing::Test {
 protected:
  DownloadInputs Inputs() {
    return {view,    flags,          log,     clock,  settings, fetcher, "http://site.example",
            dataDir, dataSetCount, firstDay, lastDay, fetched};
  }
  void Run(LocalMillis now) {
    clock.Set(now);
    auto in = Inputs();
    DownloadCharts(in);
  }
  // The distinct days that were fetched, in order.
  std::vector<std::string> FetchedDays() const {
    std::vector<std::string> days;
    for (const auto& [address, path] : fetcher.calls) {
      const std::string day = address.substr(address.find("head=") + 5, 8);
      if (days.empty() || days.back() != day) days.push_back(day);
    }
    return days;
  }
  // A whole page (its document ends) of an earlier pass, or one cut short.
  void Touch(const std::string& path, const std::string& page = "<html>old page</html>\n") {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << page;
  }

  testing_support::ScratchFolder scratch;
  std::string dataDir = scratch.path() + "data";
  mimozabs::testing::FakeView view;
  TransportFlags flags;
  testing::FakeLog log;
  FixedClock clock{At(2024, 1, 10, 12, 0)};
  testing::FakeSettings settings;
  testing::FakeFetcher fetcher;
  int dataSetCount = 1;
  Date firstDay{};
  Date lastDay{};
  std::vector<std::string> fetched;
};

struct PlanCase {
  const char* name;
  LocalMillis now;
  const char* dayCount;
  Date first;
  Date last;
  int pages;
};

TEST_F(DownloadPlanTest, PlanDaysFromTheClockAndTheDayCount) {
  const PlanCase cases[] = {
      // Wednesday 03:00: the broadcast day is still Tuesday; through the coming Sunday.
      {"wednesday night", At(2024, 1, 10, 3, 0), "", Day(2024, 1, 9), Day(2024, 1, 14), 96},
      {"saturday noon", At(2024, 1, 13, 12, 0), "", Day(2024, 1, 13), Day(2024, 1, 14), 32},
      {"sunday: a week ahead", At(2024, 1, 14, 12, 0), "", Day(2024, 1, 14), Day(2024, 1, 21), 128},
      {"one day at 04:59", At(2024, 1, 10, 4, 59), "1", Day(2024, 1, 9), Day(2024, 1, 10), 32},
      {"one day at 05:00", At(2024, 1, 10, 5, 0), "1", Day(2024, 1, 10), Day(2024, 1, 10), 16},
      {"no number", At(2024, 1, 10, 12, 0), "abc", Day(2024, 1, 10), Day(2024, 1, 14), 80},
      {"negative", At(2024, 1, 10, 12, 0), "-3", Day(2024, 1, 10), Day(2024, 1, 14), 80},
      {"three days", At(2024, 1, 10, 12, 0), "3", Day(2024, 1, 10), Day(2024, 1, 12), 48},
      {"leading blank", At(2024, 1, 10, 12, 0), " 3", Day(2024, 1, 10), Day(2024, 1, 12), 48},
      {"trailing blank", At(2024, 1, 10, 12, 0), "3 ", Day(2024, 1, 10), Day(2024, 1, 14), 80},
      // More days than a plan takes: three weeks from today.
      {"the most days", At(2024, 1, 10, 12, 0), "21", Day(2024, 1, 10), Day(2024, 1, 30), 336},
      {"past the most", At(2024, 1, 10, 12, 0), "22", Day(2024, 1, 10), Day(2024, 1, 30), 336},
      {"largest int", At(2024, 1, 10, 12, 0), "2147483647", Day(2024, 1, 10), Day(2024, 1, 30), 336},
      {"past 32 bits", At(2024, 1, 10, 12, 0), "99999999999", Day(2024, 1, 10), Day(2024, 1, 30), 336},
      {"over the year's end", At(2023, 12, 30, 12, 0), "", Day(2023, 12, 30), Day(2023, 12, 31), 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fetcher.calls.clear();
    fetched.clear();
    settings.values["NoDLLAfterDays_Text"] = c.dayCount;
    Run(c.now);
    EXPECT_EQ(firstDay, c.first);
    EXPECT_EQ(lastDay, c.last);
    EXPECT_EQ(static_cast<int>(fetcher.calls.size()), c.pages);
    EXPECT_EQ(view.rangeMin, 0);
    EXPECT_EQ(view.rangeMax, static_cast<int>((c.last - c.first).count()) + 1);
  }
}

TEST_F(DownloadPlanTest, PagesInOrderWithAddressesAndCachePaths) {
  const auto N = portable::NativeSeparators;
  settings.values["NoDLLAfterDays_Text"] = "1";
  Run(At(2024, 1, 5, 12, 0));
  ASSERT_EQ(fetcher.calls.size(), 16u);
  EXPECT_EQ(fetcher.calls[0].first, "http://site.example/chart/bs1.action?head=202401050500&span=12");
  EXPECT_EQ(fetcher.calls[0].second, dataDir + N("/Cache/BSD/mimozabs1010505.html"));
  EXPECT_EQ(fetcher.calls[6].first, "http://site.example/chart/bs2.action?head=202401051700&span=12");
  EXPECT_EQ(fetcher.calls[6].second, dataDir + N("/Cache/BSD/mimozabs2010517.html"));
  EXPECT_EQ(fetcher.calls[15].second, dataDir + N("/Cache/BSD/mimozabs4010523.html"));
  std::vector<std::string> paths;
  for (const auto& call : fetcher.calls) paths.push_back(call.second);
  EXPECT_EQ(fetched, paths);
  EXPECT_TRUE(FolderExists(CacheFolder(dataDir)));
  EXPECT_EQ(view.details.front(), Sj(u8"  01月05日(金)をダウンロード中..."));
}

TEST_F(DownloadPlanTest, StartLineIsWrittenEvenWithoutBsDataSets) {
  settings.bsSets.clear();
  dataSetCount = 2;
  Run(At(2024, 1, 10, 3, 4, 5, 678));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0],
            (LogLine{Sj(u8"2024-01-10 03:04:05 TVミモザ(BS) 1月9日(火)～1月14日(日)ダウンロード開始"),
                     false}));
  EXPECT_TRUE(fetcher.calls.empty());
  EXPECT_FALSE(FolderExists(CacheFolder(dataDir)));
}

// However many days the setting asks for, the start line names the plan's
// days in order.
TEST_F(DownloadPlanTest, AHugeDayCountGivesAStartLineInOrder) {
  settings.bsSets.clear();
  settings.values["NoDLLAfterDays_Text"] = "2147483647";
  Run(At(2026, 12, 25, 4, 0, 0, 0));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0],
            (LogLine{Sj(u8"2026-12-25 04:00:00 TVミモザ(BS) 12月24日(木)～1月14日(木)ダウンロード開始"),
                     false}));
  EXPECT_EQ(lastDay - firstDay, std::chrono::days(kMostPlanDays));
}

TEST_F(DownloadPlanTest, OnlyDataSetsTakingBsRunThePlanAndASecondOneFetchesNothingNew) {
  settings.values["NoDLLAfterDays_Text"] = "1";
  dataSetCount = 3;
  settings.bsSets = {1};
  Run(At(2024, 1, 10, 12, 0));
  EXPECT_EQ(fetcher.calls.size(), 16u);

  fetcher.calls.clear();
  fetched.clear();
  settings.bsSets = {0, 2};
  Run(At(2024, 1, 10, 12, 0));
  EXPECT_EQ(fetcher.calls.size(), 16u);
  EXPECT_EQ(fetched.size(), 16u);
}

TEST_F(DownloadPlanTest, SkipEndsThePlanOfOneDataSetAndTheNextOneGoesOn) {
  settings.values["NoDLLAfterDays_Text"] = "2";
  dataSetCount = 2;
  settings.bsSets = {0, 1};
  // Skip pressed while the fifth page is fetched.
  fetcher.onFetch = [&](const std::string&, const std::string&) {
    if (fetcher.calls.size() == 5) flags.SkipRequested = true;
  };
  Run(At(2024, 1, 10, 12, 0));
  // The first data set stops after its fifth page; the second fetches the rest.
  EXPECT_EQ(fetcher.calls.size(), 32u);
  std::set<std::string> unique(fetched.begin(), fetched.end());
  EXPECT_EQ(unique.size(), 32u);
  EXPECT_EQ(fetched.size(), 32u);
  EXPECT_FALSE(flags.SkipRequested);
}

TEST_F(DownloadPlanTest, StopEndsTheDownload) {
  dataSetCount = 2;
  settings.bsSets = {0, 1};
  fetcher.onFetch = [&](const std::string&, const std::string&) {
    if (fetcher.calls.size() == 3) flags.StopRequested = true;
  };
  Run(At(2024, 1, 10, 12, 0));
  EXPECT_EQ(fetcher.calls.size(), 3u);
  EXPECT_EQ(fetched.size(), 3u);
}

TEST_F(DownloadPlanTest, SkipBeforeTheDownloadIsCleared) {
  flags.SkipRequested = true;
  settings.values["NoDLLAfterDays_Text"] = "1";
  Run(At(2024, 1, 10, 12, 0));
  EXPECT_EQ(fetcher.calls.size(), 16u);
}

TEST_F(DownloadPlanTest, ProgressShowsTheDayOfEachPanel) {
  settings.values["NoDLLAfterDays_Text"] = "3";
  Run(At(2024, 1, 10, 12, 0));
  EXPECT_EQ(view.positions, (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2}));
}

TEST_F(DownloadPlanTest, ReuseKeepsExistingPagesOfTheSecondToFourthDay) {
  settings.values["NoDLLAfterDays_Text"] = "7";
  settings.values["NotExistsDLL_Checked"] = "True";
  const Date first = Day(2024, 1, 10);
  for (int d = 0; d < 7; ++d) {
    for (int panel = 1; panel <= 4; ++panel) {
      for (int hour : kStartHours) Touch(CacheFilePath(dataDir, panel, first + std::chrono::days(d), hour));
    }
  }
  // One page of a re-use day is missing, one is cut short: both are fetched.
  std::filesystem::remove(CacheFilePath(dataDir, 3, first + std::chrono::days(3), 17));
  Touch(CacheFilePath(dataDir, 1, first + std::chrono::days(2), 11), "<html><body><div class=\"cell");
  Run(At(2024, 1, 10, 12, 0));
  EXPECT_EQ(FetchedDays(), (std::vector<std::string>{"20240110", "20240111", "20240112", "20240113", "20240115",
                                                     "20240116"}));
  EXPECT_EQ(fetcher.calls.size(), 4u * 16 + 2);
  EXPECT_EQ(fetched.size(), 4u * 16 + 2);
  EXPECT_EQ(std::count(fetched.begin(), fetched.end(),
                       CacheFilePath(dataDir, 2, first + std::chrono::days(2), 5)),
            0);
}

TEST_F(DownloadPlanTest, ReuseIsOnOnlyForExactlyTrue) {
  settings.values["NoDLLAfterDays_Text"] = "4";
  settings.values["NotExistsDLL_Checked"] = "true";
  for (int panel = 1; panel <= 4; ++panel) {
    for (int hour : kStartHours) Touch(CacheFilePath(dataDir, panel, Day(2024, 1, 12), hour));
  }
  Run(At(2024, 1, 10, 12, 0));
  EXPECT_EQ(fetcher.calls.size(), 64u);
}

TEST_F(DownloadPlanTest, AShortPageFarAheadEndsThePlanAfterItsDayWithoutALogLine) {
  settings.values["NoDLLAfterDays_Text"] = "10";
  const std::string shortPath = CacheFilePath(dataDir, 2, Day(2024, 1, 18), 11);
  fetcher.size = [&](const std::string&, const std::string& path) -> std::uint64_t {
    return path == shortPath ? 300 : 10000;
  };
  Run(At(2024, 1, 10, 12, 0));
  // Today + 8 is the last day fetched, all 16 of its pages.
  EXPECT_EQ(FetchedDays().back(), "20240118");
  EXPECT_EQ(fetcher.calls.size(), 9u * 16);
  EXPECT_EQ(log.lines.size(), 1u);  // only the start line
  EXPECT_NE(std::find(fetched.begin(), fetched.end(), shortPath), fetched.end());
}

TEST_F(DownloadPlanTest, AShortPageOnTheSeventhDayIsLoggedAndThePlanGoesOn) {
  settings.values["NoDLLAfterDays_Text"] = "10";
  const std::string shortPath = CacheFilePath(dataDir, 1, Day(2024, 1, 17), 5);
  fetcher.size = [&](const std::string&, const std::string& path) -> std::uint64_t {
    return path == shortPath ? 4999 : 5000;
  };
  Run(At(2024, 1, 10, 12, 0));
  EXPECT_EQ(fetcher.calls.size(), 10u * 16);
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[1], (LogLine{Sj(u8"1月17日(水)ダウンロード失敗(mimozabs1011705.html)"), false}));
}

struct FailureCase {
  const char* name;
  LocalMillis now;
  Date failingDay;
  bool isError;
};

TEST_F(DownloadPlanTest, FailuresBeforeThisWeeksFridayAreErrorLines) {
  const FailureCase cases[] = {
      {"wednesday, today", At(2024, 1, 10, 12, 0), Day(2024, 1, 10), true},
      {"wednesday, thursday", At(2024, 1, 10, 12, 0), Day(2024, 1, 11), true},
      {"wednesday, friday", At(2024, 1, 10, 12, 0), Day(2024, 1, 12), false},
      {"saturday, today", At(2024, 1, 13, 12, 0), Day(2024, 1, 13), false},
      {"saturday night, friday", At(2024, 1, 13, 3, 0), Day(2024, 1, 12), false},
      {"sunday, today", At(2024, 1, 14, 12, 0), Day(2024, 1, 14), true},
      {"friday, today", At(2024, 1, 12, 12, 0), Day(2024, 1, 12), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.lines.clear();
    fetched.clear();
    settings.values["NoDLLAfterDays_Text"] = "3";
    const std::string failing = CacheFilePath(dataDir, 3, c.failingDay, 23);
    fetcher.size = [&](const std::string&, const std::string& path) -> std::uint64_t {
      return path == failing ? 0 : 90000;
    };
    Run(c.now);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1].text,
              DayText(c.failingDay) + Sj(u8"ダウンロード失敗(") + CacheFileName(3, c.failingDay, 23) + ")");
    EXPECT_EQ(log.lines[1].isError, c.isError);
  }
}

TEST_F(DownloadPlanTest, PumpsBetweenPagesAndDataSets) {
  settings.values["NoDLLAfterDays_Text"] = "1";
  Run(At(2024, 1, 10, 12, 0));
  // One after each page, one after each panel, one after the data set.
  EXPECT_EQ(view.Pumps(), 16 + 4 + 1);
}

class PurgeTest : public DownloadPlanTest {
 protected:
  void Purge(LocalMillis now) {
    clock.Set(now);
    auto in = Inputs();
    PurgeCache(in);
  }
  std::string Cached(const std::string& name) { return CacheFolder(dataDir) + "/" + name; }
};

TEST_F(PurgeTest, KeepsMonthDaysFromTheSaturdayBeforeTodayForThreeWeeks) {
  // Wednesday 10 January: kept month-days run from 0106 to 0127.
  // A name of the listing pattern that is no page name has no day in the
  // window, even where its bytes after the panel read as one.
  const std::vector<std::string> deleted = {"mimozabs1012805.html", "mimozabs2010505.html",
                                            "mimozabs3123023.html", "mimozabsx0110yz.html",
                                            "mimozabs1\xEF\xBC\x90" "11005.html"};
  const std::vector<std::string> kept = {"mimozabs4010623.html", "mimozabs1012711.html",
                                         "mimozabs2011017.html", "other.html",
                                         "mimozabs1012805.htm", "mimozabs10128055.html"};
  for (const auto& name : deleted) Touch(Cached(name));
  for (const auto& name : kept) Touch(Cached(name));
  std::filesystem::create_directories(Cached("mimozabs1999905.html"));
  Purge(At(2024, 1, 10, 12, 0));
  for (const auto& name : deleted) EXPECT_FALSE(FileExists(Cached(name))) << name;
  for (const auto& name : kept) EXPECT_TRUE(FileExists(Cached(name))) << name;
  EXPECT_TRUE(FolderExists(Cached("mimozabs1999905.html")));
}

TEST_F(PurgeTest, OnASaturdayTheWindowStartsAWeekAgo) {
  Touch(Cached("mimozabs1010605.html"));
  Touch(Cached("mimozabs1010505.html"));
  Touch(Cached("mimozabs1012705.html"));
  Touch(Cached("mimozabs1012805.html"));
  Purge(At(2024, 1, 13, 12, 0));
  EXPECT_TRUE(FileExists(Cached("mimozabs1010605.html")));
  EXPECT_FALSE(FileExists(Cached("mimozabs1010505.html")));
  EXPECT_TRUE(FileExists(Cached("mimozabs1012705.html")));
  EXPECT_FALSE(FileExists(Cached("mimozabs1012805.html")));
}

TEST_F(PurgeTest, OverTheYearsEnd) {
  // Monday 1 January 2024: the window runs from 30 December to 20 January.
  Touch(Cached("mimozabs1122905.html"));
  Touch(Cached("mimozabs1123005.html"));
  Touch(Cached("mimozabs1012005.html"));
  Touch(Cached("mimozabs1012105.html"));
  Purge(At(2024, 1, 1, 12, 0));
  EXPECT_FALSE(FileExists(Cached("mimozabs1122905.html")));
  EXPECT_TRUE(FileExists(Cached("mimozabs1123005.html")));
  EXPECT_TRUE(FileExists(Cached("mimozabs1012005.html")));
  EXPECT_FALSE(FileExists(Cached("mimozabs1012105.html")));
}

TEST_F(PurgeTest, SkipEndsThePurgeAndStopDeletesNothing) {
  Touch(Cached("mimozabs1020105.html"));
  Touch(Cached("mimozabs1020205.html"));
  Touch(Cached("mimozabs1020305.html"));
  view.At(1, [&] { flags.SkipRequested = true; });
  Purge(At(2024, 1, 10, 12, 0));
  // The first file went, then the skip ended the purge.
  EXPECT_FALSE(FileExists(Cached("mimozabs1020105.html")));
  EXPECT_TRUE(FileExists(Cached("mimozabs1020205.html")));
  EXPECT_TRUE(FileExists(Cached("mimozabs1020305.html")));

  flags.SkipRequested = false;
  flags.StopRequested = true;
  Purge(At(2024, 1, 10, 12, 0));
  EXPECT_TRUE(FileExists(Cached("mimozabs1020205.html")));
}

TEST_F(PurgeTest, AnEarlierSkipIsClearedAndAMissingFolderIsNothingToPurge) {
  flags.SkipRequested = true;
  Purge(At(2024, 1, 10, 12, 0));
  EXPECT_FALSE(flags.SkipRequested);
  Touch(Cached("mimozabs1020105.html"));
  flags.SkipRequested = true;
  Purge(At(2024, 1, 10, 12, 0));
  EXPECT_FALSE(FileExists(Cached("mimozabs1020105.html")));
}

TEST(DayTextTest, WeekdaysAndPadding) {
  EXPECT_EQ(DayText(Day(2024, 1, 5)), Sj(u8"1月5日(金)"));
  EXPECT_EQ(PaddedDayText(Day(2024, 1, 5)), Sj(u8"01月05日(金)"));
  EXPECT_EQ(DayText(Day(2023, 12, 31)), Sj(u8"12月31日(日)"));
  EXPECT_EQ(DayText(Day(2024, 1, 13)), Sj(u8"1月13日(土)"));
  EXPECT_EQ(DayOfWeekNumber(Day(2024, 1, 7)), 1);
  EXPECT_EQ(DayOfWeekNumber(Day(2024, 1, 13)), 7);
  EXPECT_EQ(StandardDateTimeText(std::chrono::floor<std::chrono::seconds>(At(2024, 1, 5, 0, 0))),
            "2024-01-05 00:00:00");
}

}  // namespace
}  // namespace mimozabs
