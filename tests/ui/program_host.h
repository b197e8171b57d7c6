// The program mimozabs as the host starts it: a host folder without settings
// (no data set: a pass runs its phases over nothing and ends at once), the
// program copied into its sub-folder, and private folders for the
// single-instance lock, the window placement and the temporary files.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <filesystem>
#include <string>

#include "platform/codec.h"
#include "support/scratch_folder.h"

namespace mimozabs::uitest {

// What the program is started on.
enum class Screen {
  None,       // nothing names a display or a platform
  Offscreen,  // the offscreen platform
  X,          // the X display of the test, with the X platform
};

struct ProgramHost {
  testing::TestFolder root;
  std::string host = root / "host";
  std::string program = host + "/plugin/mimozabs";
  std::string log = host + "/ytk.log";
  // The single-instance mark's lock file in the private runtime folder.
  std::string Lock() const { return root / "runtime/TVPlugIn.lock"; }

  ProgramHost() {
    std::filesystem::create_directories(host + "/plugin");
    for (const char* name : {"runtime", "config", "temp"}) std::filesystem::create_directories(root / name);
    std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
    std::filesystem::copy_file(MIMOZABS_PROGRAM, program);
  }

  QProcessEnvironment Environment(Screen screen) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
    if (screen != Screen::X) env.remove(QStringLiteral("DISPLAY"));
    if (screen == Screen::Offscreen) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (screen == Screen::X) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(root / "runtime"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(root / "config"));
    env.insert(QStringLiteral("temp"), QString::fromStdString(root / "temp"));
    return env;
  }

  void Start(QProcess& process, const QStringList& arguments, Screen screen = Screen::Offscreen,
             QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel) const {
    process.setProcessEnvironment(Environment(screen));
    process.setProcessChannelMode(channels);
    process.start(QString::fromStdString(program), arguments);
    QVERIFY(process.waitForStarted());
  }

  std::string Log() const { return SjisToUtf8(testing::ReadFileBytes(log)); }
  bool PassLogged() const {
    const std::string text = Log();
    return text.find("--- START ---") != std::string::npos && text.find("TVミモザ(BS)プラグイン") != std::string::npos &&
           text.find("--- END ---") != std::string::npos;
  }
};

}  // namespace mimozabs::uitest
