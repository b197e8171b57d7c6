// Whole passes in a temporary host folder against the sample listings site,
// with the real wget, a scripted view and a clock that moves only when the
// pass waits (so the fetch spacing costs no real time).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "app/pass.h"
#include "platform/codec.h"
#include "support/fake_time.h"
#include "support/fake_view.h"
#include "support/sample_site.h"
#include "support/scratch_folder.h"

namespace mimozabs {
namespace {

using namespace std::chrono;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

int CountLines(const std::string& text, const std::string& needle) {
  int count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

class PassRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!site.Available()) GTEST_SKIP() << "the sample site did not start";
    std::filesystem::create_directories(plugin);
    std::filesystem::create_directories(temp);
    setenv("temp", temp.c_str(), 1);
  }
  void TearDown() override { unsetenv("temp"); }

  void WriteSettings(const std::string& extra) {
    WriteFileBytes(host / "ytk.ini",
                   "[TSetup]\r\nNoDLLAfterDays_Text=1\r\nmimozabs_site_base=" + site.Base() +
                       "\r\n" + extra);
  }

  // Runs one pass as the window would: first activation, then closing.
  void RunPass() {
    TLogFile log(clock, plugin, plugin + "/mimozabs");
    Pass pass(view, log, Environment());
    pass.Controller().FormActivate();
    pass.Controller().FormClose();
  }

  PassEnvironment Environment() { return {plugin, clock, sleeper, {}}; }

  std::string Data(int n) { return ReadFileBytes(host / ("tvdata" + std::to_string(n) + ".csv")); }

  testing::SampleSite site;
  testing::TestFolder host;
  std::string plugin = host / "plugin";
  std::string temp = host / "temp";
  // Tuesday 22 December 2026, 10:00.
  FixedClock clock{local_days{2026y / December / 22} + 10h};
  testing::SteppingSleeper sleeper{clock};
  testing::FakeView view;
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
  EXPECT_FALSE(std::filesystem::exists(host / "tvdata1.csv"));
  // An existing data file keeps its lines and gets the rows without a header.
  EXPECT_EQ(Data(2), "old line\r\n" + data0.substr(data0.find("\r\n") + 2));

  // Sixteen pages of the day reached the cache.
  int pages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(host / "Cache/BSD")) {
    (void)entry;
    ++pages;
  }
  EXPECT_EQ(pages, 16);
  EXPECT_FALSE(std::filesystem::exists(temp + "/mimozabsd.dat"));
  EXPECT_EQ(CountLines(ReadFileBytes(host / "tvconvert.csv"), "\r\n"), 13);
  EXPECT_GT(CountLines(ReadFileBytes(host / "tvchdata.csv"), "\r\n"), 4);

  const std::string log = ReadFileBytes(host / "ytk.log");
  EXPECT_EQ(CountLines(log, "--- START ---\t2026-12-22 10:00:00\r\n"), 1) << SjisToUtf8(log);
  EXPECT_EQ(CountLines(log, Sj("TVミモザ(BS)プラグイン\r\n")), 1);
  EXPECT_EQ(CountLines(log, Sj(" TVミモザ(BS) 12月22日(火)～12月22日(火)ダウンロード開始\r\n")), 1);
  EXPECT_EQ(CountLines(log, Sj(" TVミモザ(BS) 12月22日(火)～12月22日(火)ダウンロード終了\r\n")), 1);
  EXPECT_EQ(CountLines(log, "(C.ERROR)"), 0) << SjisToUtf8(log);
  EXPECT_EQ(CountLines(log, "--- END ---\t2026-12-22\t"), 1);
}

TEST_F(PassRunTest, StopDuringTheDownloadLeavesTheDataFilesAndDeletesTheFetchedPages) {
  WriteSettings("[TSetup.DataList_Items]\r\nCount=1\r\n[DataSet 0]\r\nArea BSD=True\r\n");
  WriteFileBytes(host / "tvdata0.csv", "old line\r\n");
  TLogFile log(clock, plugin, plugin + "/mimozabs");
  Pass pass(view, log, Environment());
  view.OnPhase(Sj("番組表をダウンロード中"), [&] {
    view.At(40, [&] { pass.Controller().ButtonStopClick(); });
  });
  pass.Controller().FormActivate();
  pass.Controller().FormClose();
  log.SetActive(false);

  EXPECT_EQ(Data(0), "old line\r\n");
  EXPECT_FALSE(pass.State().FetchedPages.empty());
  for (const auto& page : pass.State().FetchedPages) EXPECT_FALSE(std::filesystem::exists(page));
  const std::string logText = ReadFileBytes(host / "ytk.log");
  EXPECT_EQ(CountLines(logText, Sj("停止ボタン押下\r\n")), 1);
  EXPECT_EQ(CountLines(logText, Sj("ダウンロード終了")), 0);
}

TEST_F(PassRunTest, FailedPagesOfTodayAreLoggedAsErrorsAndThePassGoesOn) {
  WriteSettings("[TSetup.DataList_Items]\r\nCount=1\r\n[DataSet 0]\r\nArea BSD=True\r\n");
  ASSERT_TRUE(site.Control("mode=404&panel=2&hour=11"));
  ASSERT_TRUE(site.Control("mode=short&panel=3&hour=17"));
  RunPass();

  const std::string log = ReadFileBytes(host / "ytk.log");
  EXPECT_EQ(CountLines(log, Sj("ytk.log: 12月22日(火)ダウンロード失敗(mimozabs2122211.html) (C.ERROR)\r\n")), 1)
      << SjisToUtf8(log);
  EXPECT_EQ(CountLines(log, Sj("ytk.log: 12月22日(火)ダウンロード失敗(mimozabs3122217.html) (C.ERROR)\r\n")), 1);
  EXPECT_GT(CountLines(Data(0), "\r\n"), 100);
}

}  // namespace
}  // namespace mimozabs
