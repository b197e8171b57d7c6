// The program mimozabs: one pass of the listings plug-in, or with "/c" its
// setup dialog. Only one instance runs; every start ends with exit code 0.
#include <QtGlobal>

#include <cstdio>
#include <string>

#include "app/log_file.h"
#include "app/pass.h"
#include "platform/clock.h"
#include "platform/program_path.h"
#include "platform/single_instance.h"
#include "platform/version.h"
#include "ui/common/pass_driver.h"
#include "ui/common/program_start.h"
#include "ui/qt/form_dll.h"
#include "ui/qt/plugin_application.h"
#include "ui/qt/qt_messages.h"
#include "ui/qt/setup_form.h"

namespace {

int RunPass(mimozabs::PluginApplication& app, const std::string& folder, const std::string& file) {
  using namespace mimozabs;
  TLogFile log(SystemClock(), folder, file);
  app.SetLog(&log);
  {
    TFormDLL form(log, ReadVersion(file));
    Pass pass(form, log, ProgramPassEnvironment(folder));
    PassControllerDriver driver(pass.Controller());
    form.SetDriver(&driver);
    form.show();
    app.exec();
  }
  app.SetLog(nullptr);
  return 0;  // the log writes its end line as it goes
}

int RunSetup(mimozabs::PluginApplication& app, const std::string& folder, const std::string& file) {
  using namespace mimozabs;
  // The log is switched on only for an error, which it then holds as in a
  // pass: the start block, the error line and the end line.
  TLogFile log(SystemClock(), folder, file);
  {
    TSetup setup(folder, [&log, &folder]() -> LogSink* {
      log.SetLogFileName(folder + "../ytk.log");
      log.SetActive(true);
      return &log;
    });
    setup.show();
    app.exec();
  }
  return 0;
}

// True when the environment names no display and no Qt platform: a start
// from a service or a remote shell. Qt would abort there.
bool NoDisplay() {
  return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
         qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace mimozabs;
  RandomStartWait();
  if (!CheckSingleInstance(kSingleInstanceName)) return 0;

  const bool setup = argc > 1 && OpensSetup(argv[1]);
  if (NoDisplay()) {
    // The setup dialog needs a screen; a pass runs the same without one.
    if (setup) {
      std::fputs("mimozabs: no display for the setup dialog\n", stderr);
      ReleaseSingleInstance();
      return 0;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // Qt's known, harmless noise stays off the standard error; its other
  // messages still go there.
  DropHarmlessQtMessages();
  {
    PluginApplication app(argc, argv);
    const std::string file = ProgramFilePath();
    const std::string folder = ProgramFolder() + "/";
    if (setup) {
      RunSetup(app, folder, file);
    } else {
      RunPass(app, folder, file);
    }
  }
  ReleaseSingleInstance();
  return 0;
}
