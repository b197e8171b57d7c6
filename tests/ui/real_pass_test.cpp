// Whole passes in the progress window against the sample listings site, with
// the real downloader, pressed through the window's own buttons: pause holds the
// pass and resume lets it go on, skip, stop, and closing the window.
#include <stdlib.h>

#include <QTimer>
#include <filesystem>
#include <vector>

#include "app/pass.h"
#include "platform/codec.h"
#include "support/fake_time.h"
#include "support/sample_site.h"
#include "support/scratch_folder.h"
#include "ui/qt/form_dll.h"
#include "ui_test_support.h"

namespace mimozabs {
namespace {

using namespace std::chrono;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

int Count(const std::string& text, const std::string& needle) {
  int count = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

// One host folder, the site, and the window running a real pass.
struct RealPass {
  testing::SampleSite site;
  testing::TestFolder host;
  std::string plugin = host / "plugin";
  FixedClock clock{local_days{2026y / December / 22} + 10h};
  testing::SteppingSleeper sleeper{clock};

  explicit RealPass(const std::string& fastMode = "True") {
    std::filesystem::create_directories(plugin);
    std::filesystem::create_directories(host / "temp");
    setenv("temp", (host / "temp").c_str(), 1);
    WriteFileBytes(host / "ytk.ini",
                   "[TSetup]\r\nNoDLLAfterDays_Text=1\r\nmimozabs_site_base=" + site.Base() +
                       "\r\nmimozabs_fast_mode=" + fastMode +
                       "\r\n[TSetup.DataList_Items]\r\nCount=1\r\n[DataSet 0]\r\nArea BSD=True\r\n");
  }
  ~RealPass() { unsetenv("temp"); }

  // Runs the pass in the window; `during` runs once, inside a pump, as soon
  // as `when` holds.
  void Run(const std::function<bool(TFormDLL&)>& when, const std::function<void(TFormDLL&)>& during) {
    TLogFile log(clock, plugin, plugin + "/mimozabs");
    TFormDLL window(log, TVersion{});
    Pass pass(window, log, PassEnvironment{plugin, clock, sleeper, {}});
    PassControllerDriver driver(pass.Controller());
    window.SetDriver(&driver);
    bool done = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, &window, [&] {
      if (done || !when(window)) return;
      done = true;
      during(window);
    });
    watch.start();
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(window.Activated() && !window.isVisible(), 120000);
    acted = done;
  }

  int Requests() { return Count(site.RequestLog(), "\n"); }
  std::string Data() const { return ReadFileBytes(host / "tvdata0.csv"); }
  std::string Log() const { return ReadFileBytes(host / "ytk.log"); }
  int CachedPages() const {
    int pages = 0;
    std::error_code ignored;
    if (!std::filesystem::exists(host / "Cache")) return 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(host / "Cache", ignored)) {
      if (entry.path().extension() == ".html") ++pages;
    }
    return pages;
  }
  bool acted = false;
};

bool Downloading(TFormDLL& window, RealPass& pass, int requests) {
  return window.Label1->text() == QStringLiteral("番組表をダウンロード中") && pass.Requests() >= requests;
}

}  // namespace

class RealPassTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    testing::SampleSite probe;
    if (!probe.Available()) QSKIP("the sample site did not start");
  }

  void PauseHoldsThePassAndResumeLetsItGoOn() {
    RealPass pass;
    int heldFrom = -1;
    int heldTo = -1;
    bool resumeEnabled = false;
    pass.Run([&](TFormDLL& w) { return Downloading(w, pass, 2); },
             [&](TFormDLL& w) {
               QTimer::singleShot(500, &w, [&] { heldFrom = pass.Requests(); });
               QTimer::singleShot(1100, &w, [&, window = &w] {
                 heldTo = pass.Requests();
                 resumeEnabled = window->ButtonPlay->isEnabled() && !window->ButtonPause->isEnabled();
                 QTest::mouseClick(window->ButtonPlay, Qt::LeftButton);
               });
               QTest::mouseClick(w.ButtonPause, Qt::LeftButton);  // returns on resume
             });
    QVERIFY(pass.acted);
    QVERIFY(resumeEnabled);
    QCOMPARE(heldTo, heldFrom);  // nothing fetched while paused
    QCOMPARE(pass.Requests(), 16);  // one day: four panels, four start hours
    QVERIFY(Count(pass.Data(), "\r\n") > 1);
    QCOMPARE(Count(pass.Log(), Sj("停止ボタン押下")), 0);
  }

  // With fast mode off every page's range is its node count, thousands of
  // nodes each set in turn: the bar hears of no more positions a page than
  // it has pixels, and of the page's end.
  void WithFastModeOffTheBarHearsOfNoMorePositionsThanItHasPixels() {
    RealPass pass("False");
    struct Range {
      int maximum;
      int values = 0;
      int last = -1;
    };
    std::vector<Range> ranges;
    pass.Run([](TFormDLL&) { return true; },
             [&](TFormDLL& w) {
               QObject::connect(w.ProgressBar1, &QProgressBar::valueChanged, &w, [&, bar = w.ProgressBar1](int value) {
                 if (ranges.empty() || ranges.back().maximum != bar->maximum()) ranges.push_back({bar->maximum()});
                 ++ranges.back().values;
                 ranges.back().last = value;
               });
             });
    QVERIFY(pass.acted);
    int pages = 0;
    for (const Range& range : ranges) {
      if (range.maximum <= 100) continue;  // the phases, days and pages
      ++pages;
      QVERIFY2(range.values <= 425 + 2, qPrintable(QString::number(range.values) + " positions for " +
                                                   QString::number(range.maximum) + " nodes"));
      QCOMPARE(range.last, range.maximum);
    }
    QCOMPARE(pages, 16);
    QVERIFY(Count(pass.Data(), "\r\n") > 1);
  }

  void SkipEndsTheDownloadAndThePagesSoFarAreMerged() {
    RealPass pass;
    int requestsAtSkip = 0;
    pass.Run([&](TFormDLL& w) { return Downloading(w, pass, 3); },
             [&](TFormDLL& w) {
               requestsAtSkip = pass.Requests();
               QTest::mouseClick(w.ButtonSkip, Qt::LeftButton);
             });
    QVERIFY(pass.acted);
    QVERIFY(pass.Requests() < 16);
    QVERIFY(pass.Requests() <= requestsAtSkip + 1);
    QVERIFY(Count(pass.Data(), "\r\n") > 1);
    QCOMPARE(Count(pass.Log(), Sj("スキップボタン押下")), 1);
  }

  void StopEndsThePassAndDeletesTheFetchedPages() {
    RealPass pass;
    pass.Run([&](TFormDLL& w) { return Downloading(w, pass, 3); },
             [&](TFormDLL& w) { QTest::keyClick(&w, Qt::Key_Escape); });
    QVERIFY(pass.acted);
    QVERIFY(pass.Requests() < 16);
    QVERIFY(!std::filesystem::exists(pass.host / "tvdata0.csv"));
    QCOMPARE(pass.CachedPages(), 0);
    QCOMPARE(Count(pass.Log(), Sj("停止ボタン押下")), 1);
  }

  void ClosingTheWindowStopsThePassWithoutTheStopLine() {
    RealPass pass;
    pass.Run([&](TFormDLL& w) { return Downloading(w, pass, 3); }, [&](TFormDLL& w) { w.close(); });
    QVERIFY(pass.acted);
    QVERIFY(pass.Requests() < 16);
    QVERIFY(!std::filesystem::exists(pass.host / "tvdata0.csv"));
    QCOMPARE(pass.CachedPages(), 0);
    QCOMPARE(Count(pass.Log(), Sj("停止ボタン押下")), 0);
  }
};

}  // namespace mimozabs

int main(int argc, char** argv) { return mimozabs::uitest::RunTests<mimozabs::RealPassTest>(argc, argv); }

#include "real_pass_test.moc"
