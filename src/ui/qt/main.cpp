// The program mimozabs: one pass of the listings plug-in, or with "/c" its
// setup dialog. Only one instance runs; every start ends with exit code 0.
#include <QtGlobal>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <random>
#include <string>

#include "app/log_file.h"
#include "app/pass.h"
#include "platform/clock.h"
#include "platform/program_path.h"
#include "platform/single_instance.h"
#include "platform/sleeper.h"
#include "platform/version.h"
#include "ui/qt/form_dll.h"
#include "ui/common/pass_driver.h"
#include "ui/qt/plugin_application.h"
#include "ui/qt/qt_messages.h"
#include "ui/qt/setup_form.h"

namespace {

std::string Lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A random wait of 0 to 999 ms, so that plug-ins the host starts together do
// not all start at once.
void RandomStartWait() {
  std::mt19937 random(static_cast<std::mt19937::result_type>(
      mimozabs::SystemClock().Now().time_since_epoch().count()));
  std::uniform_int_distribution<int> millis(0, 999);
  mimozabs::SystemSleeper().Sleep(std::chrono::milliseconds(millis(random)));
}

int RunPass(mimozabs::PluginApplication& app, const std::string& folder, const std::string& file) {
  using namespace mimozabs;
  TLogFile log(SystemClock(), folder, file);
  app.SetLog(&log);
  {
    TFormDLL form(log, ReadVersion(file));
    Pass pass(form, log, PassEnvironment{folder, SystemClock(), SystemSleeper(), {}, HoldsSingleInstance()});
    PassControllerDriver driver(pass.Controller());
    form.SetDriver(&driver);
    form.show();
    app.exec();
  }
  app.SetLog(nullptr);
  return 0;  // the log writes its end line as it goes
}

int RunSetup(mimozabs::PluginApplication& app, const std::string& folder) {
  mimozabs::TSetup setup(folder);
  setup.show();
  app.exec();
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
  if (!CheckSingleInstance("TVPlugIn")) return 0;

  const std::string first = argc > 1 ? Lowered(argv[1]) : std::string();
  if (NoDisplay()) {
    // The setup dialog needs a screen; a pass runs the same without one.
    if (first == "/c") {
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
    if (first == "/c") {
      RunSetup(app, folder);
    } else {
      RunPass(app, folder, file);
    }
  }
  ReleaseSingleInstance();
  return 0;
}
