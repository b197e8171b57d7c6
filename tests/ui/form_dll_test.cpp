// The progress window: its components, the view it gives the pass, the
// transport buttons over a pass with the real controller, closing, errors,
// dragging and its placement.
#include "ui/qt/form_dll.h"

#include <QDesktopServices>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <stdexcept>

#include "app/pass_controller.h"
#include "platform/codec.h"
#include "support/scripted_driver.h"
#include "ui/qt/about_form.h"
#include "ui/qt/window_placement.h"
#include "ui_test_support.h"

namespace mimozabs {
namespace {

using testing::ScriptedDriver;
using uitest::FakeSettings;
using uitest::NoSleep;
using uitest::RecordingLog;
using uitest::ScriptedPhases;

// The window with the real pass controller over scripted phases.
struct PassRig {
  // The order of the members matters: each may refer only to those above it, and is destroyed
  // before them. The window takes the log, the controller takes the window and the fakes, and the
  // driver takes the controller.
  RecordingLog log;
  FakeSettings settings;
  NoSleep sleeper;
  ScriptedPhases phases;
  PassState state;
  std::vector<std::string> deleted;
  TFormDLL window{log, TVersion{}};
  PassController controller{PassControllerInputs{window, state, phases, settings, log, sleeper,
                                                 "/nowhere/plugin/", nullptr,
                                                 [this](const std::string& path) {
                                                   // Only notes the path and reports success, so the
                                                   // /cache paths used in the tests need no files
                                                   // behind them.
                                                   deleted.push_back(path);
                                                   return true;
                                                 }}};
  PassControllerDriver driver{controller};

  // The pass is started by the window through this driver, so it has to be set before the window
  // is shown.
  PassRig() { window.SetDriver(&driver); }

  // "P" enabled or "-" disabled, for resume, pause, skip, stop.
  std::string Buttons() const {
    // One letter a button, in the order play, pause, skip, stop: "-EEE" is a running pass, "E-EE"
    // a paused one and "----" a stopped or finished one.
    std::string out;
    for (auto b : {TransportButton::Play, TransportButton::Pause, TransportButton::Skip, TransportButton::Stop}) {
      out += window.ButtonEnabled(b) ? 'E' : '-';
    }
    return out;
  }

  // The whole pass, with the scripts of its phases, runs inside the wait, in the event loop that
  // the macro turns. On a timeout the macro returns from this helper only, so the calling test
  // goes on to its own checks.
  void RunToEnd() {
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(window.Activated() && !window.isVisible(), 10000);
  }

  // Counts the log lines that equal the text as a whole; a line that merely contains it does not
  // count.
  int Lines(const char* utf8) const {
    return static_cast<int>(std::count(log.lines.begin(), log.lines.end(), Sj(utf8)));
  }
};


// The expected outline as strips: a narrow tab down to row 33, then the wide body. Each strip
// gives left, top, right and bottom, with the last two outside the strip.
QRegion FolderRegion() {
  const int rects[34][4] = {
      {9, 2, 146, 3},    {7, 3, 149, 4},    {5, 4, 150, 5},     {4, 5, 152, 6},     {3, 6, 153, 7},
      {2, 7, 154, 8},    {2, 8, 155, 9},    {1, 9, 155, 10},    {1, 10, 156, 12},   {1, 12, 157, 15},
      {1, 15, 158, 18},  {1, 18, 159, 21},  {1, 21, 160, 24},   {1, 24, 161, 27},   {1, 27, 162, 30},
      {1, 30, 163, 31},  {1, 31, 164, 32},  {1, 32, 165, 33},   {1, 33, 435, 34},   {1, 34, 437, 35},
      {1, 35, 439, 36},  {1, 36, 440, 37},  {1, 37, 441, 38},   {1, 38, 442, 40},   {1, 40, 443, 43},
      {1, 43, 444, 173}, {1, 173, 443, 175}, {2, 175, 443, 176}, {2, 176, 442, 177}, {3, 177, 441, 178},
      {4, 178, 440, 179}, {5, 179, 439, 180}, {6, 180, 438, 181}, {8, 181, 436, 182}};
  QRegion region;
  // QRect takes a width and a height, so {1, 43, 444, 173} becomes 443 wide and 130 high.
  for (const auto& r : rects) region += QRect(r[0], r[1], r[2] - r[0], r[3] - r[1]);
  return region;
}

}  // namespace

// Tests of the pass as a whole use PassRig with its real controller; those about the window alone
// use a ScriptedDriver or none. The window hides itself when the pass ends, so steps that need it
// open are put into a phase script or onActivate and run from there.
class FormDllTest : public QObject {
  Q_OBJECT

 public slots:
  void OpenUrl(const QUrl& url) { opened_.push_back(url.toString()); }

 private slots:
  void init() {
    opened_.clear();
    // A position stored by an earlier test would move the next window, so each test starts without
    // one.
    QSettings(QString::fromLatin1(kPlacementOrganisation), PlacementApplication()).clear();
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "OpenUrl");
  }
  void cleanup() { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }

  void ComponentsStandAtTheirPlaces() {
    RecordingLog log;
    TFormDLL w(log, TVersion{});
    QCOMPARE(w.size(), QSize(445, 183));
    QCOMPARE(w.windowTitle(), QStringLiteral("番組データダウンロード中..."));
    QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(w.font().families().value(0), QStringLiteral("ＭＳ Ｐゴシック"));
    QCOMPARE(w.font().families(), WindowFontFamilies());
    QCOMPARE(w.font().pixelSize(), 12);
    QCOMPARE(w.Rgn1->geometry(), QRect(0, 0, 445, 183));
    QCOMPARE(w.children().indexOf(w.Rgn1), 0);  // under every other control
    QCOMPARE(w.RxLabel1->text(), QStringLiteral("TVミモザ(BS)"));
    QCOMPARE(w.RxLabel1->pos(), QPoint(16, 16));
    QCOMPARE(w.RxLabel1->font().pixelSize(), 16);
    QCOMPARE(w.Label1->geometry(), QRect(24, 48, 353, 25));
    QCOMPARE(w.Label1->font().pixelSize(), 16);
    QCOMPARE(w.Label1->text(), QString());
    QCOMPARE(w.Label2->pos(), QPoint(24, 80));
    QCOMPARE(w.Label2->font().pixelSize(), 12);
    QCOMPARE(w.ProgressBar1->geometry(), QRect(10, 104, 425, 12));
    QCOMPARE(w.ProgressBar1->minimum(), 0);
    QCOMPARE(w.ProgressBar1->maximum(), 100);
    const struct {
      QPushButton* button;
      QString caption;
      QRect place;
    } buttons[] = {{w.ButtonPlay, QStringLiteral("再開"), {56, 138, 81, 25}},
                   {w.ButtonSkip, QStringLiteral("スキップ"), {145, 138, 81, 25}},
                   {w.ButtonStop, QStringLiteral("停止"), {232, 138, 81, 25}},
                   {w.ButtonPause, QStringLiteral("一時停止"), {320, 138, 81, 25}},
                   {w.ButtonHome, QString(), {360, 48, 25, 25}},
                   {w.ButtonAbout, QString(), {384, 48, 25, 25}}};
    for (const auto& b : buttons) {
      QCOMPARE(b.button->text(), b.caption);
      QCOMPARE(b.button->geometry(), b.place);
      QVERIFY(!b.button->icon().isNull());
    }
    QCOMPARE(w.ButtonHome->toolTip(), QStringLiteral("ホームページを開く"));
    QCOMPARE(w.ButtonAbout->toolTip(), QStringLiteral("バージョン情報を表示する"));
    // Before a pass the buttons stand as in a running one: there is nothing to resume yet, while
    // the other three can be used.
    QVERIFY(!w.ButtonPlay->isEnabled());
    QVERIFY(w.ButtonPause->isEnabled() && w.ButtonSkip->isEnabled() && w.ButtonStop->isEnabled());
  }

  // Tab runs in the designed order, pause, stop, skip, resume, home, about;
  // Shift+Tab back; a disabled resume is passed over. The pause button has
  // the focus when the window opens.
  void TabFollowsTheDesignedOrder() {
    RecordingLog log;
    ScriptedDriver driver;
    TFormDLL w(log, TVersion{});
    QStringList first;
    QStringList forward;
    QStringList backward;
    QStringList paused;
    // Sends at most six Tabs, one for each button, and stops once the pause button has the focus
    // again. A broken chain therefore ends in a wrong list and not in an endless loop.
    const auto walk = [&](bool back) {
      QStringList names;
      for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        names << QApplication::focusWidget()->objectName();
        if (QApplication::focusWidget() == w.ButtonPause) break;
      }
      return names;
    };
    // The walks are made from here because the window is hidden once this call returns. The names
    // are only collected, and compared after the wait.
    driver.onActivate = [&] {
      // focusWidget() is null while no window of the application is active, and the next line uses
      // it unchecked.
      QApplication::setActiveWindow(&w);
      first << QApplication::focusWidget()->objectName();
      forward = walk(false);
      backward = walk(true);
      w.ButtonPlay->setEnabled(true);  // as in a pause
      paused = walk(false);
    };
    w.SetDriver(&driver);
    w.show();
    QTRY_VERIFY(w.Activated() && !w.isVisible());
    QCOMPARE(first, QStringList{QStringLiteral("ButtonPause")});
    QCOMPARE(forward, (QStringList{QStringLiteral("ButtonStop"), QStringLiteral("ButtonSkip"),
                                   QStringLiteral("ButtonHome"), QStringLiteral("ButtonAbout"),
                                   QStringLiteral("ButtonPause")}));
    QCOMPARE(backward, (QStringList{QStringLiteral("ButtonAbout"), QStringLiteral("ButtonHome"),
                                    QStringLiteral("ButtonSkip"), QStringLiteral("ButtonStop"),
                                    QStringLiteral("ButtonPause")}));
    QCOMPARE(paused, (QStringList{QStringLiteral("ButtonStop"), QStringLiteral("ButtonSkip"),
                                  QStringLiteral("ButtonPlay"), QStringLiteral("ButtonHome"),
                                  QStringLiteral("ButtonAbout"), QStringLiteral("ButtonPause")}));
  }

  void WindowTakesTheFolderOutline() {
    RecordingLog log;
    TFormDLL w(log, TVersion{});
    QCOMPARE(w.mask(), FolderRegion());
    // The corners given here are inclusive: right and bottom edges 444 and 182 in the strips
    // become 443 and 181.
    QCOMPARE(w.mask().boundingRect(), QRect(QPoint(1, 2), QPoint(443, 181)));
    QVERIFY(!w.Rgn1->Region().has_value());  // handed over
    QVERIFY(!w.Rgn1->Transparent());
  }

  void ViewShowsShiftJisTexts() {
    RecordingLog log;
    TFormDLL w(log, TVersion{});
    w.SetPhaseText(Sj("番組表をダウンロード中"));
    QCOMPARE(w.Label1->text(), QStringLiteral("番組表をダウンロード中"));
    // The ① lies in the extension of Shift-JIS used on Windows, so a codec limited to the basic
    // set would lose it. DetailText must return the very bytes that were set.
    const std::string detail = Sj("BS朝日 12/22 05時 ①");
    w.SetDetailText(detail);
    QCOMPARE(w.DetailText(), detail);
    QCOMPARE(w.Label2->text(), QString::fromStdString(SjisToUtf8(detail)));
    QVERIFY(w.Label2->width() >= w.Label2->sizeHint().width());  // sizes itself
  }

  void ProgressBarKeepsItsPositionInItsRange() {
    RecordingLog log;
    TFormDLL w(log, TVersion{});
    w.SetProgressRange(0, 10);
    w.SetProgressPosition(4);
    QCOMPARE(w.ProgressBar1->value(), 4);
    // QProgressBar ignores a value outside its range, so passing 15 straight on would leave the
    // bar at 4. The window has to bring it to the nearest end first.
    w.SetProgressPosition(15);
    QCOMPARE(w.ProgressBar1->value(), 10);
    w.SetProgressPosition(-3);
    QCOMPARE(w.ProgressBar1->value(), 0);
    w.SetProgressRange(0, 0);  // no pages: an empty bar, never a busy one
    // Qt shows a busy indicator when both ends are 0, so even an empty range needs a maximum above
    // its minimum.
    QVERIFY(w.ProgressBar1->maximum() > w.ProgressBar1->minimum());
    QCOMPARE(w.ProgressBar1->value(), 0);
  }

  // The button table over one pass: shown, pause, resume, pause then skip,
  // pause then stop by Esc, and the pass's end.
  void ButtonStatesOverAPass() {
    PassRig rig;
    // Snapshots taken during the pass and compared after it: a failing QCOMPARE inside the script
    // would leave only the lambda, not the test.
    std::map<std::string, std::string> seen;
    std::vector<std::string> order;
    rig.phases.script["download"] = [&] {
      seen["shown"] = rig.Buttons();
      // The click on pause does not return until the pause ends, so whatever ends it must be
      // queued beforehand. The timer then fires in the event loop that runs within the pause;
      // queued after the click, it would never be reached.
      QTimer::singleShot(0, &rig.window, [&] {
        seen["paused"] = rig.Buttons();
        order.push_back("inside the pause");
        QTest::mouseClick(rig.window.ButtonPlay, Qt::LeftButton);
      });
      QTest::mouseClick(rig.window.ButtonPause, Qt::LeftButton);  // returns on resume
      order.push_back("after the pause");
      seen["resumed"] = rig.Buttons();
      QTimer::singleShot(0, &rig.window, [&] { QTest::mouseClick(rig.window.ButtonSkip, Qt::LeftButton); });
      QTest::mouseClick(rig.window.ButtonPause, Qt::LeftButton);  // returns on skip
      seen["skipped"] = rig.Buttons() + (rig.state.Flags.SkipRequested ? " skip" : " no skip");
      rig.state.Flags.SkipRequested = false;  // as the phase that polls it does
      // Esc is sent to the window itself here, so this covers stopping without regard to the
      // focus.
      QTimer::singleShot(0, &rig.window, [&] { QTest::keyClick(&rig.window, Qt::Key_Escape); });
      QTest::mouseClick(rig.window.ButtonPause, Qt::LeftButton);  // returns on stop
      seen["stopped"] = rig.Buttons();
      QTest::keyClick(&rig.window, Qt::Key_Escape);  // stop is disabled now: nothing
      // Gives the end of the stopped pass something to delete; the list is checked against
      // `deleted` below.
      rig.state.FetchedPages = {"/cache/a.html", "/cache/b.html"};
    };
    rig.RunToEnd();
    QCOMPARE(seen["shown"], std::string("-EEE"));
    QCOMPARE(seen["paused"], std::string("E-EE"));
    // The pass was held inside the pause until the resume.
    QCOMPARE(order, (std::vector<std::string>{"inside the pause", "after the pause"}));
    QCOMPARE(seen["resumed"], std::string("-EEE"));
    // A skip ends the pause as well: the buttons are back in the running state, with the flag left
    // for the phase to see.
    QCOMPARE(seen["skipped"], std::string("-EEE skip"));
    QCOMPARE(seen["stopped"], std::string("----"));
    QCOMPARE(rig.Buttons(), std::string("----"));
    QCOMPARE(rig.Lines("停止ボタン押下"), 1);
    QCOMPARE(rig.Lines("スキップボタン押下"), 1);
    // Stopped: no parse, no merge; the fetched pages are deleted.
    QCOMPARE(rig.phases.calls, (std::vector<std::string>{"defaults", "purge", "download", "close"}));
    QCOMPARE(rig.deleted, (std::vector<std::string>{"/cache/a.html", "/cache/b.html"}));
    QCOMPARE(rig.window.Label1->text(), QStringLiteral("終了処理中"));
  }

  // By keyboard alone: Space on pause holds the pass and hands the focus to
  // the next enabled button (stop); Tab goes on from there (skip, resume);
  // Esc stops wherever the focus is, and the focus lands on home.
  void KeyboardPauseThenTabAndEscStops() {
    PassRig rig;
    QStringList focus;
    // Gives an empty name when nothing has the focus, so that a lost focus shows up in the
    // comparison and does not crash the test.
    const auto focused = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
    rig.phases.script["download"] = [&] {
      QApplication::setActiveWindow(&rig.window);
      rig.window.ButtonPause->setFocus();
      // Queued before the Space below, which returns only when the pause is over; the keys are
      // then pressed while the pass is held.
      QTimer::singleShot(0, &rig.window, [&] {
        focus << focused();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        focus << focused();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        focus << focused();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      });
      QTest::keyClick(rig.window.ButtonPause, Qt::Key_Space);  // returns on stop
      focus << focused();
    };
    rig.RunToEnd();
    // The pause disables its own button, so the focus moves to stop. Two Tabs lead over skip to
    // resume, which is enabled during a pause. The stop disables all four transport buttons, and
    // home is the next in the order that still takes the focus.
    QCOMPARE(focus, (QStringList{QStringLiteral("ButtonStop"), QStringLiteral("ButtonSkip"),
                                 QStringLiteral("ButtonPlay"), QStringLiteral("ButtonHome")}));
    QCOMPARE(rig.Lines("停止ボタン押下"), 1);
    QCOMPARE(rig.phases.calls, (std::vector<std::string>{"defaults", "purge", "download", "close"}));
  }

  // After a resume by keyboard the focus that the pause gave away stays
  // usable: Esc still stops.
  void KeyboardResumeThenEscStops() {
    PassRig rig;
    QString afterResume;
    rig.phases.script["download"] = [&] {
      QApplication::setActiveWindow(&rig.window);
      rig.window.ButtonPause->setFocus();
      // The resume has to be waiting before pause is pressed, since that key press returns only
      // after it.
      QTimer::singleShot(0, &rig.window, [&] {
        rig.window.ButtonPlay->setFocus();
        QTest::keyClick(rig.window.ButtonPlay, Qt::Key_Space);  // resume: the pause ends
      });
      QTest::keyClick(rig.window.ButtonPause, Qt::Key_Space);
      afterResume = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
      // Sent to the button that has the focus, not to the window, so it shows that Esc is acted on
      // even from there.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    };
    rig.RunToEnd();
    QCOMPARE(afterResume, QStringLiteral("ButtonHome"));  // resume disabled: the next enabled one
    QCOMPARE(rig.Lines("停止ボタン押下"), 1);
  }

  void SkipMarksTheDetailTextOnce() {
    PassRig rig;
    rig.phases.script["download"] = [&] {
      rig.window.SetDetailText(Sj("BS1 12/22"));
      // Three clicks in one phase: each is logged, but the text gets its ending once. Unlike a
      // stop, a skip lets the pass go on to parse and merge.
      for (int i = 0; i < 3; ++i) QTest::mouseClick(rig.window.ButtonSkip, Qt::LeftButton);
    };
    rig.RunToEnd();
    QCOMPARE(rig.window.Label2->text(), QStringLiteral("BS1 12/22スキップ..."));
    QCOMPARE(rig.Lines("スキップボタン押下"), 3);
    QCOMPARE(rig.phases.calls, (std::vector<std::string>{"defaults", "purge", "download", "parse", "merge", "close"}));
  }

  // Closing by the user: the stop flag without a log line, the tables closed,
  // the window kept until the pass has wound down, then closed.
  void ClosingDuringThePassStopsIt() {
    PassRig rig;
    // Starts as false so that the check also fails if the script never ran.
    bool visibleAfterClose = false;
    rig.phases.script["download"] = [&] {
      rig.state.FetchedPages = {"/cache/c.html"};
      rig.window.close();
      // Gives a queued hiding or closing the chance to happen, so that the visibility read next is
      // the settled one.
      rig.window.ProcessPendingMessages();
      visibleAfterClose = rig.window.isVisible();
    };
    rig.RunToEnd();
    QVERIFY(visibleAfterClose);
    QVERIFY(rig.state.Flags.StopRequested);
    // Only the button and Esc write this line; closing sets the same flag without it.
    QCOMPARE(rig.Lines("停止ボタン押下"), 0);
    // One "close" more than after a stop by button: the first comes from the closing, the second
    // from the regular end of the pass.
    QCOMPARE(rig.phases.calls, (std::vector<std::string>{"defaults", "purge", "download", "close", "close"}));
    QCOMPARE(rig.deleted, (std::vector<std::string>{"/cache/c.html"}));
  }

  void AnErrorInAPhaseIsLoggedAndTheWindowCloses() {
    PassRig rig;
    // The message is in Shift-JIS, as the log is, and must arrive there byte for byte behind
    // "ERROR ".
    rig.phases.script["merge"] = [] { throw std::runtime_error(Sj("書き込みに失敗しました")); };
    rig.RunToEnd();
    QCOMPARE(rig.log.lines.back(), "ERROR " + Sj("書き込みに失敗しました"));
    QCOMPARE(rig.Buttons(), std::string("----"));
  }

  void AnErrorThatEscapesTheDriverIsLoggedAndTheWindowCloses() {
    RecordingLog log;
    ScriptedDriver driver;
    // With a scripted driver no controller stands between, so the window itself has to catch this
    // and still end as after a regular pass.
    driver.onActivate = [] { throw std::runtime_error("driver failed"); };
    TFormDLL w(log, TVersion{});
    w.SetDriver(&driver);
    w.show();
    QTRY_VERIFY(w.Activated() && !w.isVisible());
    QCOMPARE(log.lines, (std::vector<std::string>{"ERROR driver failed"}));
    QVERIFY(!w.ButtonStop->isEnabled());
  }

  void AnErrorInAButtonHandlerIsLoggedNotPassedOn() {
    RecordingLog log;
    ScriptedDriver driver;
    // Qt does not support exceptions that leave a slot and pass through its event loop, so the
    // handler has to catch this one itself.
    driver.onSkip = [] { throw std::runtime_error("skip failed"); };
    driver.onActivate = [&] {};
    TFormDLL w(log, TVersion{});
    w.SetDriver(&driver);
    // The window is never shown, so no pass runs and the log can hold nothing but the line of this
    // click.
    QTest::mouseClick(w.ButtonSkip, Qt::LeftButton);
    QCOMPARE(log.lines, (std::vector<std::string>{"ERROR skip failed"}));
  }

  // Anything thrown from an event handler reaches the application's notify,
  // which logs it as an error line and shows nothing.
  void ApplicationHandlerLogsWhatEscapesAnEvent() {
    RecordingLog log;
    PluginApplication::Instance()->SetLog(&log);
    // An override of event() needs no signals or slots, so the class can do without Q_OBJECT,
    // which a class local to a function could not have.
    struct Throwing : QObject {
      bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::runtime_error(Sj("想定外の例外"));
        return QObject::event(e);
      }
    } target;
    // The event must come from new, because the queue takes ownership and deletes it after
    // delivery.
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    // The log is a local of this test. The application outlives it, so the pointer is taken back
    // before the check, which leaves the function at once when it fails.
    PluginApplication::Instance()->SetLog(nullptr);
    QCOMPARE(log.lines, (std::vector<std::string>{"ERROR " + Sj("想定外の例外")}));
  }

  void PassRunsOnceWhateverActivatesTheWindow() {
    RecordingLog log;
    ScriptedDriver driver;
    TFormDLL w(log, TVersion{});
    // Tries to start a second pass from inside the first: by activating the window, by sending it
    // the change event directly, and by letting queued calls run.
    driver.onActivate = [&] {
      w.activateWindow();
      QApplication::setActiveWindow(&w);
      QEvent change(QEvent::ActivationChange);
      QApplication::sendEvent(&w, &change);
      w.ProcessPendingMessages();
      w.ProcessPendingMessages();
    };
    w.SetDriver(&driver);
    w.show();
    QTRY_VERIFY(w.Activated() && !w.isVisible());
    // Whatever was queued by then (the shown-then-idle call among it) has
    // run once a call queued now has run.
    bool drained = false;
    QTimer::singleShot(0, &w, [&drained] { drained = true; });
    QTRY_VERIFY_WITH_TIMEOUT(drained, 10000);
    // Both counts are read only after the queue has drained, since a late second start would
    // otherwise go unseen.
    QCOMPARE(driver.activations, 1);
    QCOMPARE(driver.closes, 1);
  }

  void HomeAndAboutButtons() {
    RecordingLog log;
    TVersion version;
    version.ProductName = Sj("TVミモザ(BS)プラグイン");
    TFormDLL w(log, version);
    QTest::mouseClick(w.ButtonHome, Qt::LeftButton);
    QCOMPARE(opened_, (QStringList{QString::fromLatin1(kListingsHomePage)}));
    // The about box is made at the first click and not together with the window.
    QVERIFY(w.AboutForm() == nullptr);
    QTest::mouseClick(w.ButtonAbout, Qt::LeftButton);
    TAboutForm* about = w.AboutForm();
    QVERIFY(about != nullptr);
    QVERIFY(about->isVisible());
    QVERIFY(!about->isModal());
    QCOMPARE(about->LabelTitle->text(), QStringLiteral("TVミモザ(BS)プラグイン"));
    // Closing only hides the box, which is why the pointer can still be used and the next click
    // must show the same one.
    about->close();
    QVERIFY(!about->isVisible());
    QTest::mouseClick(w.ButtonAbout, Qt::LeftButton);
    QCOMPARE(w.AboutForm(), about);
    QVERIFY(about->isVisible());
  }

  void DraggingTheBodyMovesTheWindow() {
    RecordingLog log;
    TFormDLL w(log, TVersion{});
    w.move(100, 100);
    const QPoint start = w.pos();
    // Turns a point in the target's own coordinates into a screen point. A move names no changed
    // button, only the ones held down, and a release has none held any more.
    const auto send = [&](QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
      QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)),
                        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
      QApplication::sendEvent(target, &event);
    };
    // On the label and the picture the press belongs to the body.
    send(w.Label1, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
    // The label stands at (24, 48), so the press at (5, 5) in it is (29, 53) in the window. Moving
    // to (59, 73) is a drag by (30, 20), and the window must shift by just that.
    send(&w, QEvent::MouseMove, {24 + 5 + 30, 48 + 5 + 20}, Qt::LeftButton);
    send(&w, QEvent::MouseButtonRelease, {24 + 5 + 30, 48 + 5 + 20}, Qt::NoButton);
    QCOMPARE(w.pos(), start + QPoint(30, 20));
    // The progress bar keeps its own presses.
    const QPoint before = w.pos();
    // The bar stands at (10, 104), so this press is (15, 109) in the window. If it counted as the
    // body, the move to (300, 150) would shift the window by (285, 41).
    send(w.ProgressBar1, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
    send(&w, QEvent::MouseMove, {300, 150}, Qt::LeftButton);
    send(&w, QEvent::MouseButtonRelease, {300, 150}, Qt::NoButton);
    QCOMPARE(w.pos(), before);
  }

  void PlacementIsKeptBetweenRuns() {
    {
      // This first window lives in a block of its own, so it is gone, with its place stored,
      // before the settings are read.
      RecordingLog log;
      ScriptedDriver driver;
      TFormDLL w(log, TVersion{});
      w.SetDriver(&driver);
      w.move(123, 77);
      w.show();
      // The run has to come to its end, as the place is looked up only after a complete showing
      // and hiding.
      QTRY_VERIFY(w.Activated() && !w.isVisible());
    }
    QSettings settings(QString::fromLatin1(kPlacementOrganisation), PlacementApplication());
    QCOMPARE(settings.value(QStringLiteral("TFormDLL/Left")).toInt(), 123);
    QCOMPARE(settings.value(QStringLiteral("TFormDLL/Top")).toInt(), 77);
    RecordingLog log;
    TFormDLL again(log, TVersion{});
    QCOMPARE(again.pos(), QPoint(123, 77));
    // A place on no screen is not used.
    settings.setValue(QStringLiteral("TFormDLL/Left"), -20000);
    // Writes the changed value out before the next window reads its place from a settings object
    // of its own.
    settings.sync();
    TFormDLL lost(log, TVersion{});
    // Asks only that some part of the window lies on the primary screen, so the test does not
    // depend on where the fallback puts it.
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().intersects(lost.frameGeometry()));
  }

 private:
  // Filled by OpenUrl and emptied by init, so a test sees only its own addresses.
  QStringList opened_;
};

}  // namespace mimozabs

int main(int argc, char** argv) { return mimozabs::uitest::RunTests<mimozabs::FormDllTest>(argc, argv); }

#include "form_dll_test.moc"
