// The program mimozabs.exe: one pass of the listings plug-in, or with "/c" its
// setup dialog, in Win32 windows. A GUI program (no console); only one
// instance runs; every start ends with exit code 0.
#include <string>

#include "app/log_file.h"
#include "app/pass.h"
#include "platform/clock.h"
#include "platform/program_path.h"
#include "platform/single_instance.h"
#include "platform/version.h"
#include "ui/common/pass_driver.h"
#include "ui/common/program_start.h"
#include "ui/win32/error_boundary.h"
#include "ui/win32/form_dll.h"
#include "ui/win32/message_pump.h"
#include "ui/win32/setup_form.h"
#include "ui/win32/windows_ui.h"

#include <shellapi.h>

namespace {

using namespace mimozabs;

// The first argument (UTF-8); empty without one.
std::string FirstArgument() {
  int count = 0;
  LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::string first;
  if (arguments != nullptr && count > 1) first = win32ui::Utf8FromWide(arguments[1]);
  if (arguments != nullptr) ::LocalFree(arguments);
  return first;
}

void StartCommonControls() {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES;
  ::InitCommonControlsEx(&controls);
}

// The log is where errors go while it lives.
class ErrorLogScope {
 public:
  explicit ErrorLogScope(LogSink& log) { win32ui::SetErrorLog(&log); }
  ~ErrorLogScope() { win32ui::SetErrorLog(nullptr); }
  ErrorLogScope(const ErrorLogScope&) = delete;
  ErrorLogScope& operator=(const ErrorLogScope&) = delete;
};

void RunPass(const std::string& folder, const std::string& file) {
  TLogFile log(SystemClock(), folder, file);
  ErrorLogScope errors(log);
  try {
    win32ui::TFormDLL form(log, ReadVersion(file));
    Pass pass(form, log, ProgramPassEnvironment(folder));
    PassControllerDriver driver(pass.Controller());
    form.SetDriver(&driver);
    form.SetQuitOnDestroy(true);
    form.Show();
    win32ui::RunMessageLoop();
  } catch (...) {
    // No window could be made (no desktop to show it on): logged, and the
    // program ends as usual.
    LogCurrentError(log);
  }
}

void RunSetup(const std::string& folder, const std::string& file) {
  // The log is switched on only for an error, which it then holds as in a
  // pass: the start block, the error line and the end line.
  TLogFile log(SystemClock(), folder, file);
  win32ui::TSetup setup(folder, [&log, &folder]() -> LogSink* {
    log.SetLogFileName(folder + "../ytk.log");
    log.SetActive(true);
    return &log;
  });
  setup.SetQuitOnDestroy(true);
  setup.Show();
  win32ui::RunMessageLoop();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  RandomStartWait();
  if (!CheckSingleInstance(kSingleInstanceName)) return 0;
  try {
    StartCommonControls();
    const std::string file = ProgramFilePath();
    const std::string folder = ProgramFolder() + "/";
    if (OpensSetup(FirstArgument())) {
      RunSetup(folder, file);
    } else {
      RunPass(folder, file);
    }
  } catch (...) {
    // The setup dialog could not be made: there is no log to tell; the
    // program still ends quietly.
  }
  ReleaseSingleInstance();
  return 0;
}
