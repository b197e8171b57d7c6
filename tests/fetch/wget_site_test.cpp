// FetchPage with the real wget against the sample listings site. Each fetch
// costs its settling pause (half a second), so there are few of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fetch/cache_names.h"
#include "fetch/fetch_fakes.h"
#include "fetch/fetch_page.h"
#include "fetch/wget_downloader.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/scratch_folder.h"
#include "platform/sleeper.h"
#include "support/fake_view.h"
#include "support/sample_site.h"

namespace mimozabs {
namespace {

using namespace std::chrono_literals;

class WgetSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!site.Available()) GTEST_SKIP() << "the sample site cannot be started (no python3?)";
    std::filesystem::create_directories(tempFolder);
    std::filesystem::create_directories(cache);
  }
  std::uint64_t Fetch(int panel, int hour, const WgetSettings& settings = {}) {
    WgetDownloader wget(settings);
    ChartPageFetcher fetcher(
        {view, flags, log, SystemClock(), SystemSleeper(), wget, lastFetchTime, tempFolder});
    const Date day{std::chrono::year{2024} / 1 / 5};
    return fetcher.FetchPage(ChartPageAddress(site.Base(), panel, day, hour), Cached(panel, hour));
  }
  std::string Cached(int panel, int hour) const {
    return cache + "/" + CacheFileName(panel, Date{std::chrono::year{2024} / 1 / 5}, hour);
  }
  std::string Read(const std::string& path) const { return ReadWholeFile(path).value_or(""); }

  testing::SampleSite site;
  testing_support::ScratchFolder scratch;
  std::string tempFolder = scratch.path() + "tmp/";
  std::string cache = scratch.path() + "Cache/BSD";
  mimozabs::testing::FakeView view;
  TransportFlags flags;
  testing::FakeLog log;
  LocalMillis lastFetchTime{};
};

TEST_F(WgetSiteTest, APageArrivesByteForByteAskedWithTheRewrittenQuery) {
  const std::uint64_t size = Fetch(2, 17);
  const std::string expected = testing::SampleSite::PageBytes(2, "2024-01-05", 17);
  ASSERT_GT(expected.size(), 5000u);
  EXPECT_EQ(size, expected.size());
  EXPECT_EQ(Read(Cached(2, 17)), expected);
  EXPECT_EQ(site.RequestLog(), "/chart/bs2.action?head=202401051700&amp;span=12\n");
  EXPECT_TRUE(std::filesystem::is_empty(tempFolder));
  EXPECT_TRUE(log.lines.empty());
  EXPECT_GT(view.Pumps(), 5);
}

TEST_F(WgetSiteTest, FailedAnswersLeaveTheOldPage) {
  ASSERT_TRUE(site.Control("mode=404&panel=1"));
  ASSERT_TRUE(site.Control("mode=empty&panel=3"));
  std::ofstream(Cached(1, 5)) << "old page";
  EXPECT_EQ(Fetch(1, 5), 0u);
  EXPECT_EQ(Read(Cached(1, 5)), "old page");
  EXPECT_EQ(Fetch(3, 5), 0u);
  EXPECT_FALSE(FileExists(Cached(3, 5)));
  EXPECT_TRUE(std::filesystem::is_empty(tempFolder));
}

TEST_F(WgetSiteTest, AShortAnswerCountsItsBytes) {
  ASSERT_TRUE(site.Control("mode=short"));
  const std::uint64_t size = Fetch(4, 23);
  EXPECT_GT(size, 0u);
  EXPECT_LT(size, 5000u);
  EXPECT_EQ(Read(Cached(4, 23)).size(), size);
}

TEST_F(WgetSiteTest, TheTimeLimitGivesUpASiteThatNeverAnswersOrTrickles) {
  WgetSettings settings;
  settings.timeLimit = 1500ms;
  for (const char* mode : {"mode=hang", "mode=trickle&interval=0.1"}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(site.Reset());
    ASSERT_TRUE(site.Control(mode));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Fetch(1, 11, settings), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 6s);
    EXPECT_FALSE(FileExists(Cached(1, 11)));
    EXPECT_TRUE(std::filesystem::is_empty(tempFolder));
  }
}

TEST_F(WgetSiteTest, AMissingDownloaderFetchesNothing) {
  WgetSettings settings;
  settings.program = "mimozabs-no-such-downloader";
  EXPECT_EQ(Fetch(1, 5, settings), 0u);
  EXPECT_TRUE(std::filesystem::is_empty(tempFolder));
  EXPECT_EQ(site.RequestLog(), "");
}

}  // namespace
}  // namespace mimozabs
