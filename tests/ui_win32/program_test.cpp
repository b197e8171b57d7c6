// The real mimozabs.exe as the host starts it, from a host folder's plug-in
// folder: the first argument chooses the window, a second instance ends
// silently, every start ends with exit code 0; and a real pass against the
// sample site (its address in MIMOZABS_SITE_BASE) with a Windows-form
// settings file, with screenshots of the progress window during the pass and
// of the setup dialog (in MIMOZABS_SCREENSHOT_DIR).
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "fetch/download_failure.h"
#include "screenshot.h"
#include "support/sample_site.h"
#include "support/scratch_folder.h"
#include "text/cache_page_name.h"
#include "win32_test_support.h"

namespace mimozabs::win32test {
namespace {

using testing::ReadFileBytes;
using testing::TestFolder;
using testing::WriteFileBytes;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// The port of the sample site that MIMOZABS_SITE_BASE names
// ("http://127.0.0.1:PORT"); 0 without one.
int SitePort(const std::string& base) {
  const std::size_t colon = base.rfind(':');
  return colon == std::string::npos || base.find("://") == std::string::npos ? 0 : std::atoi(base.c_str() + colon + 1);
}

// A host folder with the program in its sub-folder "plugins".
struct Host {
  TestFolder root;
  std::string folder = root / "ホスト";
  std::string plugins = folder + "/plugins";

  Host() {
    std::filesystem::create_directories(portable::PathOf(plugins));
    std::filesystem::copy_file(portable::PathOf(MIMOZABS_PROGRAM), portable::PathOf(plugins + "/mimozabs.exe"));
  }
  std::string Log() const { return ReadFileBytes(folder + "/ytk.log"); }
  // Settings for a pass against `site`: the data folder "データ" as Windows
  // writes it ("Z:\...\データ\"), one data set that takes BS, a day count of 1.
  void WritePassSettings(const std::string& site) const {
    const std::wstring data = WindowsFolder() + L"データ\\";
    std::filesystem::create_directories(portable::PathOf(folder + "/データ"));
    WriteFileBytes(folder + "/ytk.ini",
                   "[TSetup]\r\nDataDir_Text=" + win32ui::SjisFromWide(data) + "\r\nNoDLLAfterDays_Text=1\r\n" +
                       "mimozabs_site_base=" + site + "\r\n[TSetup.DataList_Items]\r\nCount=1\r\n" +
                       "[DataSet 0]\r\nArea BSD=True\r\n");
  }
  // The host folder as Windows writes it, with a trailing "\".
  std::wstring WindowsFolder() const {
    wchar_t full[MAX_PATH] = {};
    ::GetFullPathNameW(win32ui::WideFromUtf8(folder).c_str(), MAX_PATH, full, nullptr);
    std::wstring text = full;
    for (wchar_t& c : text) c = c == L'/' ? L'\\' : c;
    return text + L"\\";
  }
};

// The program started as the host starts it; waits for its end when it goes.
class Started {
 public:
  Started(const Host& host, const std::wstring& arguments) {
    const std::wstring program = win32ui::WideFromUtf8(host.plugins + "/mimozabs.exe");
    std::wstring line = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started_ = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                win32ui::WideFromUtf8(host.plugins).c_str(), &startup, &process_) != 0;
  }
  ~Started() {
    if (!started_) return;
    if (::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(process_.hProcess, 99);
    ::CloseHandle(process_.hThread);
    ::CloseHandle(process_.hProcess);
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  bool Running() const { return started_ && ::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }
  // The exit code once it has ended within `millis`.
  std::optional<DWORD> Wait(DWORD millis) const {
    if (!started_ || ::WaitForSingleObject(process_.hProcess, millis) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    ::GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }
  // Its top window of class `name`, waiting up to `millis` for it.
  HWND WindowOf(const wchar_t* name, int millis = 15000) const {
    HWND found = nullptr;
    PumpUntil(
        [&] {
          found = nullptr;
          for (HWND w = ::FindWindowW(name, nullptr); w != nullptr; w = ::FindWindowExW(nullptr, w, name, nullptr)) {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(w, &owner);
            if (owner == process_.dwProcessId && ::IsWindowVisible(w)) found = w;
          }
          return found != nullptr;
        },
        millis);
    return found;
  }

 private:
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

TEST(ProgramTest, TheFirstArgumentChoosesTheWindow) {
  struct Case {
    const wchar_t* arguments;
    bool setup;
  };
  const Case cases[] = {{L"/c", true}, {L"/C more", true}, {L"-c", false}, {L"c", false}, {L"", false}};
  for (const Case& c : cases) {
    Host host;
    Started program(host, c.arguments);
    if (c.setup) {
      HWND setup = program.WindowOf(L"TSetup");
      ASSERT_NE(setup, nullptr) << win32ui::SjisFromWide(c.arguments);
      ::PostMessageW(setup, WM_CLOSE, 0, 0);
    }
    // Without settings a pass runs its phases over nothing and ends.
    EXPECT_EQ(program.Wait(30000), std::optional<DWORD>(0)) << win32ui::SjisFromWide(c.arguments);
    EXPECT_EQ(host.Log().find("--- START ---") == 0, !c.setup) << win32ui::SjisFromWide(c.arguments);
  }
}

TEST(ProgramTest, ASecondInstanceEndsSilentlyAndALaterStartRuns) {
  Host host;
  Started first(host, L"/c");
  HWND setup = first.WindowOf(L"TSetup");
  ASSERT_NE(setup, nullptr);
  {
    Started second(host, L"");
    EXPECT_EQ(second.Wait(5000), std::optional<DWORD>(0));
    EXPECT_EQ(host.Log(), "") << "no log line";
  }
  ::PostMessageW(setup, WM_CLOSE, 0, 0);
  ASSERT_EQ(first.Wait(10000), std::optional<DWORD>(0));
  Started later(host, L"");
  EXPECT_EQ(later.Wait(30000), std::optional<DWORD>(0));
  EXPECT_EQ(host.Log().find("--- START ---"), 0u);
}

// Files that a killed pass left in the temporary folder: the program holds
// the single-instance mark, so its pass removes those an hour old and leaves
// younger ones and other names alone.
TEST(ProgramTest, APassClearsUpTheTemporaryFilesOfAKilledPass) {
  Host host;
  const std::string temp = host.root / "temp";
  std::filesystem::create_directories(portable::PathOf(temp));
  const char* const names[] = {"_v01020342.tmp", "_v23595999.tmp", "_v01020342.txt"};
  for (const char* name : names) WriteFileBytes(temp + "/" + name, "part of a page");
  const auto setAge = [&](const char* name, int minutes) {
    HANDLE file = ::CreateFileW(win32ui::WideFromUtf8(temp + "/" + name).c_str(), FILE_WRITE_ATTRIBUTES, 0,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER when{};
    when.LowPart = now.dwLowDateTime;
    when.HighPart = now.dwHighDateTime;
    when.QuadPart -= static_cast<ULONGLONG>(minutes) * 60ULL * 10000000ULL;
    const FILETIME written{when.LowPart, when.HighPart};
    ::SetFileTime(file, nullptr, nullptr, &written);
    ::CloseHandle(file);
  };
  setAge(names[0], 120);
  setAge(names[1], 5);
  setAge(names[2], 120);

  // The program finds its temporary folder in the variable it inherits.
  wchar_t saved[MAX_PATH] = {};
  const bool hadTemp = ::GetEnvironmentVariableW(L"TEMP", saved, MAX_PATH) > 0;
  ::SetEnvironmentVariableW(L"TEMP", win32ui::WideFromUtf8(temp).c_str());
  std::optional<DWORD> code;
  {
    Started program(host, L"");
    code = program.Wait(30000);
  }
  ::SetEnvironmentVariableW(L"TEMP", hadTemp ? saved : nullptr);
  ASSERT_EQ(code, std::optional<DWORD>(0));
  EXPECT_FALSE(std::filesystem::exists(portable::PathOf(temp + "/" + names[0]))) << "an hour old: removed";
  EXPECT_TRUE(std::filesystem::exists(portable::PathOf(temp + "/" + names[1]))) << "young: may be in use";
  EXPECT_TRUE(std::filesystem::exists(portable::PathOf(temp + "/" + names[2]))) << "not the program's name";
}

// A pass as the host runs it: a Windows-form settings file whose data folder
// is "Z:\...\データ\", one data set that takes BS, a day count of 1.
TEST(ProgramTest, ARealPassAgainstTheSampleSite) {
  const std::string site = Environment("MIMOZABS_SITE_BASE");
  if (site.empty()) GTEST_SKIP() << "MIMOZABS_SITE_BASE names no sample site";
  Host host;
  host.WritePassSettings(site);
  WriteFileBytes(host.folder + "/tvdata0.csv", "old line\r\n");
  const std::string shots = Environment("MIMOZABS_SCREENSHOT_DIR");
  if (!shots.empty()) std::filesystem::create_directories(portable::PathOf(shots));

  // The pass's days: today's broadcast day (which begins at 05:00) and the
  // days after it that the day count asks for.
  const auto broadcastDays = [] {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return now.wHour < 5 ? 2 : 1;
  };
  const int daysAtStart = broadcastDays();
  Started program(host, L"");
  HWND form = program.WindowOf(L"TFormDLL", 30000);
  ASSERT_NE(form, nullptr);
  HWND bar = ::GetDlgItem(form, win32ui::TFormDLL::kIdProgress);
  // Two moments of the pass: the bar moves.
  std::vector<int> positions;
  for (int wanted : {1, 8}) {
    PumpUntil([&] { return ::SendMessageW(bar, PBM_GETPOS, 0, 0) >= wanted || !program.Running(); }, 60000);
    if (!program.Running()) break;
    // Held by its pause button for the shot, then let go again.
    HWND pause = ::GetDlgItem(form, win32ui::TFormDLL::kIdPause);
    HWND play = ::GetDlgItem(form, win32ui::TFormDLL::kIdPlay);
    ::PostMessageW(pause, BM_CLICK, 0, 0);
    PumpUntil([&] { return ::IsWindowEnabled(play) != 0 || !program.Running(); }, 5000);
    positions.push_back(static_cast<int>(::SendMessageW(bar, PBM_GETPOS, 0, 0)));
    PumpFor(200);  // let the window paint
    const Screenshot shot = TakeScreenshot();
    ::PostMessageW(play, BM_CLICK, 0, 0);
    ASSERT_GT(shot.width, 0) << "no screenshot (MIMOZABS_XWD)";
    RECT place{};
    ::GetWindowRect(form, &place);
    // Probes: the notch right of the tab and the corner lie outside the
    // outline and show the desktop; the body shows the picture.
    const COLORREF desktop = shot.At(place.left + 300, place.top + 5);
    EXPECT_EQ(shot.At(place.left, place.top), desktop);
    EXPECT_EQ(shot.At(place.left + 444, place.top + 182), desktop);
    EXPECT_NE(shot.At(place.left + 60, place.top + 8), desktop) << "the tab";
    EXPECT_NE(shot.At(place.left + 200, place.top + 95), desktop) << "the body";
    if (!shots.empty()) {
      WritePng(shot, shots + "/win32_progress_" + std::to_string(positions.size()) + ".png", place.left - 20,
               place.top - 20, 485, 223);
      WritePng(shot, shots + "/win32_screen_" + std::to_string(positions.size()) + ".png", 0, 0, shot.width,
               shot.height);
    }
  }
  ASSERT_EQ(program.Wait(180000), std::optional<DWORD>(0));
  ASSERT_FALSE(positions.empty()) << "the window showed the download";
  const std::string conversions = ReadFileBytes(host.folder + "/tvconvert.csv");
  EXPECT_EQ(std::count(conversions.begin(), conversions.end(), '\n'), 13) << "the header and the twelve pairs";
  // The setup dialog over the pass's conversion pairs.
  Started setup(host, L"/c");
  HWND dialog = setup.WindowOf(L"TSetup");
  ASSERT_NE(dialog, nullptr);
  HWND grid = ::FindWindowExW(dialog, nullptr, WC_LISTVIEWW, nullptr);
  EXPECT_TRUE(PumpUntil([&] { return ::SendMessageW(grid, LVM_GETITEMCOUNT, 0, 0) == 12; }));
  PumpFor(300);
  if (!shots.empty()) {
    RECT place{};
    ::GetWindowRect(dialog, &place);
    const Screenshot shot = TakeScreenshot();
    if (shot.width > 0) WritePng(shot, shots + "/win32_setup.png", place.left, place.top, place.right - place.left,
             place.bottom - place.top);
  }
  ::PostMessageW(dialog, WM_CLOSE, 0, 0);
  EXPECT_EQ(setup.Wait(10000), std::optional<DWORD>(0));

  ASSERT_EQ(positions.size(), 2u);
  EXPECT_LT(positions[0], positions[1]) << "the bar moves";

  const std::string rows = ReadFileBytes(host.folder + "/tvdata0.csv");
  EXPECT_EQ(rows.rfind("old line\r\n", 0), 0u) << "the old lines stay";
  EXPECT_GT(std::count(rows.begin(), rows.end(), '\n'), 100) << "the programmes are appended";
  EXPECT_EQ(host.Log().find("--- START ---"), 0u);
  EXPECT_NE(host.Log().find(Sj("TVミモザ(BS)プラグイン\r\n")), std::string::npos);
  // Kept under the data folder: "mimozabs", the panel, the month and day,
  // the start hour; four panels and four start hours for each day.
  std::map<std::string, int> pagesOfDay;
  for (const auto& entry :
       std::filesystem::directory_iterator(portable::PathOf(host.folder + "/データ/Cache/BSD"))) {
    if (const auto page = CachePageName::Parse(entry.path().filename().string())) {
      ++pagesOfDay[page->MonthDay()];
    }
  }
  const int daysAtEnd = broadcastDays();
  EXPECT_TRUE(static_cast<int>(pagesOfDay.size()) == daysAtStart ||
              static_cast<int>(pagesOfDay.size()) == daysAtEnd)
      << pagesOfDay.size() << " days";
  for (const auto& [day, pages] : pagesOfDay) EXPECT_EQ(pages, 16) << "day " << day;
}

// A pass in which two pages of every day come cut short of their length
// (the connection closed after 60 %): neither is kept in the cache, the
// day's failure is logged with its reason, and the other pages are kept.
TEST(ProgramTest, APassKeepsNoPageThatCameCutShort) {
  const std::string base = Environment("MIMOZABS_SITE_BASE");
  testing::SampleSite site{testing::SampleSite::RunningOn{SitePort(base)}};
  if (!site.Available() || !site.Reset()) GTEST_SKIP() << "MIMOZABS_SITE_BASE names no sample site";
  ASSERT_TRUE(site.Control("mode=cutlength&panel=2&hour=11"));
  ASSERT_TRUE(site.Control("mode=cutlength&panel=3&hour=17"));
  Host host;
  host.WritePassSettings(base);
  Started program(host, L"");
  const std::optional<DWORD> ended = program.Wait(180000);
  ASSERT_TRUE(site.Reset());
  ASSERT_EQ(ended, std::optional<DWORD>(0));

  std::map<std::string, int> pagesOfDay;
  for (const auto& entry :
       std::filesystem::directory_iterator(portable::PathOf(host.folder + "/データ/Cache/BSD"))) {
    const auto page = CachePageName::Parse(entry.path().filename().string());
    ASSERT_TRUE(page.has_value()) << entry.path().filename().string();
    ++pagesOfDay[page->MonthDay()];
    EXPECT_FALSE(page->panel == 2 && page->hour == 11) << "a cut page is kept";
    EXPECT_FALSE(page->panel == 3 && page->hour == 17) << "a cut page is kept";
  }
  ASSERT_FALSE(pagesOfDay.empty());
  for (const auto& [day, pages] : pagesOfDay) EXPECT_EQ(pages, 14) << "day " << day;
  const std::string log = host.Log();
  const std::string reason = DownloadFailureText({DownloadFailureKind::kIncomplete});
  EXPECT_NE(log.find(reason), std::string::npos) << "the reason is logged";
  EXPECT_NE(log.find(Sj("ダウンロード失敗(")), std::string::npos) << "the day's failure is logged";
}

}  // namespace
}  // namespace mimozabs::win32test
