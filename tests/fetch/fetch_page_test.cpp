#include "fetch/fetch_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fetch/fetch_fakes.h"
#include "platform/error_text.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/scratch_folder.h"
#include "support/fake_view.h"

namespace mimozabs {
namespace {

using testing::At;
using namespace std::chrono_literals;

// Writes the scripted bytes into the output file, as a downloader would.
class FakeDownloader : public Downloader {
 public:
  bool Download(const std::string& address, const std::string& outputFile,
                const std::function<void()>& pump) override {
    addresses.push_back(address);
    outputs.push_back(outputFile);
    reservedBeforeRun = FileExists(outputFile);
    if (pump) pump();
    if (writes) std::ofstream(outputFile, std::ios::binary) << bytes;
    return completed;
  }
  DownloadFailure LastFailure() const override { return failure; }
  std::vector<std::string> addresses;
  std::vector<std::string> outputs;
  std::string bytes = std::string(6000, 'x');
  bool writes = true;
  bool completed = true;
  bool reservedBeforeRun = false;
  DownloadFailure failure;
};

class FetchPageTest : public ::testing::Test {
 protected:
  FetchPageTest() {
    std::filesystem::create_directories(tempFolder);
    std::filesystem::create_directories(cacheFolder);
    // Record the order of pumps and sleeps.
    view.onPump = [this] { trace += 'p'; };
    sleeper.onSleep = [this](std::chrono::milliseconds d) { trace += d == 100ms ? 's' : '?'; };
  }
  ChartPageFetcher Fetcher() {
    return ChartPageFetcher(
        {view, flags, log, clock, sleeper, downloader, lastFetchTime, tempFolder});
  }
  bool TempFolderEmpty() const { return std::filesystem::is_empty(tempFolder); }

  testing_support::ScratchFolder scratch;
  std::string tempFolder = scratch.path() + "tmp/";
  std::string cacheFolder = scratch.path() + "Cache/BSD";
  std::string cacheFile = cacheFolder + "/mimozabs1010505.html";
  mimozabs::testing::FakeView view;
  TransportFlags flags;
  testing::FakeLog log;
  FixedClock clock{At(2024, 1, 5, 9, 30, 15, 42)};
  testing::ClockSleeper sleeper{clock};
  FakeDownloader downloader;
  LocalMillis lastFetchTime{};
  std::string trace;
};

TEST(RewriteAmpersandsTest, EveryAmpersandOnceLeftToRight) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://a.example/x?y=1", "https://a.example/x?y=1"},
      {"/chart/bs2.action?head=202401051700&span=12", "/chart/bs2.action?head=202401051700&amp;span=12"},
      {"a&amp;b", "a&amp;amp;b"},
      {"&&", "&amp;&amp;"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(RewriteAmpersands(in), out) << in;
}

TEST_F(FetchPageTest, BytesGoIntoTheCacheThroughAReservedTemporaryFile) {
  auto fetcher = Fetcher();
  EXPECT_EQ(fetcher.FetchPage("http://s.example/chart/bs1.action?head=202401050500&span=12", cacheFile),
            6000u);
  ASSERT_EQ(downloader.addresses.size(), 1u);
  EXPECT_EQ(downloader.addresses[0], "http://s.example/chart/bs1.action?head=202401050500&amp;span=12");
  EXPECT_EQ(downloader.outputs[0], tempFolder + "_v09301542.tmp");
  EXPECT_TRUE(downloader.reservedBeforeRun);
  EXPECT_EQ(scratch.Read("Cache/BSD/mimozabs1010505.html"), std::string(6000, 'x'));
  EXPECT_TRUE(TempFolderEmpty());
  EXPECT_TRUE(log.lines.empty());
  // The first fetch does not wait; the downloader's pump, then the settling pause.
  EXPECT_EQ(trace, "p" "p" "pspspspsps");
  EXPECT_EQ(lastFetchTime, At(2024, 1, 5, 9, 30, 15, 42));
}

TEST_F(FetchPageTest, NoBytesLeaveTheOldCacheFileAndNoTemporaryFile) {
  scratch.Write("Cache/BSD/mimozabs1010505.html", "old page");
  downloader.writes = false;
  auto fetcher = Fetcher();
  EXPECT_EQ(fetcher.FetchPage("http://s.example/x", cacheFile), 0u);
  EXPECT_EQ(scratch.Read("Cache/BSD/mimozabs1010505.html"), "old page");
  EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(FetchPageTest, ARunCutOffByTheTimeLimitCountsNothing) {
  scratch.Write("Cache/BSD/mimozabs1010505.html", "old page");
  downloader.bytes = "<html>partial";
  downloader.completed = false;
  auto fetcher = Fetcher();
  EXPECT_EQ(fetcher.FetchPage("http://s.example/x", cacheFile), 0u);
  EXPECT_EQ(scratch.Read("Cache/BSD/mimozabs1010505.html"), "old page");
  EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(FetchPageTest, AShortAnswerIsStillCopiedAndItsSizeReturned) {
  downloader.bytes = "abc";
  auto fetcher = Fetcher();
  EXPECT_EQ(fetcher.FetchPage("http://s.example/x", cacheFile), 3u);
  EXPECT_EQ(scratch.Read("Cache/BSD/mimozabs1010505.html"), "abc");
}

TEST_F(FetchPageTest, AFailedCopyIsLoggedAndTheSizeStillReturned) {
  const std::string missing = scratch.path() + "nowhere/ページ/mimozabs1010505.html";
  auto fetcher = Fetcher();
  EXPECT_EQ(fetcher.FetchPage("http://s.example/x", missing), 6000u);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].text, Utf8ToSjis(FullPath(missing)) + Sj(u8"書き込みエラー"));
  EXPECT_FALSE(log.lines[0].isError);
  EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(FetchPageTest, StopBeforeTheFetchReturnsAtOnce) {
  flags.StopRequested = true;
  auto fetcher = Fetcher();
  EXPECT_EQ(fetcher.FetchPage("http://s.example/x", cacheFile), 0u);
  EXPECT_TRUE(downloader.addresses.empty());
  EXPECT_TRUE(trace.empty());
}

TEST_F(FetchPageTest, FetchStartsAreSpacedBy900MillisecondsInSteps) {
  lastFetchTime = clock.Now() - 300ms;
  auto fetcher = Fetcher();
  fetcher.FetchPage("http://s.example/x", cacheFile);
  // Six steps of 100 ms with a pump before each, until 900 ms have passed.
  EXPECT_EQ(trace.substr(0, 12), "pspspspspsps");
  EXPECT_EQ(trace.substr(12), "p" "p" "pspspspsps");
  EXPECT_EQ(lastFetchTime, At(2024, 1, 5, 9, 30, 15, 642));

  // The next fetch, right after this one's settling pause (500 ms), waits
  // for the remaining 400 ms.
  trace.clear();
  fetcher.FetchPage("http://s.example/x", cacheFile);
  EXPECT_EQ(trace.substr(0, 8), "psps" "psps");
  EXPECT_EQ(lastFetchTime, At(2024, 1, 5, 9, 30, 16, 542));
}

// A spacing that is no whole number of steps: the last step sleeps what is
// left, so the start falls on the spacing, not up to a step after it.
TEST_F(FetchPageTest, AStartFallsOnTheSpacingNotOnTheNextStep) {
  lastFetchTime = clock.Now() - 250ms;
  const LocalMillis last = lastFetchTime;
  auto fetcher = Fetcher();
  fetcher.FetchPage("http://s.example/x", cacheFile);
  EXPECT_EQ(trace.substr(0, 14), "pspspspspspsp?");
  EXPECT_EQ(lastFetchTime, last + kFetchSpacing);
}

TEST_F(FetchPageTest, ALastStartAheadOfTheClockDoesNotHoldThePass) {
  // The clock was set back by an hour since the last fetch.
  lastFetchTime = clock.Now() + 1h;
  auto fetcher = Fetcher();
  fetcher.FetchPage("http://s.example/x", cacheFile);
  EXPECT_EQ(trace, "p" "p" "pspspspsps");
  EXPECT_EQ(lastFetchTime, At(2024, 1, 5, 9, 30, 15, 42));
}

TEST_F(FetchPageTest, StopDuringTheSpacingEndsTheWaitButTheFetchIsMade) {
  lastFetchTime = clock.Now();
  view.At(3, [this] { flags.StopRequested = true; });
  auto fetcher = Fetcher();
  EXPECT_EQ(fetcher.FetchPage("http://s.example/x", cacheFile), 6000u);
  EXPECT_EQ(trace.substr(0, 6), "pspsps");
  EXPECT_EQ(downloader.addresses.size(), 1u);
}

TEST_F(FetchPageTest, TwoFetchesWithinOneMillisecondGetDifferentTemporaryFiles) {
  // A file left under the first name by someone else is not opened.
  scratch.Write("tmp/_v09301542.tmp", "planted");
  auto fetcher = Fetcher();
  lastFetchTime = clock.Now() - 1h;
  fetcher.FetchPage("http://s.example/x", cacheFile);
  EXPECT_EQ(downloader.outputs[0], tempFolder + "_v09301543.tmp");
  EXPECT_EQ(scratch.Read("tmp/_v09301542.tmp"), "planted");
}

TEST_F(FetchPageTest, ATemporaryFolderWithAQuoteWorks) {
  tempFolder = scratch.path() + "O'Neil/";
  std::filesystem::create_directories(tempFolder);
  auto fetcher = Fetcher();
  EXPECT_EQ(fetcher.FetchPage("http://s.example/x", cacheFile), 6000u);
  EXPECT_EQ(downloader.outputs[0].substr(0, tempFolder.size()), tempFolder);
  EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(FetchPageTest, NoTemporaryFileMeansNoFetch) {
  tempFolder = scratch.path() + "missing/";
  auto fetcher = Fetcher();
  EXPECT_EQ(fetcher.FetchPage("http://s.example/x", cacheFile), 0u);
  EXPECT_TRUE(downloader.addresses.empty());
  // The settling pause still runs.
  EXPECT_EQ(trace, "p" "psps" "psps" "ps");
}

// A page that delivered nothing gets its downloader's reason as an error
// line, once per distinct reason in a fetcher's life (the pass); a page that
// delivered bytes, or a reason that is none, adds nothing.
TEST_F(FetchPageTest, EachDistinctReasonOfAFailedPageIsLoggedOnce) {
  using K = DownloadFailureKind;
  auto fetcher = Fetcher();
  const DownloadFailure sequence[] = {{K::kCertificateExpired}, {K::kHttpStatus, 404}, {K::kCertificateExpired},
                                      {K::kHttpStatus, 500},   {K::kHttpStatus, 404}, {K::kNone}};
  downloader.writes = false;
  for (const DownloadFailure& failure : sequence) {
    downloader.failure = failure;
    EXPECT_EQ(fetcher.FetchPage("http://s.example/x", cacheFile), 0u);
  }
  downloader.writes = true;
  downloader.failure = {K::kTimedOut};  // bytes came: the reason is stale
  EXPECT_GT(fetcher.FetchPage("http://s.example/x", cacheFile), 0u);
  std::vector<testing::LogLine> want;
  for (const DownloadFailure& failure : {sequence[0], sequence[1], sequence[3]}) {
    want.push_back({DownloadFailureText(failure), true});
  }
  EXPECT_EQ(log.lines, want);
  EXPECT_EQ(SjisToUtf8(log.lines[0].text),
            "ダウンロード失敗の理由: サイトの証明書の有効期限が切れています(パソコンの日付も確認してください)");
  EXPECT_EQ(SjisToUtf8(log.lines[1].text), "ダウンロード失敗の理由: サイトがエラーを返しました(HTTP 404)");
  // Another pass, another fetcher: the reason is told again.
  auto next = Fetcher();
  downloader.writes = false;
  downloader.failure = sequence[0];
  EXPECT_EQ(next.FetchPage("http://s.example/x", cacheFile), 0u);
  EXPECT_EQ(log.lines.size(), 4u);
}

}  // namespace
}  // namespace mimozabs
