// The program mimozabs as the host starts it: a copy in a sub-folder of a
// host folder, started with its argument. What the first argument chooses,
// the single instance, the exit code, and a start where there is no display.
#include <sys/stat.h>

#include <QProcess>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "program_host.h"
#include "support/scratch_folder.h"
#include "ui/qt/qt_messages.h"
#include "ui_test_support.h"

namespace mimozabs {
namespace {

using Host = uitest::ProgramHost;
using uitest::Screen;

// The messages that reach the message handler installed before the filter.
QStringList caught_messages;
void CatchMessage(QtMsgType, const QMessageLogContext&, const QString& message) { caught_messages << message; }

// Waits for the process to end by itself; false when it is still running.
bool Ends(QProcess& process, int milliseconds) { return process.waitForFinished(milliseconds); }

// True when the process holds its flock on `file` (the single-instance
// mark), as the kernel lists the locks: read without touching the lock, so
// that a start in progress is never turned away by the test.
bool HoldsLock(const QProcess& process, const std::string& file) {
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) return false;
  const std::string pid = std::to_string(process.processId());
  const std::string inode = ":" + std::to_string(st.st_ino);
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, owner, where;
    fields >> number >> kind >> mode >> access >> owner >> where;
    if (kind == "FLOCK" && owner == pid && where.size() > inode.size() &&
        where.compare(where.size() - inode.size(), inode.size(), inode) == 0) {
      return true;
    }
  }
  return false;
}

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
      // The setup dialog waits for the user; it runs no pass. Holding the
      // mark, the program has chosen its window; a pass (no data set) would
      // then log and end at once, so a second of it still running without a
      // log is the dialog waiting.
      QTRY_VERIFY_WITH_TIMEOUT(HoldsLock(process, host.Lock()), 20000);
      QVERIFY(!Ends(process, 1000));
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
    // Past the random wait the first holds the lock.
    QTRY_VERIFY_WITH_TIMEOUT(HoldsLock(first, host.Lock()), 20000);
    for (const QStringList& arguments : {QStringList{}, QStringList{QStringLiteral("/c")}}) {
      QProcess second;
      host.Start(second, arguments);
      // It ends by itself while the first still holds the lock: it did not
      // wait for the first to end.
      QVERIFY(Ends(second, 20000));
      QVERIFY(HoldsLock(first, host.Lock()));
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
    host.Start(process, {}, Screen::None);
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
    host.Start(process, {}, Screen::Offscreen, QProcess::SeparateChannels);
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
    host.Start(process, {QStringLiteral("/c")}, Screen::None);
    QVERIFY(Ends(process, 5000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(!std::filesystem::exists(host.log));
  }
};

}  // namespace mimozabs

int main(int argc, char** argv) { return mimozabs::uitest::RunTests<mimozabs::ProgramTest>(argc, argv); }

#include "program_test.moc"
