// Day arithmetic of the plan and the purge at the edges of the week and of
// the broadcast day: before 05:00 the plan starts with yesterday, and the
// re-use days count from that first day, not from today; on a Sunday the
// week's Saturday is yesterday.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fetch/cache_names.h"
#include "fetch/day_text.h"
#include "fetch/download_plan.h"
#include "fetch/fetch_fakes.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/scratch_folder.h"
#include "support/fake_view.h"

namespace mimozabs {
namespace {

using std::chrono::days;
using testing::At;
using testing::Day;

class ReviewDayRules : public ::testing::Test {
 protected:
  DownloadInputs Inputs() {
    return {view,    flags,        log,      clock,   settings, fetcher, "http://site.example",
            dataDir, dataSetCount, firstDay, lastDay, fetched};
  }
  void Download(LocalMillis now) {
    clock.Set(now);
    fetcher.calls.clear();
    fetched.clear();
    log.lines.clear();
    auto in = Inputs();
    DownloadCharts(in);
  }
  void Purge(LocalMillis now) {
    clock.Set(now);
    auto in = Inputs();
    PurgeCache(in);
  }
  void Touch(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "<html>old page</html>\n";
  }
  void TouchDay(Date day) {
    for (int panel = 1; panel <= kPanelCount; ++panel) {
      for (int hour : kStartHours) Touch(CacheFilePath(dataDir, panel, day, hour));
    }
  }
  std::vector<std::string> FetchedDays() const {
    std::vector<std::string> out;
    for (const auto& call : fetcher.calls) {
      const std::string day = call.first.substr(call.first.find("head=") + 5, 8);
      if (out.empty() || out.back() != day) out.push_back(day);
    }
    return out;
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

TEST_F(ReviewDayRules, ReuseDaysCountFromTheFirstDayOfThePlan) {
  struct Case {
    const char* name;
    LocalMillis now;
    std::vector<std::string> fetchedDays;
  };
  const Case cases[] = {
      // Wednesday 03:00: the plan starts on Tuesday 9th; the 11th to 13th are re-used.
      {"before 05:00", At(2024, 1, 10, 3, 0),
       {"20240109", "20240110", "20240114", "20240115", "20240116"}},
      // Wednesday noon: the plan starts today; the 12th to 14th are re-used.
      {"after 05:00", At(2024, 1, 10, 12, 0), {"20240110", "20240111", "20240115", "20240116"}},
  };
  settings.values["NoDLLAfterDays_Text"] = "7";
  settings.values["NotExistsDLL_Checked"] = "True";
  for (int d = 8; d <= 17; ++d) TouchDay(Day(2024, 1, d));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Download(c.now);
    EXPECT_EQ(FetchedDays(), c.fetchedDays);
    EXPECT_EQ(fetched.size(), c.fetchedDays.size() * 16);
  }
}

TEST_F(ReviewDayRules, SundayBeforeFiveRunsFromSaturdayToTheNextSunday) {
  Download(At(2024, 1, 14, 4, 59));
  EXPECT_EQ(firstDay, Day(2024, 1, 13));
  EXPECT_EQ(lastDay, Day(2024, 1, 21));
  EXPECT_EQ(fetcher.calls.size(), 9u * 16);
  EXPECT_EQ(view.rangeMax, 9);
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines[0].text,
            Sj(u8"2024-01-14 04:59:00 TVミモザ(BS) 1月13日(土)～1月21日(日)ダウンロード開始"));
}

TEST_F(ReviewDayRules, OnASundayFailuresUpToThursdayAreErrorLines) {
  // Sunday 14th: the Saturday before is the 13th, its Friday the 19th.
  struct Case {
    Date day;
    bool isError;
  };
  const Case cases[] = {{Day(2024, 1, 13), true},  {Day(2024, 1, 14), true},
                        {Day(2024, 1, 18), true},  {Day(2024, 1, 19), false},
                        {Day(2024, 1, 21), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(DayText(c.day));
    const std::string failing = CacheFilePath(dataDir, 1, c.day, 5);
    fetcher.size = [&](const std::string&, const std::string& path) -> std::uint64_t {
      return path == failing ? 0 : 90000;
    };
    Download(At(2024, 1, 14, 3, 0));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1].text, DayText(c.day) + Sj(u8"ダウンロード失敗(") +
                                     CacheFileName(1, c.day, 5) + ")");
    EXPECT_EQ(log.lines[1].isError, c.isError);
  }
}

TEST_F(ReviewDayRules, PurgeOnASundayKeepsFromYesterdayForThreeWeeks) {
  // Sunday 14 January: kept month-days run from 0113 to 0203.
  const char* kept[] = {"mimozabs1011305.html", "mimozabs2020323.html", "mimozabs3013111.html"};
  const char* deleted[] = {"mimozabs1011205.html", "mimozabs4020405.html"};
  const std::string folder = CacheFolder(dataDir) + "/";
  for (const char* name : kept) Touch(folder + name);
  for (const char* name : deleted) Touch(folder + name);
  Purge(At(2024, 1, 14, 12, 0));
  for (const char* name : kept) EXPECT_TRUE(FileExists(folder + name)) << name;
  for (const char* name : deleted) EXPECT_FALSE(FileExists(folder + name)) << name;
}

}  // namespace
}  // namespace mimozabs
