// The real shaped window on an X screen (run under xvfb-run): a screenshot
// shows the desktop outside the folder's outline and the picture inside it.
// The screenshots stay in the build folder as PNG files.
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <stdlib.h>
#include <chrono>

#include "app/pass.h"
#include "platform/codec.h"
#include "store/station_tables.h"
#include "support/fake_time.h"
#include "support/sample_site.h"
#include "support/scratch_folder.h"
#include "ui/qt/about_form.h"
#include "ui/qt/form_dll.h"
#include "ui/qt/setup_form.h"
#include "ui_test_support.h"
#include "x_server.h"
#ifdef MIMOZABS_PROGRAM
#include "program_host.h"
#endif

namespace mimozabs {
namespace {

// A plain desktop behind the windows, in a colour the picture does not use.
const QColor kDesktop(0, 200, 0);

// A frameless window over the whole primary screen. It is shown before the window under test, so a
// pixel that window leaves out shows kDesktop in a screenshot.
class Desktop : public QWidget {
 public:
  Desktop() {
    setWindowFlag(Qt::FramelessWindowHint);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kDesktop);
    setPalette(colours);
    setAutoFillBackground(true);
    setGeometry(QGuiApplication::primaryScreen()->geometry());
  }
};

// Stands in for a pass: it fills the window with fixed texts and a bar at 40 of 100, then calls
// whileRunning. The window hides once the run is over, so whatever needs it on the screen has to
// happen inside that callback.
class ShowingDriver : public PassDriver {
 public:
  explicit ShowingDriver(TFormDLL& window) : window_(window) {}
  std::function<void()> whileRunning;
  void FormActivate() override {
    window_.SetPhaseText(Sj("番組表をダウンロード中"));
    window_.SetDetailText(Sj("BS朝日 12/22 05時"));
    window_.SetProgressRange(0, 100);
    window_.SetProgressPosition(40);
    // The texts and the bar are painted before the callback, which may take a screenshot.
    window_.Repaint();
    if (whileRunning) whileRunning();
  }
  void FormClose() override {}
  void ButtonPauseClick() override {}
  void ButtonPlayClick() override {}
  void ButtonSkipClick() override {}
  void ButtonStopClick() override {}

 private:
  TFormDLL& window_;
};

// Lets the X server map and paint for a while.
void Settle(int milliseconds) {
  // The steady clock keeps the wait unaffected by changes to the system time. The full time is
  // always spent, even when no events are left.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < until) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Without a wait flag processEvents returns once the queue is empty, so this pause keeps the
    // loop from spinning and gives the X server time to work.
    QThread::msleep(5);
  }
}

// The default station pairs in the host folder's conversion file.
void WriteDefaultConversions(const std::string& host) {
  // The pairs go in through the table class itself, one posted record for each pair, so the file
  // gets the format that the dialog reads.
  TMemTable table = MakeTableTV();
  table.SetFileName(host + "/" + kStationConversionFileName);
  (void)table.Open();  // a fixture in a fresh folder
  for (const auto& [from, to] : DefaultConversions()) {
    table.Append();
    table.SetText("OldChannel", from);
    table.SetText("NewChannel", to);
    table.Post();
  }
  (void)table.Close();  // a fixture in a fresh folder
}

QImage Screenshot(const QString& name) {
  // Window 0 stands for the whole screen, so the image also holds what lies behind a shaped
  // window, and the tests can look up pixels by global position. The fixed format makes the
  // colours comparable.
  const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
  QDir().mkpath(QStringLiteral(MIMOZABS_SCREENSHOT_DIR));
  shot.save(QStringLiteral(MIMOZABS_SCREENSHOT_DIR "/") + name, "PNG");
  return shot;
}

}  // namespace

class ScreenTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this before the tests, and a skip here skips them all. On another platform
  // plugin there is no X screen to photograph.
  void initTestCase() {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
      QSKIP("needs an X screen (run under xvfb-run)");
    }
  }

  void ShapedWindowShowsTheDesktopOutsideItsOutline() {
    Desktop desktop;
    desktop.show();
    // The desktop has to be on the screen before the progress window, so that it lies beneath it.
    Settle(200);
    uitest::RecordingLog log;
    TFormDLL window(log, TVersion{});
    ShowingDriver driver(window);
    window.SetDriver(&driver);
    const QPoint at(100, 120);
    window.move(at);
    QImage shot;
    QPoint origin;
    driver.whileRunning = [&] {
      Settle(700);
      // The position is read after the wait, when the window has reached its final place, and just
      // before the shot that it is used with.
      origin = window.mapToGlobal(QPoint(0, 0));
      shot = Screenshot(QStringLiteral("progress_window.png"));
    };
    window.show();
    // The window runs its driver and hides by itself, so being activated and hidden again marks
    // the end of the run.
    QTRY_VERIFY_WITH_TIMEOUT(window.Activated() && !window.isVisible(), 10000);
    // A null shot here means that whileRunning was never called.
    QVERIFY(!shot.isNull());
    const QImage picture(QStringLiteral(":/mimozabs/progress_folder.bmp"));

    // Outside the outline but inside the window's rectangle: the desktop.
    const QPoint outside[] = {{0, 0}, {444, 0}, {0, 182}, {444, 182}, {300, 10}, {200, 31}, {0, 100},
                              {444, 100}, {437, 34}, {8, 2}, {7, 181}, {436, 181}, {220, 1}};
    // Several points lie one pixel beyond an edge. Row 34 covers x 1 up to but not including 437,
    // so 437 is already desktop; row 2 starts at 9, so 8 is desktop too.
    for (const QPoint p : outside) {
      QCOMPARE(QColor(shot.pixel(origin + p)), kDesktop);
    }
    // Inside, where no control lies: the picture, pixel for pixel.
    const QPoint inside[] = {{420, 170}, {20, 170}, {200, 125}, {430, 60}, {150, 26}, {1, 100},
                             {443, 100}, {9, 2}, {145, 2}, {435, 181}, {8, 181}, {300, 34}};
    // These include the last pixels within the edges: 9 and 145 in row 2, 8 and 435 in row 181.
    // Together with the points above they pin the outline to the pixel.
    for (const QPoint p : inside) {
      QCOMPARE(QColor(shot.pixel(origin + p)), QColor(picture.pixel(p)));
    }
  }

  // A real pass against the sample site, seen on the screen mid-download.
  void RealPassScreenshot() {
    testing::SampleSite site;
    if (!site.Available()) QSKIP("the sample site did not start");
    Desktop desktop;
    desktop.show();
    testing::TestFolder host;
    const std::string plugin = host / "plugin";
    std::filesystem::create_directories(plugin);
    std::filesystem::create_directories(host / "temp");
    setenv("temp", (host / "temp").c_str(), 1);
    // The site base sends the pass to the local sample site, and a single area is ticked, which
    // keeps the download short.
    testing::WriteFileBytes(host / "ytk.ini",
                            "[TSetup]\r\nNoDLLAfterDays_Text=1\r\nmimozabs_site_base=" + site.Base() +
                                "\r\n[TSetup.DataList_Items]\r\nCount=1\r\n[DataSet 0]\r\nArea BSD=True\r\n");
    using namespace std::chrono;
    // The pass takes its time from this clock, set to 10:00 on 22 December 2026, and not from the
    // machine's.
    FixedClock clock{local_days{2026y / December / 22} + 10h};
    testing::SteppingSleeper sleeper{clock};
    TLogFile log(clock, plugin, plugin + "/mimozabs");
    TFormDLL window(log, TVersion{});
    Pass pass(window, log, PassEnvironment{plugin, clock, sleeper, {}});
    // Window, pass and driver each refer to the one declared before, so this order also lets them
    // be destroyed safely in reverse.
    PassControllerDriver driver(pass.Controller());
    window.SetDriver(&driver);
    window.move(200, 200);
    QImage shot;
    QPoint origin;
    QTimer watch;
    watch.setInterval(5);
    connect(&watch, &QTimer::timeout, &window, [&] {
      // The shot waits until the bar has reached 3 and the label has text, so that it shows a
      // download under way. Once a shot exists, later ticks do nothing.
      if (!shot.isNull() || window.ProgressBar1->value() < 3 || window.Label2->text().isEmpty()) return;
      // Settle processes events, so a running timer would enter this function again while the shot
      // is still null.
      watch.stop();
      Settle(300);
      origin = window.mapToGlobal(QPoint(0, 0));
      shot = Screenshot(QStringLiteral("progress_window_pass.png"));
    });
    watch.start();
    window.show();
    // The limit is far longer than in the test above because real downloads run here.
    QTRY_VERIFY_WITH_TIMEOUT(window.Activated() && !window.isVisible(), 120000);
    unsetenv("temp");
    QVERIFY(!shot.isNull());
    QCOMPARE(QColor(shot.pixel(origin + QPoint(300, 10))), kDesktop);
    QCOMPARE(QColor(shot.pixel(origin)), kDesktop);
    // Inside the outline it is enough that the window covers the desktop; the exact picture is
    // compared in the test before.
    QVERIFY(QColor(shot.pixel(origin + QPoint(420, 170))) != kDesktop);
  }

  // The setup dialog, then its delete question over it, answered No.
  void SetupDialogScreenshot() {
    Desktop desktop;
    desktop.show();
    testing::TestFolder host;
    const std::string plugin = host / "plugin";
    std::filesystem::create_directories(plugin);
    // The conversion file has to exist before the dialog opens its table.
    WriteDefaultConversions(host.path());
    // The fields below the grid, filled as a user would have them.
    testing::WriteFileBytes(host / "ytk.ini", Sj("[TSetup]\r\nmimozabs_site_base=https://tvmimoza.example\r\n"
                                                 "mimozabs_xmltv_file=/home/user/番組表/bs.xml\r\n"));
    TSetup dialog(plugin);
    dialog.show();
    QTRY_VERIFY(dialog.TableTV.Active());
    Settle(500);
    const QImage shot = Screenshot(QStringLiteral("setup_dialog_screen.png"));
    // Unlike the screenshot, grab() renders the dialog alone, without the desktop around it.
    dialog.grab().save(QStringLiteral(MIMOZABS_SCREENSHOT_DIR "/setup_dialog.png"), "PNG");
    QVERIFY(QColor(shot.pixel(dialog.mapToGlobal(QPoint(100, 150)))) != kDesktop);
    QVERIFY(!dialog.RxDBGrid1->horizontalScrollBar()->isVisible());

    // Kept to show at the end that the answer No deleted nothing.
    const int rows = dialog.DataSource1->rowCount();
    dialog.activateWindow();
    dialog.RxDBGrid1->setFocus();
    dialog.RxDBGrid1->setCurrentIndex(dialog.DataSource1->index(2, 0));
    uitest::XServer x;
    QString title;
    QStringList buttons;
    QTimer watch;
    watch.setInterval(5);
    // The key press below does not return while the question is open, so the answer has to come
    // from a timer that runs in the question's own event loop.
    connect(&watch, &QTimer::timeout, &dialog, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) return;
      // Stopped before Settle, whose event processing would otherwise let the timer start this a
      // second time.
      watch.stop();
      Settle(500);
      Screenshot(QStringLiteral("delete_question_screen.png"));
      box->grab().save(QStringLiteral(MIMOZABS_SCREENSHOT_DIR "/delete_question.png"), "PNG");
      // The title and button texts are copied while the box is still open, because they are
      // checked only after it has been answered.
      title = x.Title(box->winId());
      for (QAbstractButton* button : box->buttons()) buttons << button->text();
      // N is the mnemonic in the caption いいえ(&N), so this key answers No.
      QTest::keyClick(box, Qt::Key_N);
    });
    watch.start();
    QTest::keyClick(dialog.RxDBGrid1, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(title, QStringLiteral("TVミモザ(BS)プラグイン"));
    QVERIFY(buttons.contains(QStringLiteral("はい(&Y)")) && buttons.contains(QStringLiteral("いいえ(&N)")));
    QCOMPARE(dialog.DataSource1->rowCount(), rows);
    dialog.close();
  }

  // Each window's title on the X server is its own caption alone.
  void TitlesOnTheScreenAreTheCaptionsAlone() {
    uitest::XServer x;
    QVERIFY(x.Connected());
    uitest::RecordingLog log;
    TFormDLL window(log, TVersion{});
    ShowingDriver driver(window);
    window.SetDriver(&driver);
    QString progress;
    QString about;
    driver.whileRunning = [&] {
      // The about window is opened during the run, so that both titles can be read while both
      // windows exist.
      window.ButtonAboutClick();
      Settle(300);
      progress = x.Title(window.winId());
      about = x.Title(window.AboutForm()->winId());
    };
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(window.Activated() && !window.isVisible(), 10000);
    // Qt can append the application's display name to a title on X11. The exact comparison with
    // what the server holds shows that nothing was added.
    QCOMPARE(progress, QStringLiteral("番組データダウンロード中..."));
    QCOMPARE(about, QStringLiteral("バージョン情報"));
    testing::TestFolder host;
    std::filesystem::create_directories(host / "plugin");
    TSetup dialog(host / "plugin");
    dialog.show();
    Settle(300);
    QCOMPARE(x.Title(dialog.winId()), QStringLiteral("TVミモザプラグイン(BS)設定"));
    dialog.close();
  }

#ifdef MIMOZABS_PROGRAM
  // The program itself started with "/c" on this X display: its window and
  // the title the window manager would show.
  void TheProgramsSetupDialogOnTheScreen() {
    Desktop desktop;
    desktop.show();
    uitest::XServer x;
    uitest::ProgramHost host;
    WriteDefaultConversions(host.host);
    QProcess program;
    host.Start(program, {QStringLiteral("/c")}, uitest::Screen::X);
    // The program runs in its own process, so its windows can only be found through the X server,
    // by process id.
    QTRY_VERIFY_WITH_TIMEOUT(!x.ShownWindowsOf(program.processId()).empty(), 10000);
    Settle(700);
    QStringList titles;
    for (const std::uint32_t window : x.ShownWindowsOf(program.processId())) titles << x.Title(window);
    Screenshot(QStringLiteral("program_setup_dialog.png"));
    // Nobody answers the dialog, so the program is ended from here. The titles were collected
    // first because the windows go with the process.
    program.kill();
    program.waitForFinished(5000);
    // The whole list is compared, so a second visible window would fail the test too. The check
    // comes after the kill, so a mismatch leaves no program running.
    QCOMPARE(titles, QStringList{QStringLiteral("TVミモザプラグイン(BS)設定")});
  }
#endif
};

}  // namespace mimozabs

int main(int argc, char** argv) { return mimozabs::uitest::RunTests<mimozabs::ScreenTest>(argc, argv); }

#include "screen_test.moc"
