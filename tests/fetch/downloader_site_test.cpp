// FetchPage with the build's own downloader (fetch/system_downloader.h:
// libcurl on Linux, WinHTTP on Windows) against the sample listings site;
// both builds keep the same rules. Each fetch costs its settling pause (half a
// second), so there are few of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "fetch/cache_names.h"
#include "fetch/fetch_fakes.h"
#include "fetch/fetch_page.h"
#include "fetch/system_fetch.h"
#include "platform/clock.h"
#include "platform/codec.h"
#include "platform/fault.h"
#include "platform/files.h"
#include "platform/http_get.h"
#include "platform/scratch_folder.h"
#include "platform/sleeper.h"
#include "support/fake_time.h"
#include "support/fake_view.h"
#include "support/sample_site.h"

namespace mimozabs {
namespace {

using namespace std::chrono_literals;

class DownloaderSiteTest : public ::testing::Test, protected testing::SystemFetch {
 protected:
  void SetUp() override {
    if (!site.Available()) GTEST_SKIP() << "the sample site cannot be reached (no python3?)";
    MakeFolders();
  }
  std::uint64_t Fetch(int panel, int hour, const DownloadSettings& settings = {}) {
    const Date day{std::chrono::year{2024} / 1 / 5};
    return FetchWithSystemDownloader(ChartPageAddress(site.Base(), panel, day, hour), Cached(panel, hour), settings);
  }
  std::string Cached(int panel, int hour) const {
    return cache + "/" + CacheFileName(panel, Date{std::chrono::year{2024} / 1 / 5}, hour);
  }
  std::string Read(const std::string& path) const { return ReadWholeFile(path).value_or(""); }
  bool TempFolderEmpty() const { return std::filesystem::is_empty(portable::PathOf(tempFolder)); }
  std::ptrdiff_t Logged(const DownloadFailure& failure) const {
    return std::count(log.lines.begin(), log.lines.end(), testing::LogLine{DownloadFailureText(failure), true});
  }

  testing::SampleSite site;
};

TEST_F(DownloaderSiteTest, APageArrivesByteForByteAskedWithTheRewrittenQuery) {
  const std::uint64_t size = Fetch(2, 17);
  const std::string expected = site.PageBytes(2, "2024-01-05", 17);
  ASSERT_GT(expected.size(), 5000u);
  EXPECT_EQ(size, expected.size());
  EXPECT_EQ(Read(Cached(2, 17)), expected);
  EXPECT_EQ(site.RequestLog(), "/chart/bs2.action?head=202401051700&amp;span=12\n");
  EXPECT_TRUE(TempFolderEmpty());
  EXPECT_TRUE(log.lines.empty());
  EXPECT_GT(view.Pumps(), 5);
}

// A slow answer still arrives, with the window's pump running meanwhile; a
// redirect is followed to the page.
TEST_F(DownloaderSiteTest, ASlowOrRedirectedAnswerArrivesWhileThePumpRuns) {
  ASSERT_TRUE(site.Control("mode=slow&delay=1&panel=1"));
  ASSERT_TRUE(site.Control("mode=redirect&panel=3"));
  EXPECT_EQ(Fetch(1, 5), site.PageBytes(1, "2024-01-05", 5).size());
  EXPECT_GE(view.Pumps(), 6 + 8) << "the pump ran while the answer was awaited";
  EXPECT_EQ(Read(Cached(3, 23)), "");
  EXPECT_EQ(Fetch(3, 23), site.PageBytes(3, "2024-01-05", 23).size());
  EXPECT_EQ(Read(Cached(3, 23)), site.PageBytes(3, "2024-01-05", 23));
  EXPECT_EQ(site.RequestLog(),
            "/chart/bs1.action?head=202401050500&amp;span=12\n"
            "/chart/bs3.action?head=202401052300&amp;span=12\n"
            "/moved/chart/bs3.action?head=202401052300&amp;span=12\n");
  EXPECT_TRUE(TempFolderEmpty());
}

// An error status delivers nothing (no error page is saved), nor does an
// empty answer or a connection closed without an answer; each says why.
TEST_F(DownloaderSiteTest, FailedAnswersLeaveTheOldPage) {
  for (const char* rule : {"mode=404&panel=1", "mode=500&panel=2", "mode=empty&panel=3", "mode=drop&panel=4"}) {
    ASSERT_TRUE(site.Control(rule));
  }
  for (int panel = 1; panel <= 4; ++panel) {
    SCOPED_TRACE(panel);
    if (panel == 1) std::ofstream(portable::PathOf(Cached(1, 5))) << "old page";
    EXPECT_EQ(Fetch(panel, 5), 0u);
    EXPECT_TRUE(TempFolderEmpty());
  }
  EXPECT_EQ(Read(Cached(1, 5)), "old page");
  for (int panel = 2; panel <= 4; ++panel) EXPECT_FALSE(FileExists(Cached(panel, 5))) << panel;
  // Why, once each.
  EXPECT_EQ(Logged({DownloadFailureKind::kHttpStatus, 404}), 1);
  EXPECT_EQ(Logged({DownloadFailureKind::kHttpStatus, 500}), 1);
  EXPECT_EQ(Logged({DownloadFailureKind::kEmpty}), 1);
  EXPECT_EQ(Logged({DownloadFailureKind::kBroken}), 1);
  EXPECT_EQ(log.lines.size(), 4u);
}

// A server may compress although the request asks for no coding: the page
// is stored decoded, byte for byte, gzip or deflate.
TEST_F(DownloaderSiteTest, ACompressedAnswerIsStoredDecoded) {
  ASSERT_TRUE(site.Control("mode=gzip&panel=1"));
  ASSERT_TRUE(site.Control("mode=deflate&panel=2"));
  for (int panel : {1, 2}) {
    SCOPED_TRACE(panel);
    const std::string page = site.PageBytes(panel, "2024-01-05", 11);
    EXPECT_EQ(Fetch(panel, 11), page.size());
    EXPECT_EQ(Read(Cached(panel, 11)), page);
  }
  EXPECT_TRUE(log.lines.empty());
  EXPECT_TRUE(TempFolderEmpty());
}

// What the site sees: an uncompressed answer asked for.
TEST_F(DownloaderSiteTest, TheRequestAsksForAnUncompressedAnswer) {
  ASSERT_GT(Fetch(3, 5), 5000u);
  const std::string headers = site.RequestHeaders();
  EXPECT_NE(headers.find("GET /chart/bs3.action?head=202401050500&amp;span=12 HTTP/1.1\n"), std::string::npos)
      << headers;
  EXPECT_NE(headers.find("\nAccept-Encoding: identity\n"), std::string::npos) << headers;
}

// Answers that lie about their length or their way: whatever the transport
// says, only a whole page is stored; a cut one leaves the old page, and the
// reason says what happened. A page whose header lines end in LF alone is a
// page like any other, also when it holds a blank CR LF line.
TEST_F(DownloaderSiteTest, OnlyAWholePageIsStoredWhateverTheAnswerSays) {
  const std::string blankLine = "&mode=lfheaders&blankline=1";
  struct Case {
    const char* rule;
    DownloadFailure reason;  // kNone: the page arrives whole
    std::string page = {};   // the whole page's extra fields for PageBytes
  } cases[] = {
      {"mode=cutlength", {DownloadFailureKind::kIncomplete}},
      {"mode=cutchunked", {DownloadFailureKind::kIncomplete}},
      {"mode=badchunk", {DownloadFailureKind::kIncomplete}},
      {"mode=partial", {DownloadFailureKind::kHttpStatus, 206}},
      {"mode=twolengths", {DownloadFailureKind::kIncomplete}},
      {"mode=short", {DownloadFailureKind::kCutPage}},
      {"mode=garbage", {DownloadFailureKind::kCutPage}},
      {"mode=nocontent", {DownloadFailureKind::kEmpty}},
      {"mode=redirectloop", {DownloadFailureKind::kTooManyRedirects}},
      {"mode=redirectchain", {DownloadFailureKind::kTooManyRedirects}},
      {"mode=redirectchain&hops=11", {DownloadFailureKind::kTooManyRedirects}},
      {"mode=redirectchain&hops=10", {}},
      {"mode=lfheaders", {}},
      {"mode=lfheaders&blankline=1", {}, blankLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    ASSERT_TRUE(site.Reset());
    ASSERT_TRUE(site.Control(c.rule));
    log.lines.clear();
    scratch.Write("Cache/BSD/" + CacheFileName(4, Date{std::chrono::year{2024} / 1 / 5}, 23), "old page");
    const std::uint64_t size = Fetch(4, 23);
    EXPECT_TRUE(TempFolderEmpty());
    if (c.reason.kind == DownloadFailureKind::kNone) {
      const std::string whole = site.PageBytes(4, "2024-01-05", 23, c.page);
      EXPECT_EQ(size, whole.size());
      EXPECT_EQ(Read(Cached(4, 23)), whole);
      EXPECT_TRUE(log.lines.empty());
    } else {
      EXPECT_EQ(size, 0u);
      EXPECT_EQ(Read(Cached(4, 23)), "old page");
      ASSERT_EQ(log.lines.size(), 1u) << "one line says why";
      EXPECT_TRUE(log.lines[0].isError);
      std::string expected = DownloadFailureText(c.reason);
#ifdef _WIN32
      // Wine's WinHTTP takes a chunked body cut short as whole; the page-end
      // check is what refuses it there (real Windows checks the chunks).
      const std::string rule = c.rule;
      if (rule.find("chunk") != std::string::npos && rule.find("redirect") == std::string::npos &&
          log.lines[0].text == DownloadFailureText({DownloadFailureKind::kCutPage})) {
        expected = log.lines[0].text;
      }
#endif
      EXPECT_EQ(log.lines[0].text, expected) << SjisToUtf8(log.lines[0].text);
    }
  }
}

// An answer past the size limit is ended and counts as nothing; one just
// under it arrives whole.
TEST_F(DownloaderSiteTest, AnAnswerPastTheSizeLimitCountsAsNothing) {
  DownloadSettings settings;
  settings.outputLimitBytes = 1u << 20;
  ASSERT_TRUE(site.Control("mode=huge&size=1048000&panel=1"));
  ASSERT_TRUE(site.Control("mode=huge&size=3000000&panel=2"));
  EXPECT_EQ(Fetch(1, 11, settings), 1048000u);
  EXPECT_EQ(Read(Cached(1, 11)), site.PageBytes(1, "2024-01-05", 11, "&mode=huge&size=1048000"));
  EXPECT_EQ(Fetch(2, 11, settings), 0u);
  EXPECT_FALSE(FileExists(Cached(2, 11)));
  EXPECT_TRUE(TempFolderEmpty());
}

// The site never ends either answer, and the network time-out is set far
// past the deadline: only the time limit can end the fetch before it.
TEST_F(DownloaderSiteTest, TheTimeLimitGivesUpASiteThatNeverAnswersOrTrickles) {
  DownloadSettings settings;
  settings.timeLimit = 1500ms;
  settings.networkTimeout = 600s;
  for (const char* mode : {"mode=hang", "mode=trickle&interval=0.1", "mode=slowheaders&interval=0.2"}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(site.Reset());
    ASSERT_TRUE(site.Control(mode));
    std::promise<std::uint64_t> fetched;
    std::future<std::uint64_t> size = fetched.get_future();
    std::thread fetch([&] { fetched.set_value(Fetch(1, 11, settings)); });
    if (size.wait_for(120s) != std::future_status::ready) {
      // The fetch would never return: end here rather than hang.
      std::fprintf(stderr, "%s: the fetch is still running after 120 s\n", mode);
      std::abort();
    }
    fetch.join();
    EXPECT_EQ(size.get(), 0u);
    EXPECT_FALSE(FileExists(Cached(1, 11)));
    EXPECT_TRUE(TempFolderEmpty());
  }
  // Each fetch here has a fetcher of its own: the reason once each.
  EXPECT_EQ(log.lines, std::vector<testing::LogLine>(
                           3, testing::LogLine{DownloadFailureText({DownloadFailureKind::kTimedOut}), true}));
}

// A failure at any step of the file service (the reserved file, the body's
// writes, the copy into the cache, the removal) leaves the old page or the
// whole new one, never a part of it. The clock moves only when the fetch
// waits, so the spacing and the settling cost no time.
TEST_F(DownloaderSiteTest, AFailureAtAnyFileStepLeavesTheOldPageOrTheWholeNewOne) {
  using namespace std::chrono;
  FixedClock clock{local_days{2024y / January / 5} + 10h};
  testing::SteppingSleeper sleeper{clock};
  const std::string page = site.PageBytes(2, "2024-01-05", 17);
  const std::unique_ptr<Downloader> downloader = MakeSystemDownloader({});
  int failures = 0;
  for (std::uint64_t nth = 1;; ++nth) {
    scratch.Write("Cache/BSD/" + CacheFileName(2, Date{2024y / January / 5}, 17), "old page");
    ChartPageFetcher fetcher({view, flags, log, clock, sleeper, *downloader, lastFetchTime, tempFolder});
    fault::FailAt(nth);
    const std::uint64_t size =
        fetcher.FetchPage(ChartPageAddress(site.Base(), 2, Date{2024y / January / 5}, 17), Cached(2, 17));
    const bool fired = fault::Fired();
    const std::string operation(fault::FiredOperation());
    fault::FailAt(0);
    const std::string cached = Read(Cached(2, 17));
    if (!fired) {
      EXPECT_EQ(size, page.size());
      EXPECT_EQ(cached, page);
      break;
    }
    ++failures;
    SCOPED_TRACE("call " + std::to_string(nth) + " (" + operation + ")");
    EXPECT_TRUE(cached == "old page" || cached == page) << cached.size() << " bytes";
    if (size != page.size()) {
      EXPECT_EQ(cached, "old page");
    }
    std::filesystem::remove_all(portable::PathOf(tempFolder));  // a failed removal leaves the file
    std::filesystem::create_directories(portable::PathOf(tempFolder));
  }
  EXPECT_GE(failures, 3);
}

}  // namespace
}  // namespace mimozabs
