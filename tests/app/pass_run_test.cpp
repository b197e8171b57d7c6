// Whole passes in a temporary host folder against the sample listings site,
// with the build's real downloader (libcurl on Linux, WinHTTP on Windows), a
// scripted view and a clock that moves only when the pass waits (so the
// fetch spacing costs no real time). The Windows build runs them under Wine
// with host folders given as Windows paths ("Z:\...", see
// scripts/test-windows.sh).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/pass.h"
#include "fetch/download_failure.h"
#include "fetch/page_end.h"
#include "platform/codec.h"
#include "platform/fault.h"
#include "platform/http_get.h"
#include "support/pass_host.h"
#include "support/scratch_folder.h"

namespace mimozabs {
namespace {

using namespace std::chrono;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

// The log's lines with every time of day written as hh:nn:ss, in UTF-8.
std::vector<std::string> MaskedLogLines(const std::string& sjis) {
  std::vector<std::string> lines;
  std::string text = SjisToUtf8(sjis);
  for (std::size_t i = 0; i + 8 <= text.size(); ++i) {
    auto digit = [&](std::size_t k) { return text[i + k] >= '0' && text[i + k] <= '9'; };
    if (digit(0) && digit(1) && text[i + 2] == ':' && digit(3) && digit(4) && text[i + 5] == ':' &&
        digit(6) && digit(7)) {
      text.replace(i, 8, "hh:nn:ss");
    }
  }
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back("UNTERMINATED " + text.substr(start));
  return lines;
}

int CountLines(const std::string& text, const std::string& needle) {
  int count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

class PassRunTest : public testing::PassHostTest {
 protected:
  void WriteSettings(const std::string& extra) {
    WriteFileBytes(host / "ytk.ini",
                   "[TSetup]\r\nNoDLLAfterDays_Text=1\r\nmimozabs_site_base=" + site.Base() +
                       "\r\n" + extra);
  }

  // Runs one pass as the window would: first activation, then closing; the
  // log's end line follows when the program ends. `script` may press buttons.
  PassState RunPass(const std::function<void(Pass&)>& script = nullptr,
                    DownloadSettings download = {}) {
    TLogFile log(clock, plugin, plugin + "/mimozabs");
    PassEnvironment environment = Environment();
    environment.download = std::move(download);
    Pass pass(view, log, environment);
    if (script) script(pass);
    pass.Controller().FormActivate();
    pass.Controller().FormClose();
    return pass.State();
  }

  int CachePages() {
    int pages = 0;
    const std::filesystem::path cache = portable::PathOf(host / "Cache/BSD");
    if (!std::filesystem::exists(cache)) return 0;
    for (const auto& entry : std::filesystem::directory_iterator(cache)) {
      (void)entry;
      ++pages;
    }
    return pages;
  }

  std::string LogText() { return ReadFileBytes(host / "ytk.log"); }

  PassEnvironment Environment() { return {plugin, clock, sleeper, {}}; }

  std::string Data(int n) { return ReadFileBytes(host / ("tvdata" + std::to_string(n) + ".csv")); }

  bool Exists(const std::string& path) { return std::filesystem::exists(portable::PathOf(path)); }
};

TEST_F(PassRunTest, APassFetchesADayAndAppendsItsProgrammesToEveryDataSetThatTakesBS) {
  WriteSettings(
      "[TSetup.DataList_Items]\r\nCount=3\r\n"
      "[DataSet 0]\r\nArea BSD=True\r\n"
      "[DataSet 1]\r\nArea BSD=true\r\n"
      "[DataSet 2]\r\nArea BSD=True\r\n");
  WriteFileBytes(host / "tvdata2.csv", "old line\r\n");
  RunPass();

  const std::string data0 = Data(0);
  ASSERT_FALSE(data0.empty());
  EXPECT_EQ(data0.rfind(Sj("\"開始時間\",\"チャンネル\""), 0), 0u) << "a new data file starts with the header";
  const int rows = CountLines(data0, "\r\n") - 1;
  EXPECT_GT(rows, 100);
  EXPECT_FALSE(Exists(host / "tvdata1.csv"));
  // An existing data file keeps its lines and gets the rows without a header.
  EXPECT_EQ(Data(2), "old line\r\n" + data0.substr(data0.find("\r\n") + 2));

  // Sixteen pages of the day reached the cache.
  EXPECT_EQ(CachePages(), 16);
  EXPECT_FALSE(Exists(temp + "/mimozabsd.dat"));
  EXPECT_EQ(CountLines(ReadFileBytes(host / "tvconvert.csv"), "\r\n"), 13);
  EXPECT_GT(CountLines(ReadFileBytes(host / "tvchdata.csv"), "\r\n"), 4);

  // The log, line for line (the test program carries no version block).
  EXPECT_EQ(MaskedLogLines(LogText()),
            (std::vector<std::string>{
                "--- START ---\t2026-12-22 hh:nn:ss",
                "Version ",
                "TVミモザ(BS)プラグイン",
                "2026-12-22 hh:nn:ss TVミモザ(BS) 12月22日(火)～12月22日(火)ダウンロード開始",
                "2026-12-22 hh:nn:ss TVミモザ(BS) 12月22日(火)～12月22日(火)ダウンロード終了",
                "--- END ---\t2026-12-22\thh:nn:ss",
            }));
  EXPECT_EQ(LogText().rfind("--- START ---\t2026-12-22 10:00:00\r\n", 0), 0u);

  // For the Windows test stage, which compares what the two builds' passes
  // left in the host's folder byte for byte: the host files and the log's
  // lines (times masked) into the folder MIMOZABS_PASS_COPY names, each
  // site's own address (its port) written as "SITE".
  if (const char* copy = std::getenv("MIMOZABS_PASS_COPY")) {
    for (const char* name : {"tvdata0.csv", "tvdata2.csv", "tvconvert.csv", "tvchdata.csv"}) {
      std::string bytes = ReadFileBytes(host / name);
      for (std::size_t at; (at = bytes.find(site.Base())) != std::string::npos;) {
        bytes.replace(at, site.Base().size(), "SITE");
      }
      WriteFileBytes(std::string(copy) + "/" + name, bytes);
    }
    std::string lines;
    for (const std::string& line : MaskedLogLines(LogText())) lines += line + "\n";
    WriteFileBytes(std::string(copy) + "/ytk.log.lines", lines);
  }
}

const char* kOneDataSet = "[TSetup.DataList_Items]\r\nCount=1\r\n[DataSet 0]\r\nArea BSD=True\r\n";

TEST_F(PassRunTest, StopDuringTheDownloadLeavesTheDataFilesAndDeletesTheFetchedPages) {
  WriteSettings(kOneDataSet);
  WriteFileBytes(host / "tvdata0.csv", "old line\r\n");
  const PassState state = RunPass([&](Pass& pass) {
    view.OnPhase(Sj("番組表をダウンロード中"), [&] {
      view.At(40, [&] { pass.Controller().ButtonStopClick(); });
    });
  });

  EXPECT_EQ(Data(0), "old line\r\n");
  EXPECT_FALSE(state.FetchedPages.empty());
  EXPECT_EQ(CachePages(), 0);
  EXPECT_EQ(CountLines(LogText(), Sj("停止ボタン押下\r\n")), 1);
  EXPECT_EQ(CountLines(LogText(), Sj("ダウンロード終了")), 0);
}

TEST_F(PassRunTest, SkipDuringTheDownloadParsesAndMergesThePagesFetchedSoFar) {
  WriteSettings(kOneDataSet);
  const PassState state = RunPass([&](Pass& pass) {
    view.OnPhase(Sj("番組表をダウンロード中"), [&] {
      view.At(60, [&] { pass.Controller().ButtonSkipClick(); });
    });
  });

  EXPECT_GT(state.FetchedPages.size(), 0u);
  EXPECT_LT(state.FetchedPages.size(), 16u);
  EXPECT_EQ(CachePages(), static_cast<int>(state.FetchedPages.size()));
  EXPECT_GT(CountLines(Data(0), "\r\n"), 10);
  EXPECT_EQ(CountLines(LogText(), Sj("スキップボタン押下\r\n")), 1);
  EXPECT_EQ(CountLines(LogText(), Sj("ダウンロード終了\r\n")), 1);
}

TEST_F(PassRunTest, StopDuringTheMergeKeepsTheOldLinesAndWholeRows) {
  WriteSettings(kOneDataSet);
  WriteFileBytes(host / "tvdata0.csv", "old line\r\n");
  RunPass([&](Pass& pass) {
    view.OnPhase(Sj("番組表を作成中"), [&] {
      view.At(5, [&] { pass.Controller().ButtonStopClick(); });
    });
  });

  const std::string data = Data(0);
  ASSERT_EQ(data.rfind("old line\r\n", 0), 0u);
  EXPECT_GT(CountLines(data, "\r\n"), 1);
  EXPECT_LT(CountLines(data, "\r\n"), 100);
  EXPECT_EQ(data.substr(data.size() - 4), ",,\r\n") << "the last row is whole";
  EXPECT_FALSE(Exists(temp + "/mimozabsd.dat"));
  EXPECT_EQ(CachePages(), 0) << "a stopped pass deletes the pages it fetched";
}

// The window closed while the programme table is written, read back and
// sorted on its helper thread: the close is held back until that step is
// done (the thread sanitizer run sees a close under the step), the pass
// stops before the merge, and the intermediate file is whole.
TEST_F(PassRunTest, ClosingTheWindowDuringTheTableStepWaitsForTheStep) {
  WriteFileBytes(host / "ytk.ini",
                 "[TSetup]\r\nNoDLLAfterDays_Text=3\r\nmimozabs_site_base=" + site.Base() + "\r\n" + kOneDataSet);
  WriteFileBytes(host / "tvdata0.csv", "old line\r\n");
  int closesWhileBusy = 0;
  // Each page's read is a busy stretch of its own; the one after the last
  // page is the table step.
  std::size_t stretches = 0;
  bool wasBusy = false;
  RunPass([&](Pass& pass) {
    view.onPump = [&, &pass = pass] {
      const bool busy = pass.Phases().TablesBusy();
      if (busy && !wasBusy) ++stretches;
      wasBusy = busy;
      if (closesWhileBusy > 0 || !busy || stretches != pass.State().FetchedPages.size() + 1) return;
      ++closesWhileBusy;
      pass.Controller().FormClose();
    };
  });

  ASSERT_EQ(closesWhileBusy, 1) << "no pump ran during the table step";
  EXPECT_EQ(Data(0), "old line\r\n");
  const std::string intermediate = ReadFileBytes(temp + "/mimozabsd.dat");
  EXPECT_GT(CountLines(intermediate, "\r\n"), 1000);
  EXPECT_EQ(intermediate.substr(intermediate.size() - 4), ",,\r\n") << "the last row is whole";
}

// The window closed half-way through the read of a page over 1 MiB with more
// than 1024 rows, whose rows a helper thread adds to the programme table in
// batches: the close waits until the read has drained (the thread sanitizer
// run sees a close under the read), the pass winds down without an error,
// and the intermediate file holds the rows read, whole.
TEST_F(PassRunTest, ClosingTheWindowDuringALargePagesReadWaitsForTheRead) {
  WriteSettings(std::string("mimozabs_fast_mode=False\r\n") + kOneDataSet);
  WriteFileBytes(host / "tvdata0.csv", "old line\r\n");
  ASSERT_TRUE(site.Control("mode=crowded&panel=1&hour=5&size=1500000"));
  int closes = 0;
  int pageNodes = 0;
  RunPass([&](Pass& pass) {
    // Without fast mode the range is the page's node count: the crowded
    // page, the first one read, has far more nodes than any other.
    view.onPump = [&, &pass = pass] {
      if (closes > 0 || view.rangeMax < 20000 || view.position < view.rangeMax / 2) return;
      ++closes;
      pageNodes = view.rangeMax;
      pass.Controller().FormClose();
    };
  });

  ASSERT_EQ(closes, 1) << "the large page was not read";
  EXPECT_GT(pageNodes, 20000);
  EXPECT_EQ(CountLines(LogText(), "(C.ERROR)"), 0) << SjisToUtf8(LogText());
  EXPECT_EQ(CountLines(LogText(), Sj("ダウンロード終了")), 1);
  EXPECT_EQ(Data(0), "old line\r\n");
  const std::string intermediate = ReadFileBytes(temp + "/mimozabsd.dat");
  EXPECT_GT(CountLines(intermediate, "\r\n"), 1024);
  EXPECT_EQ(intermediate.substr(intermediate.size() - 4), ",,\r\n") << "the last row is whole";
}

// A page that an earlier pass stored cut (or that any transport cut) is never
// re-used: the pass with re-use on fetches it again. The site cuts it once
// more (its Content-Length, the connection closed after 60 %): nothing is
// stored, the old page stays as it was, and the log has the page's day line
// and one reason line. The next pass fetches it again and gets it whole;
// the cache then holds only whole pages.
TEST_F(PassRunTest, ACutPageInTheCacheIsFetchedAgainAndOnlyWholePagesAreKept) {
  WriteFileBytes(host / "ytk.ini",
                 "[TSetup]\r\nNoDLLAfterDays_Text=5\r\nNotExistsDLL_Checked=True\r\n"
                 "mimozabs_site_base=" + site.Base() + "\r\n" + kOneDataSet);
  const std::string cache = host / "Cache/BSD";
  std::filesystem::create_directories(portable::PathOf(cache));
  ASSERT_EQ(site.WriteCache(cache, "2026-12-24", 3), 48);
  const std::string page = "mimozabs2122411.html";
  const std::string whole = ReadFileBytes(cache + "/" + page);
  const std::string cut = whole.substr(0, whole.size() * 6 / 10);
  WriteFileBytes(cache + "/" + page, cut);
  const std::string target = "/chart/bs2.action?head=202612241100&amp;span=12\n";
  ASSERT_TRUE(site.Control("mode=cutlength&panel=2&day=20261224&hour=11&times=1"));

  RunPass();
  EXPECT_NE(site.RequestLog().find(target), std::string::npos) << "the cut page was re-used";
  EXPECT_EQ(ReadFileBytes(cache + "/" + page), cut) << "a failed fetch leaves the old page as it was";
  const std::string log = LogText();
  EXPECT_EQ(CountLines(log, Sj("ytk.log: 12月24日(木)ダウンロード失敗(") + page + ") (C.ERROR)\r\n"), 1)
      << SjisToUtf8(log);
  EXPECT_EQ(CountLines(log, Sj("ytk.log: ダウンロード失敗の理由: ")), 1);
  EXPECT_EQ(CountLines(log, "(C.ERROR)"), 2);
#ifndef _WIN32
  // libcurl's partial body (WinHTTP's reasons are the Windows client's own).
  EXPECT_EQ(CountLines(log, "ytk.log: " + DownloadFailureText({DownloadFailureKind::kIncomplete}) + " (C.ERROR)\r\n"), 1);
#endif

  ASSERT_TRUE(site.Reset());
  RunPass();
  // Of the re-use days (24th to 26th), only the cut page is fetched again.
  const std::string requests = site.RequestLog();
  EXPECT_EQ(CountLines(requests, "head=20261224") + CountLines(requests, "head=20261225") +
                CountLines(requests, "head=20261226"),
            1);
  EXPECT_NE(requests.find(target), std::string::npos);
  EXPECT_EQ(ReadFileBytes(cache + "/" + page), whole);
  for (const auto& entry : std::filesystem::directory_iterator(portable::PathOf(cache))) {
    EXPECT_TRUE(PageDocumentIsWhole(ReadFileBytes(portable::Utf8Of(entry.path())))) << entry.path();
  }
}

TEST_F(PassRunTest, ReuseKeepsCachedPagesOfTheSecondToFourthDayAndDoesNotParseThemAgain) {
  WriteFileBytes(host / "ytk.ini",
                 "[TSetup]\r\nNoDLLAfterDays_Text=5\r\nNotExistsDLL_Checked=True\r\n"
                 "mimozabs_site_base=" + site.Base() + "\r\n" + kOneDataSet);
  std::filesystem::create_directories(portable::PathOf(host / "Cache/BSD"));
  ASSERT_EQ(site.WriteCache(host / "Cache/BSD", "2026-12-24", 3), 48);
  ASSERT_EQ(CachePages(), 48);

  const PassState state = RunPass();

  // Days 1 and 2 are fetched; days 3 to 5 are there and re-used.
  EXPECT_EQ(state.FetchedPages.size(), 32u);
  EXPECT_EQ(CountLines(site.RequestLog(), "\n"), 32);
  EXPECT_EQ(CachePages(), 48 + 32);
  const std::string data = Data(0);
  EXPECT_EQ(CountLines(data, "\"24/12/2026 12:"), 0) << "re-used pages are not parsed";
  EXPECT_GT(CountLines(data, "\"22/12/2026 12:"), 0);
}

TEST_F(PassRunTest, WithNothingAnsweringEveryPageFailsAndThePassEndsNormally) {
  WriteFileBytes(host / "ytk.ini", std::string("[TSetup]\r\nNoDLLAfterDays_Text=1\r\nmimozabs_site_base=") +
                                       "http://127.0.0.1:9\r\n" + kOneDataSet);
  RunPass();

  EXPECT_EQ(CountLines(LogText(), Sj("ダウンロード失敗(")), 16);
  EXPECT_EQ(CountLines(LogText(), Sj("ダウンロード終了\r\n")), 1);
  EXPECT_EQ(CachePages(), 0);
  // The intermediate file held its header only: a new data file gets it alone.
  EXPECT_EQ(CountLines(Data(0), "\r\n"), 1);
}

// A hand-edited site address that the rule refuses: one error line naming
// the setting, nothing fetched (the site sees no request), the data file and
// the cache as they were.
TEST_F(PassRunTest, ARefusedSiteAddressIsOneErrorLineAndNothingIsFetched) {
  const std::string port = site.Base().substr(site.Base().rfind(':') + 1);
  const std::string refused[] = {"ftp://127.0.0.1:" + port, "http://user:pw@127.0.0.1:" + port,
                                 "http://127.0.0.1:" + port + "/x?", "http://127.0.0.1:" + port + "#top"};
  for (const std::string& address : refused) {
    SCOPED_TRACE(address);
    WriteFileBytes(host / "ytk.ini", "[TSetup]\r\nNoDLLAfterDays_Text=1\r\nmimozabs_site_base=" + address +
                                         "\r\n[TSetup.DataList_Items]\r\nCount=1\r\n[DataSet 0]\r\nArea BSD=True\r\n");
    WriteFileBytes(host / "tvdata0.csv", "old line\r\n");
    WriteFileBytes(host / "ytk.log", "");
    const std::string requests = site.RequestLog();
    const PassState state = RunPass();
    EXPECT_TRUE(state.FetchedPages.empty());
    EXPECT_EQ(site.RequestLog(), requests) << "the site was asked";
    EXPECT_EQ(Data(0), "old line\r\n");
    EXPECT_EQ(CachePages(), 0);
    const std::string log = SjisToUtf8(LogText());
    EXPECT_EQ(CountLines(log, "(C.ERROR)"), 1) << log;
    EXPECT_NE(log.find("ytk.log: mimozabs_site_base=" + address + ": "), std::string::npos) << log;
    EXPECT_EQ(log.find("ダウンロード終了"), std::string::npos) << log;
  }
}

TEST_F(PassRunTest, FailedPagesOfTodayAreLoggedAsErrorsAndThePassGoesOn) {
  WriteSettings(kOneDataSet);
  ASSERT_TRUE(site.Control("mode=404&panel=2&hour=11"));
  ASSERT_TRUE(site.Control("mode=short&panel=3&hour=17"));
  ASSERT_TRUE(site.Control("mode=empty&panel=4&hour=5"));
  RunPass();

  for (const char* page : {"mimozabs2122211.html", "mimozabs3122217.html", "mimozabs4122205.html"}) {
    EXPECT_EQ(CountLines(LogText(), Sj("ytk.log: 12月22日(火)ダウンロード失敗(") + page +
                                        ") (C.ERROR)\r\n"),
              1)
        << page;
  }
  EXPECT_EQ(CountLines(LogText(), Sj("ダウンロード失敗(")), 3);
  EXPECT_GT(CountLines(Data(0), "\r\n"), 100);
  // The short page gave too few programmes and was deleted; the others never came.
  EXPECT_EQ(CachePages(), 13);
}

// The day the site changes its layout: whole pages that give too few
// programmes leave one error line with their days and their number, before
// the closing line; the pass still ends as before. Short pages are failed
// downloads, told as such, and are not counted.
TEST_F(PassRunTest, PagesOfAnotherLayoutAreToldInOneErrorLine) {
  struct Case {
    const char* what;
    int days;
    std::vector<std::string> rules;
    std::string line;
    std::string closing;
  };
  const std::string tail = "ページから番組を読み取れません(サイトの形式が変わった可能性があります) (C.ERROR)";
  const Case cases[] = {
      {"every page of the second day, each landmark in turn",
       2,
       {"mode=layout&layout=cells&day=20261223", "mode=layout&layout=chart&day=20261223&panel=2",
        "mode=layout&layout=links&day=20261223&panel=3"},
       "ytk.log: 12月23日(水): 16" + tail,
       "12月22日(火)～12月23日(水)"},
      {"some pages of two days apart, and a short page",
       3,
       {"mode=layout&layout=links&day=20261222&panel=4", "mode=layout&layout=titles&day=20261224&hour=23",
        "mode=short&day=20261223&panel=1&hour=5"},
       "ytk.log: 12月22日(火)、12月24日(木): 8" + tail,
       "12月22日(火)～12月24日(木)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(portable::PathOf(host / "Cache"));
    std::filesystem::remove(portable::PathOf(host / "ytk.log"));
    ASSERT_TRUE(site.Reset());
    for (const std::string& rule : c.rules) ASSERT_TRUE(site.Control(rule)) << rule;
    WriteFileBytes(host / "ytk.ini", "[TSetup]\r\nNoDLLAfterDays_Text=" + std::to_string(c.days) +
                                         "\r\nmimozabs_site_base=" + site.Base() + "\r\n" + kOneDataSet);
    RunPass();

    const std::vector<std::string> lines = MaskedLogLines(LogText());
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("読み取れません") != std::string::npos; }),
              1);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], c.line);
    EXPECT_EQ(lines[lines.size() - 2], "2026-12-22 hh:nn:ss TVミモザ(BS) " + c.closing + "ダウンロード終了");
  }
  EXPECT_EQ(CountLines(LogText(), Sj("ダウンロード失敗(mimozabs1122305.html)")), 1);
}

// A stop or skip while every page is of another layout: the page whose
// reading it cut short is not told; with a skip the pages read before it are.
TEST_F(PassRunTest, APageCutShortByAStopOrSkipIsNotToldAsAnotherLayout) {
  struct Case {
    bool stop;
    int cutPage;  // the page being read when the button is pressed
    std::string line;
  };
  const Case cases[] = {
      {true, 1, ""},
      {false, 3, "ytk.log: 12月22日(火): 2ページから番組を読み取れません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.stop ? "stop" : "skip") << " in page " << c.cutPage);
    std::filesystem::remove_all(portable::PathOf(host / "Cache"));
    std::filesystem::remove(portable::PathOf(host / "ytk.log"));
    ASSERT_TRUE(site.Reset());
    ASSERT_TRUE(site.Control("mode=layout&layout=titles"));
    WriteSettings(kOneDataSet);
    int pumps = 0;
    view.details.clear();
    RunPass([&](Pass& pass) {
      view.onPump = [&] {
        const auto parsing = std::count_if(view.details.begin(), view.details.end(), [](const std::string& d) {
          return d.find(Sj("を解析中")) != std::string::npos;
        });
        if (parsing == c.cutPage && ++pumps == 30) {
          c.stop ? pass.Controller().ButtonStopClick() : pass.Controller().ButtonSkipClick();
        }
      };
    });
    view.onPump = nullptr;
    ASSERT_GE(pumps, 30) << "the page was not cut short";
    const std::string text = LogText();
    EXPECT_EQ(CountLines(text, Sj(c.stop ? "停止ボタン押下\r\n" : "スキップボタン押下\r\n")), 1);
    EXPECT_EQ(CountLines(text, Sj("読み取れません")), c.line.empty() ? 0 : 1);
    if (!c.line.empty()) {
      EXPECT_EQ(CountLines(text, Sj(c.line)), 1);
    }
  }
}

// The station conversion table writes its file when the window closes; a
// write that fails there is an error line that names the file, and the log
// goes on to its end line.
TEST(PassCloseTest, ATableThatCannotWriteItsFileAsTheWindowClosesIsAnErrorLine) {
  testing::TestFolder host;
  const std::string plugin = portable::NativeSeparators(host / "plugin");
  std::filesystem::create_directories(portable::PathOf(plugin));
  FixedClock clock{local_days{2026y / December / 22} + 10h};
  testing::SteppingSleeper sleeper{clock};
  testing::FakeView view;
  {
    TLogFile log(clock, plugin, plugin + "/mimozabs");
    Pass pass(view, log, PassEnvironment{plugin, clock, sleeper, {}});
    log.SetLogFileName(host / "ytk.log");
    log.SetActive(true);
    // As the parse phase leaves it: open until the window closes.
    pass.Phases().EnsureDefaultConversions();
    ASSERT_TRUE(pass.Phases().TableTV().Open().ok());
    fault::FailAt(1);  // the table's first file call as it closes
    pass.Controller().FormClose();
    fault::FailAt(0);
  }
  const std::vector<std::string> lines = MaskedLogLines(ReadFileBytes(host / "ytk.log"));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2].rfind("ytk.log: ", 0), 0u) << lines[2];
  EXPECT_NE(lines[2].find("tvconvert."), std::string::npos) << lines[2];
  EXPECT_EQ(lines[2].substr(lines[2].size() - 10), " (C.ERROR)") << lines[2];
  EXPECT_EQ(lines[3].rfind("--- END ---", 0), 0u);
}

}  // namespace
}  // namespace mimozabs
