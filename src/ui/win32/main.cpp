// The program mimozabs.exe: one pass of the listings plug-in, or with "/c" its
// setup dialog, in Win32 windows. A GUI program (no console); only one
// instance runs; every start ends with exit code 0.
#include <cwctype>
#include <random>
#include <string>

#include "app/log_file.h"
#include "app/pass.h"
#include "platform/clock.h"
#include "platform/program_path.h"
#include "platform/single_instance.h"
#include "platform/sleeper.h"
#include "platform/version.h"
#include "ui/common/pass_driver.h"
#include "ui/win32/error_boundary.h"
#include "ui/win32/form_dll.h"
#include "ui/win32/message_pump.h"
#include "ui/win32/setup_form.h"
#include "ui/win32/windows_ui.h"

#include <shellapi.h>

namespace {

using namespace mimozabs;

// The first argument, lower-cased; empty without one.
std::wstring FirstArgument() {
  int count = 0;
  LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::wstring first;
  if (arguments != nullptr && count > 1) first = arguments[1];
  if (arguments != nullptr) ::LocalFree(arguments);
  for (wchar_t& c : first) c = static_cast<wchar_t>(std::towlower(c));
  return first;
}

// A random wait of 0 to 999 ms, so that plug-ins the host starts together do
// not all start at once.
void RandomStartWait() {
  std::mt19937 random(static_cast<std::mt19937::result_type>(SystemClock().Now().time_since_epoch().count()));
  std::uniform_int_distribution<int> millis(0, 999);
  SystemSleeper().Sleep(std::chrono::milliseconds(millis(random)));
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
    Pass pass(form, log, PassEnvironment{folder, SystemClock(), SystemSleeper(), {}});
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

void RunSetup(const std::string& folder) {
  win32ui::TSetup setup(folder);
  setup.SetQuitOnDestroy(true);
  setup.Show();
  win32ui::RunMessageLoop();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  RandomStartWait();
  if (!CheckSingleInstance("TVPlugIn")) return 0;
  try {
    StartCommonControls();
    const std::string file = ProgramFilePath();
    const std::string folder = ProgramFolder() + "/";
    if (FirstArgument() == L"/c") {
      RunSetup(folder);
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
