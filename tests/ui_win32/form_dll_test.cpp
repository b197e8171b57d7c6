// The Win32 progress window: its parts and shape, the view it gives the pass,
// the transport buttons over a pass with the real controller, closing,
// errors, the first activation, the home and about buttons, dragging and its
// placement. Driven by messages to the window and its controls.
#include <chrono>
#include <stdexcept>

#include "ui/common/addresses.h"
#include "ui/win32/about_form.h"
#include "ui/win32/window_fonts.h"
#include "win32_test_support.h"

namespace mimozabs::win32test {
namespace {

using win32ui::TFormDLL;

class FormDllTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearPlacements(); }
};

std::vector<RECT> RegionRects(HWND window) {
  HRGN region = ::CreateRectRgn(0, 0, 0, 0);
  std::vector<RECT> rects;
  if (::GetWindowRgn(window, region) != ERROR) {
    const DWORD size = ::GetRegionData(region, 0, nullptr);
    std::vector<unsigned char> block(size);
    auto* data = reinterpret_cast<RGNDATA*>(block.data());
    ::GetRegionData(region, size, data);
    const auto* first = reinterpret_cast<const RECT*>(data->Buffer);
    rects.assign(first, first + data->rdh.nCount);
  }
  ::DeleteObject(region);
  return rects;
}

TEST_F(FormDllTest, PartsStandAtTheirPlacesWithTheirTexts) {
  RecordingLog log;
  TFormDLL w(log, TVersion{});
  EXPECT_EQ(win32ui::WindowText(w.Window()), L"番組データダウンロード中...");
  EXPECT_EQ(::GetWindowLongW(w.Window(), GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0) << "no frame";
  struct Part {
    HWND control;
    RECT place;
    const wchar_t* caption;
  };
  const Part parts[] = {
      {w.ButtonPlay, {56, 138, 137, 163}, L"再開"},  {w.ButtonSkip, {145, 138, 226, 163}, L"スキップ"},
      {w.ButtonStop, {232, 138, 313, 163}, L"停止"}, {w.ButtonPause, {320, 138, 401, 163}, L"一時停止"},
      {w.ButtonHome, {360, 48, 385, 73}, L""},       {w.ButtonAbout, {384, 48, 409, 73}, L""},
      {w.ProgressBar1, {10, 104, 435, 116}, L""},
  };
  for (const Part& part : parts) {
    const RECT got = PlaceOf(part.control);
    EXPECT_TRUE(::EqualRect(&got, &part.place)) << got.left << "," << got.top << "," << got.right << "," << got.bottom;
    EXPECT_EQ(win32ui::WindowText(part.control), part.caption);
  }
  RECT outer{};
  ::GetWindowRect(w.Window(), &outer);
  EXPECT_EQ(outer.right - outer.left, 445);
  EXPECT_EQ(outer.bottom - outer.top, 183);
  EXPECT_FALSE(::IsWindowEnabled(w.ButtonPlay));
  // Focus order: pause, stop, skip, resume, home, about.
  std::vector<HWND> order;
  for (HWND child = ::GetWindow(w.Window(), GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if ((::GetWindowLongW(child, GWL_STYLE) & WS_TABSTOP) != 0) order.push_back(child);
  }
  EXPECT_EQ(order, (std::vector<HWND>{w.ButtonPause, w.ButtonStop, w.ButtonSkip, w.ButtonPlay, w.ButtonHome,
                                      w.ButtonAbout}));
  EXPECT_EQ(win32ui::WindowFontFace(), L"ＭＳ Ｐゴシック") << "the test prefix maps the face to IPAPGothic";
}

// The region handed to the system is the folder outline, band for band.
TEST_F(FormDllTest, WindowTakesTheFolderOutline) {
  RecordingLog log;
  TFormDLL w(log, TVersion{});
  const std::vector<RECT> rects = RegionRects(w.Window());
  ASSERT_EQ(rects.size(), 34u);
  const RECT first{9, 2, 146, 3};
  const RECT widest{1, 43, 444, 173};
  const RECT last{8, 181, 436, 182};
  EXPECT_TRUE(::EqualRect(&rects.front(), &first));
  EXPECT_TRUE(::EqualRect(&rects[25], &widest));
  EXPECT_TRUE(::EqualRect(&rects.back(), &last));
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(FormDllTest, ViewShowsTextsAndKeepsTheBarInItsRange) {
  RecordingLog log;
  TFormDLL w(log, TVersion{});
  w.SetPhaseText(Sj("番組表をダウンロード中"));
  w.SetDetailText(Sj("12月22日(火) BS1"));
  EXPECT_EQ(w.PhaseText(), Sj("番組表をダウンロード中"));
  EXPECT_EQ(w.DetailText(), Sj("12月22日(火) BS1"));
  w.SetProgressRange(0, 16);
  w.SetProgressPosition(5);
  EXPECT_EQ(w.ProgressPosition(), 5);
  w.SetProgressPosition(40);
  EXPECT_EQ(w.ProgressPosition(), 16);
  w.SetProgressPosition(-3);
  EXPECT_EQ(w.ProgressPosition(), 0);
  w.SetProgressRange(0, 0);
  w.SetProgressPosition(7);
  EXPECT_EQ(w.ProgressPosition(), 0) << "an empty range shows an empty bar";
}

// The bar's control, with the positions it is given counted.
class BarSpy {
 public:
  explicit BarSpy(HWND bar) : bar_(bar) { ::SetWindowSubclass(bar_, &Proc, 1, reinterpret_cast<DWORD_PTR>(this)); }
  ~BarSpy() { ::RemoveWindowSubclass(bar_, &Proc, 1); }
  int positions = 0;

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self) {
    if (message == PBM_SETPOS) ++reinterpret_cast<BarSpy*>(self)->positions;
    return ::DefSubclassProc(window, message, wParam, lParam);
  }
  HWND bar_;
};

// A page read with fast mode off sets the position after every node; the
// control hears of it no oftener than the bar has pixels, and of its end.
TEST_F(FormDllTest, TheBarHearsOfNoMorePositionsThanItHasPixelsWhateverTheNodes) {
  RecordingLog log;
  TFormDLL w(log, TVersion{});
  PassView& view = w;
  for (int nodes : {100, 5000, 200000}) {
    SCOPED_TRACE(nodes);
    BarSpy spy(w.ProgressBar1);
    view.SetProgressRange(0, nodes);
    view.SetProgressPosition(0);
    for (int node = 1; node <= nodes; ++node) {
      view.SetProgressPosition(node);
      view.ProcessPendingMessagesBetweenItems();
    }
    EXPECT_LE(spy.positions, 425 + 2);
    EXPECT_GE(spy.positions, 2) << "the range and its end";
    EXPECT_EQ(w.ProgressPosition(), nodes) << "the bar reaches its end";
  }
}

TEST_F(FormDllTest, ButtonStatesOverAPass) {
  PassRig rig;
  std::vector<std::string> seen;
  rig.phases.script["download"] = [&] {
    seen.push_back(rig.Buttons());
    // Resume waits in the queue; the pause handler's own pump presses it.
    ::PostMessageW(rig.window.ButtonPlay, BM_CLICK, 0, 0);
    Click(rig.window.ButtonPause);
    seen.push_back(rig.Buttons());
  };
  rig.phases.script["parse"] = [&] {
    Click(rig.window.ButtonPlay);  // disabled: nothing
    Click(rig.window.ButtonStop);
    seen.push_back(rig.Buttons());
  };
  ASSERT_TRUE(rig.RunToEnd());
  EXPECT_EQ(seen, (std::vector<std::string>{"-EEE", "-EEE", "----"}));
  EXPECT_EQ(rig.Lines("停止ボタン押下"), 1);
  EXPECT_EQ(rig.phases.calls, (std::vector<std::string>{"defaults", "purge", "download", "parse", "close"}));
  EXPECT_EQ(rig.Buttons(), "----");
  EXPECT_EQ(rig.window.PhaseText(), Sj("終了処理中"));
}

TEST_F(FormDllTest, PauseThenStopEndsThePauseWithEveryButtonDisabled) {
  PassRig rig;
  std::string during;
  rig.phases.script["download"] = [&] {
    rig.state.FetchedPages = {"/cache/a.html"};
    ::PostMessageW(rig.window.ButtonStop, BM_CLICK, 0, 0);
    Click(rig.window.ButtonPause);
    during = rig.Buttons();
  };
  ASSERT_TRUE(rig.RunToEnd());
  EXPECT_EQ(during, "----");
  EXPECT_EQ(rig.deleted, (std::vector<std::string>{"/cache/a.html"}));
}

TEST_F(FormDllTest, SkipMarksTheDetailTextOnce) {
  PassRig rig;
  rig.phases.script["download"] = [&] {
    rig.window.SetDetailText(Sj("BS1 12/22"));
    for (int i = 0; i < 3; ++i) Click(rig.window.ButtonSkip);
  };
  ASSERT_TRUE(rig.RunToEnd());
  EXPECT_EQ(rig.window.DetailText(), Sj("BS1 12/22スキップ..."));
  EXPECT_EQ(rig.Lines("スキップボタン押下"), 3);
}

TEST_F(FormDllTest, EscPressesTheStopButtonWhileItIsEnabled) {
  PassRig rig;
  rig.phases.script["download"] = [&] {
    ::SetFocus(rig.window.ButtonSkip);
    ::PostMessageW(rig.window.ButtonSkip, WM_KEYDOWN, VK_ESCAPE, 0);
    rig.window.ProcessPendingMessages();
    ::PostMessageW(rig.window.ButtonSkip, WM_KEYDOWN, VK_ESCAPE, 0);
    rig.window.ProcessPendingMessages();
  };
  ASSERT_TRUE(rig.RunToEnd());
  EXPECT_TRUE(rig.state.Flags.StopRequested);
  EXPECT_EQ(rig.Lines("停止ボタン押下"), 1) << "a second Esc finds the button disabled";
}

// Steps run one a timer tick from the message loop, so that they run inside
// a pause that holds the pass (its own pump dispatches the timer).
class Steps {
 public:
  explicit Steps(std::vector<std::function<void()>> steps) : steps_(std::move(steps)) {
    current_ = this;
    timer_ = ::SetTimer(nullptr, 0, 5, &Steps::Tick);
  }
  ~Steps() {
    ::KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  bool Done() const { return next_ == steps_.size(); }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (current_ == nullptr || current_->Done()) return;
    current_->steps_[current_->next_++]();
  }
  static inline Steps* current_ = nullptr;
  std::vector<std::function<void()>> steps_;
  std::size_t next_ = 0;
  UINT_PTR timer_ = 0;
};

// A key as the system delivers it: to the window with the focus, or to the
// active window when nothing has the focus.
void PressKey(HWND active, WPARAM key) {
  HWND to = ::GetFocus() != nullptr ? ::GetFocus() : active;
  ::PostMessageW(to, WM_KEYDOWN, key, 1);
  ::PostMessageW(to, WM_KEYUP, key, 0xC0000001);
}

// By keyboard alone: Space on pause holds the pass and gives the focus to
// the next enabled button (stop) rather than to nobody; Tab goes on from
// there (skip, resume); Esc stops, and the focus lands on home.
TEST_F(FormDllTest, KeyboardPauseThenTabAndEscStops) {
  PassRig rig;
  std::vector<HWND> focus;
  HWND window = nullptr;
  rig.phases.script["download"] = [&] {
    window = rig.window.Window();
    ::SetActiveWindow(window);
    ::SetFocus(rig.window.ButtonPause);
    Steps steps({[&] { focus.push_back(::GetFocus()); },
                 [&] { PressKey(window, VK_TAB); },
                 [&] { focus.push_back(::GetFocus()); },
                 [&] { PressKey(window, VK_TAB); },
                 [&] { focus.push_back(::GetFocus()); },
                 [&] { PressKey(window, VK_ESCAPE); }});
    PressKey(window, VK_SPACE);
    PumpUntil([&] { return rig.state.Flags.StopRequested; });
    focus.push_back(::GetFocus());
  };
  ASSERT_TRUE(rig.RunToEnd());
  EXPECT_EQ(focus, (std::vector<HWND>{rig.window.ButtonStop, rig.window.ButtonSkip, rig.window.ButtonPlay,
                                      rig.window.ButtonHome}));
  EXPECT_EQ(rig.Lines("停止ボタン押下"), 1);
}

// Esc reaches stop also when no control has the focus: the window takes
// the key itself.
TEST_F(FormDllTest, EscStopsWithTheFocusNowhere) {
  PassRig rig;
  rig.phases.script["download"] = [&] {
    ::SetActiveWindow(rig.window.Window());
    ::SetFocus(nullptr);
    PressKey(rig.window.Window(), VK_ESCAPE);
    PumpUntil([&] { return rig.state.Flags.StopRequested; }, 2000);
  };
  ASSERT_TRUE(rig.RunToEnd());
  EXPECT_EQ(rig.Lines("停止ボタン押下"), 1);
}

// Closing by the user: the stop flag without a log line, the tables closed,
// the window kept until the pass has wound down, then closed.
TEST_F(FormDllTest, ClosingDuringThePassStopsIt) {
  PassRig rig;
  bool aliveAfterClose = false;
  rig.phases.script["download"] = [&] {
    rig.state.FetchedPages = {"/cache/c.html"};
    ::PostMessageW(rig.window.Window(), WM_CLOSE, 0, 0);
    rig.window.ProcessPendingMessages();
    aliveAfterClose = ::IsWindow(rig.window.Window()) && ::IsWindowVisible(rig.window.Window());
  };
  ASSERT_TRUE(rig.RunToEnd());
  EXPECT_TRUE(aliveAfterClose);
  EXPECT_TRUE(rig.state.Flags.StopRequested);
  EXPECT_EQ(rig.Lines("停止ボタン押下"), 0);
  EXPECT_EQ(rig.phases.calls, (std::vector<std::string>{"defaults", "purge", "download", "close", "close"}));
  EXPECT_EQ(rig.deleted, (std::vector<std::string>{"/cache/c.html"}));
}

TEST_F(FormDllTest, AnErrorInAPhaseIsLoggedAndTheWindowCloses) {
  PassRig rig;
  rig.phases.script["merge"] = [] { throw std::runtime_error(Sj("書き込みに失敗しました")); };
  ASSERT_TRUE(rig.RunToEnd());
  EXPECT_EQ(rig.log.lines.back(), "ERROR " + Sj("書き込みに失敗しました"));
  EXPECT_EQ(rig.Buttons(), "----");
}

TEST_F(FormDllTest, AnErrorThatEscapesTheDriverIsLoggedAndTheWindowCloses) {
  RecordingLog log;
  ScriptedDriver driver;
  driver.onActivate = [] { throw std::runtime_error("driver failed"); };
  TFormDLL w(log, TVersion{});
  w.SetDriver(&driver);
  w.Show();
  ASSERT_TRUE(PumpUntil([&] { return w.Closed(); }));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"ERROR driver failed"}));
}

TEST_F(FormDllTest, AnErrorInAButtonHandlerIsLoggedNotPassedOn) {
  RecordingLog log;
  ScriptedDriver driver;
  driver.onSkip = [] { throw std::runtime_error("skip failed"); };
  TFormDLL w(log, TVersion{});
  w.SetDriver(&driver);
  ::ShowWindow(w.Window(), SW_SHOWNOACTIVATE);
  Click(w.ButtonSkip);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"ERROR skip failed"}));
  EXPECT_FALSE(w.Closed());
}

// The pump between many small items looks at the queue only every few
// milliseconds, but a loop of them still runs a click that waits.
TEST_F(FormDllTest, PumpsBetweenItemsStillRunAWaitingClick) {
  RecordingLog log;
  ScriptedDriver driver;
  int skips = 0;
  driver.onSkip = [&] { ++skips; };
  TFormDLL w(log, TVersion{});
  w.SetDriver(&driver);
  ::ShowWindow(w.Window(), SW_SHOWNOACTIVATE);
  w.ProcessPendingMessages();
  ::PostMessageW(w.ButtonSkip, BM_CLICK, 0, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  long items = 0;
  while (skips == 0 && std::chrono::steady_clock::now() < deadline) {
    w.ProcessPendingMessagesBetweenItems();
    ++items;
  }
  EXPECT_EQ(skips, 1) << "after " << items << " items";
}

TEST_F(FormDllTest, PassRunsOnceWhateverActivatesTheWindow) {
  RecordingLog log;
  ScriptedDriver driver;
  TFormDLL w(log, TVersion{});
  driver.onActivate = [&] {
    ::SendMessageW(w.Window(), WM_ACTIVATE, WA_ACTIVE, 0);
    ::SetForegroundWindow(w.Window());
    w.ProcessPendingMessages();
    w.ProcessPendingMessages();
  };
  w.SetDriver(&driver);
  w.Show();
  ASSERT_TRUE(PumpUntil([&] { return w.Closed(); }));
  PumpFor(20);
  EXPECT_EQ(driver.activations, 1);
  EXPECT_EQ(driver.closes, 1);
}

TEST_F(FormDllTest, HomeAndAboutButtons) {
  RecordingLog log;
  TVersion version;
  version.ProductName = Sj("TVミモザ(BS)プラグイン");
  TFormDLL w(log, version);
  std::vector<std::string> opened;
  w.openAddress = [&](const std::string& address) { opened.push_back(address); };
  ::ShowWindow(w.Window(), SW_SHOWNOACTIVATE);
  Click(w.ButtonHome);
  EXPECT_EQ(opened, (std::vector<std::string>{kListingsHomePage}));
  EXPECT_EQ(w.AboutForm(), nullptr);
  Click(w.ButtonAbout);
  win32ui::TAboutForm* about = w.AboutForm();
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(about->Visible());
  EXPECT_EQ(win32ui::WindowText(about->LabelTitle), L"TVミモザ(BS)プラグイン");
  EXPECT_TRUE(::IsWindowEnabled(w.Window())) << "not modal";
  ::SendMessageW(about->Window(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(about->Visible());
  Click(w.ButtonAbout);
  EXPECT_EQ(w.AboutForm(), about);
  EXPECT_TRUE(about->Visible());
  about->openAddress = [&](const std::string& address) { opened.push_back(address); };
  ::SendMessageW(about->Window(), WM_COMMAND, MAKEWPARAM(win32ui::TAboutForm::kIdLabel4, STN_CLICKED),
                 reinterpret_cast<LPARAM>(about->Label4));
  EXPECT_EQ(opened.back(), kSupportBoard);
}

// The body answers the hit test as a title bar, so the system drags it; the
// controls keep their own presses.
TEST_F(FormDllTest, TheBodyDragsTheWindow) {
  RecordingLog log;
  TFormDLL w(log, TVersion{});
  ::SetWindowPos(w.Window(), nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ::ShowWindow(w.Window(), SW_SHOWNOACTIVATE);
  const auto hit = [](HWND window, int x, int y) {
    return ::SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y));
  };
  EXPECT_EQ(hit(w.Window(), 100 + 24 + 5, 100 + 48 + 5), HTCAPTION) << "on the phase text";
  EXPECT_EQ(hit(w.Window(), 100 + 200, 100 + 10), HTCAPTION) << "on the title bar's place";
  EXPECT_EQ(hit(w.ProgressBar1, 100 + 15, 100 + 108), HTCLIENT);
  EXPECT_EQ(::ChildWindowFromPoint(w.Window(), POINT{15, 108}), w.ProgressBar1);
}

TEST_F(FormDllTest, PlacementIsKeptBetweenRuns) {
  {
    RecordingLog log;
    ScriptedDriver driver;
    TFormDLL w(log, TVersion{});
    w.SetDriver(&driver);
    ::SetWindowPos(w.Window(), nullptr, 123, 77, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    w.Show();
    ASSERT_TRUE(PumpUntil([&] { return w.Closed(); }));
  }
  EXPECT_EQ(KeptNumber(L"TFormDLL", L"Left"), 123u);
  EXPECT_EQ(KeptNumber(L"TFormDLL", L"Top"), 77u);
  RecordingLog log;
  TFormDLL again(log, TVersion{});
  RECT place{};
  ::GetWindowRect(again.Window(), &place);
  EXPECT_EQ(place.left, 123);
  EXPECT_EQ(place.top, 77);
  // A place on no screen is not used.
  Keep(L"TFormDLL", L"Left", -20000);
  TFormDLL lost(log, TVersion{});
  ::GetWindowRect(lost.Window(), &place);
  EXPECT_NE(::MonitorFromRect(&place, MONITOR_DEFAULTTONULL), nullptr);
}

}  // namespace
}  // namespace mimozabs::win32test
