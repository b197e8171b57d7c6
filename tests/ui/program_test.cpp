// The program mimozabs as the host starts it: a copy in a sub-folder of a
// host folder, started with its argument. What the first argument chooses,
// the single instance, the exit code, and a start where there is no display.
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <string>

#include "platform/codec.h"
#include "support/scratch_folder.h"
#include "ui/qt_messages.h"
#include "ui_test_support.h"

namespace mimozabs {
namespace {

using testing::ReadFileBytes;

// A host folder without settings (no data set: a pass runs its phases over
// nothing and ends at once), the program copied into its sub-folder, and
// private folders for the single-instance lock, the window placement and the
// temporary files.
struct Host {
  testing::TestFolder root;
  std::string host = root / "host";
  std::string program = host + "/plugin/mimozabs";
  std::string log = host + "/ytk.log";

  Host() {
    std::filesystem::create_directories(host + "/plugin");
    for (const char* name : {"runtime", "config", "temp"}) std::filesystem::create_directories(root / name);
    std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
    std::filesystem::copy_file(MIMOZABS_PROGRAM, program);
  }

  // `display`: run on the offscreen platform; else with nothing that names
  // a display or a platform.
  QProcessEnvironment Environment(bool display) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
    if (display) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(root / "runtime"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(root / "config"));
    env.insert(QStringLiteral("temp"), QString::fromStdString(root / "temp"));
    return env;
  }

  void Start(QProcess& process, const QStringList& arguments, bool display = true,
             QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel) const {
    process.setProcessEnvironment(Environment(display));
    process.setProcessChannelMode(channels);
    process.start(QString::fromStdString(program), arguments);
    QVERIFY(process.waitForStarted());
  }

  std::string Log() const { return SjisToUtf8(ReadFileBytes(log)); }
  bool PassLogged() const {
    const std::string text = Log();
    return text.find("--- START ---") != std::string::npos && text.find("TVミモザ(BS)プラグイン") != std::string::npos &&
           text.find("--- END ---") != std::string::npos;
  }
};

// The messages that reach the message handler installed before the filter.
QStringList caught_messages;
void CatchMessage(QtMsgType, const QMessageLogContext&, const QString& message) { caught_messages << message; }

// Waits for the process to end by itself; false when it is still running.
bool Ends(QProcess& process, int milliseconds) { return process.waitForFinished(milliseconds); }

void Kill(QProcess& process) {
  process.kill();
  process.waitForFinished(5000);
}

}  // namespace

class ProgramTest : public QObject {
  Q_OBJECT

 private slots:
  // Only the first argument counts, lower-cased and compared with "/c".
  void FirstArgumentChoosesTheWindow_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("setup");
    QTest::newRow("none") << QStringList{} << false;
    QTest::newRow("-c") << QStringList{QStringLiteral("-c")} << false;
    QTest::newRow("c") << QStringList{QStringLiteral("c")} << false;
    QTest::newRow("/c") << QStringList{QStringLiteral("/c")} << true;
    QTest::newRow("/C") << QStringList{QStringLiteral("/C")} << true;
    QTest::newRow("/c and more") << QStringList{QStringLiteral("/c"), QStringLiteral("x")} << true;
    QTest::newRow("more, then /c") << QStringList{QStringLiteral("x"), QStringLiteral("/c")} << false;
  }
  void FirstArgumentChoosesTheWindow() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, setup);
    Host host;
    QProcess process;
    host.Start(process, arguments);
    if (setup) {
      // The setup dialog waits for the user; it runs no pass.
      QVERIFY(!Ends(process, 3000));
      QVERIFY(!std::filesystem::exists(host.log));
      Kill(process);
      return;
    }
    QVERIFY(Ends(process, 20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(host.PassLogged());
  }

  // A start while another instance runs (of either kind) ends after its
  // random wait, with exit code 0, no window and no log line; once the first
  // has ended, a start runs normally.
  void ASecondInstanceEndsSilently() {
    Host host;
    QProcess first;
    host.Start(first, {QStringLiteral("/c")});
    // Past the random wait the first holds the lock (its lock file exists).
    QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(host.root / "runtime/TVPlugIn.lock"), 10000);
    QTest::qWait(200);
    QVERIFY(first.state() == QProcess::Running);
    for (const QStringList& arguments : {QStringList{}, QStringList{QStringLiteral("/c")}}) {
      QProcess second;
      QElapsedTimer clock;
      clock.start();
      host.Start(second, arguments);
      QVERIFY(Ends(second, 5000));
      // The random wait (under a second) and a start; a loaded machine adds some.
      QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
      QCOMPARE(second.exitStatus(), QProcess::NormalExit);
      QCOMPARE(second.exitCode(), 0);
    }
    QVERIFY(!std::filesystem::exists(host.log));
    Kill(first);
    QProcess later;
    host.Start(later, {});
    QVERIFY(Ends(later, 20000));
    QCOMPARE(later.exitCode(), 0);
    QVERIFY(host.PassLogged());
  }

  // With no display at all the pass still runs and the program ends with
  // exit code 0, instead of failing to start.
  void WithoutADisplayThePassStillRuns() {
    Host host;
    QProcess process;
    host.Start(process, {}, false);
    QVERIFY(Ends(process, 20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(host.PassLogged());
  }

  // Qt's two known, harmless warnings are dropped; any other message, also
  // another warning about the runtime folder, goes on to the handler before.
  void OnlyTheHarmlessQtMessagesAreDropped() {
    const QtMessageHandler before = qInstallMessageHandler(&CatchMessage);
    DropHarmlessQtMessages();
    caught_messages.clear();
    qWarning("This plugin does not support setting window masks");
    qWarning("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'");
    qWarning("QStandardPaths: wrong permissions on runtime directory /run/user/0, 0755 instead of 0700");
    qWarning("This plugin does not support setting window masks either");
    qInfo("This plugin does not support setting window masks");
    qCritical("a real problem");
    qInstallMessageHandler(before);
    QCOMPARE(caught_messages,
             (QStringList{QStringLiteral("QStandardPaths: wrong permissions on runtime directory /run/user/0, "
                                         "0755 instead of 0700"),
                          QStringLiteral("This plugin does not support setting window masks either"),
                          QStringLiteral("This plugin does not support setting window masks"),
                          QStringLiteral("a real problem")}));
  }

  // A pass on the offscreen platform, whose shaped window Qt warns about,
  // writes nothing to the standard error.
  void APassLeavesTheErrorStreamQuiet() {
    Host host;
    QProcess process;
    host.Start(process, {}, true, QProcess::SeparateChannels);
    QVERIFY(Ends(process, 20000));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(host.PassLogged());
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()), QString());
  }

  // The program holds the single-instance mark through its pass, so the pass
  // removes an old temporary file of its own form that a killed pass left;
  // a young one and a look-alike stay.
  void APassRemovesWhatAKilledPassLeft() {
    Host host;
    const auto plant = [&](const std::string& name, std::filesystem::file_time_type::duration age) {
      testing::WriteFileBytes(host.root / ("temp/" + name), "bytes so far");
      std::filesystem::last_write_time(host.root / ("temp/" + name),
                                       std::filesystem::file_time_type::clock::now() - age);
    };
    plant("_v0101010.tmp", std::chrono::hours(2));
    plant("_v0101011.tmp", std::chrono::minutes(1));
    plant("_v0101010.tmp.bak", std::chrono::hours(2));
    QProcess process;
    host.Start(process, {});
    QVERIFY(Ends(process, 20000));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(host.PassLogged());
    QVERIFY(!std::filesystem::exists(host.root / "temp/_v0101010.tmp"));
    QVERIFY(std::filesystem::exists(host.root / "temp/_v0101011.tmp"));
    QVERIFY(std::filesystem::exists(host.root / "temp/_v0101010.tmp.bak"));
  }

  // The setup dialog has nothing to show on: it ends at once with exit code
  // 0 and writes no log, instead of waiting unseen.
  void WithoutADisplayTheSetupEndsAtOnce() {
    Host host;
    QProcess process;
    host.Start(process, {QStringLiteral("/c")}, false);
    QVERIFY(Ends(process, 5000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(!std::filesystem::exists(host.log));
  }
};

}  // namespace mimozabs

int main(int argc, char** argv) { return mimozabs::uitest::RunTests<mimozabs::ProgramTest>(argc, argv); }

#include "program_test.moc"
