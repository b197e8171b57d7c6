// The Win32 setup dialog: the fast-mode box from and to the host setting, the
// grid over tvconvert.csv edited in place by keys and the edit control, new
// rows, deletion with its question, saving on close, the help button's
// question and the kept placement.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>

#include "platform/error_text.h"
#include "platform/held_files.h"
#include "support/file_holder.h"
#include "support/scratch_folder.h"
#include "ui/common/addresses.h"
#include "ui/common/window_texts.h"
#include "ui/win32/setup_form.h"
#include "screenshot.h"
#include "win32_test_support.h"

namespace mimozabs::win32test {
namespace {

using testing::ReadFileBytes;
using testing::TestFolder;
using testing::WriteFileBytes;
using win32ui::TSetup;

class SetupFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearPlacements();
    std::filesystem::create_directories(portable::PathOf(folder / "plugin"));
  }

  std::string Program() const { return folder / "plugin"; }
  std::string Ini() const { return ReadFileBytes(folder / "ytk.ini"); }
  std::string Conversions() const { return ReadFileBytes(folder / "tvconvert.csv"); }

  // A dialog over the folder, shown and activated, its questions answered
  // from `answers` (and recorded).
  std::unique_ptr<TSetup> Open() {
    auto setup = std::make_unique<TSetup>(Program());
    realConfirm = setup->confirm;
    setup->confirm = [this](const std::string& question, DefaultAnswer) {
      questions.push_back(question);
      return answer;
    };
    setup->openAddress = [this](const std::string& address) { opened.push_back(address); };
    setup->tell = [this](const std::string& message) { messages.push_back(message); };
    setup->Show();
    PumpFor(30);
    return setup;
  }

  static void Key(HWND window, WPARAM key) { ::SendMessageW(window, WM_KEYDOWN, key, 0); }

  // Types `text` into the current cell and ends the edit with Enter.
  static void EditCell(TSetup& setup, const std::wstring& text) {
    Key(setup.RxDBGrid1, VK_F2);
    ASSERT_NE(setup.Editor(), nullptr);
    ::SetWindowTextW(setup.Editor(), text.c_str());
    Key(setup.Editor(), VK_RETURN);
    EXPECT_EQ(setup.Editor(), nullptr);
  }

  static void Close(TSetup& setup) {
    ::SendMessageW(setup.Window(), WM_CLOSE, 0, 0);
    PumpFor(10);
  }

  TestFolder folder;
  // The message box that the last dialog opened asks with by itself.
  std::function<bool(const std::string&, DefaultAnswer)> realConfirm;
  std::vector<std::string> questions;
  std::vector<std::string> opened;
  std::vector<std::string> messages;
  bool answer = true;
};

// The program's message box, once it shows, answered by the Enter key, which
// presses the button that has the focus as the box opens (its default
// button); that button's id is kept.
UINT pressedDefault = 0;
void CALLBACK PressEnterInTheBox(HWND, UINT, UINT_PTR, DWORD) {
  // The focus of this thread: in the box once it shows.
  HWND focus = ::GetFocus();
  HWND box = focus != nullptr ? ::GetAncestor(focus, GA_ROOT) : nullptr;
  wchar_t kind[16] = {};
  if (pressedDefault != 0 || box == nullptr || ::GetClassNameW(box, kind, 16) == 0 ||
      std::wstring(kind) != L"#32770" || win32ui::WindowText(box) != win32ui::WideFromUtf8(ui_text::kApplicationTitle)) {
    return;
  }
  pressedDefault = static_cast<UINT>(::GetDlgCtrlID(focus));
  ::PostMessageW(focus, WM_KEYDOWN, VK_RETURN, 0);
  ::PostMessageW(focus, WM_KEYUP, VK_RETURN, 0);
}

const char* const kTwoRows =
    "\"元のTV局名\",\"新しいTV局名\",\r\n\"ＢＳ日テレ\",\"BS日テレ\",\r\n\"ＢＳ朝日\",\"BS朝日\",\r\n";

// Closing writes the box only when the user changed it.
TEST_F(SetupFormTest, FastModeBoxFollowsTheSettingAndClosingWritesAChange) {
  struct Case {
    const char* setting;  // null: no key
    bool checked;
  };
  const Case cases[] = {{nullptr, true}, {"False", false}, {"false", true}, {"0", true}};
  for (const Case& c : cases) {
    const std::string ini = c.setting == nullptr ? std::string("[TSetup]\r\n")
                                                 : std::string("[TSetup]\r\nmimozabs_fast_mode=") + c.setting + "\r\n";
    WriteFileBytes(folder / "ytk.ini", ini);
    auto setup = Open();
    EXPECT_EQ(::SendMessageW(setup->isFastMode, BM_GETCHECK, 0, 0) == BST_CHECKED, c.checked) << c.setting;
    Close(*setup);
    EXPECT_TRUE(setup->Closed());
    EXPECT_EQ(Ini(), ini);
    setup = Open();
    Click(setup->isFastMode);
    Close(*setup);
    EXPECT_NE(Ini().find(std::string("mimozabs_fast_mode=") + (c.checked ? "False" : "True")), std::string::npos)
        << Ini();
  }
}

TEST_F(SetupFormTest, GridShowsTheFileAndClosingRewritesItKeepingTheOldOne) {
  WriteFileBytes(folder / "tvconvert.csv", Sj(kTwoRows));
  auto setup = Open();
  EXPECT_EQ(win32ui::WindowText(setup->Window()), L"TVミモザプラグイン(BS)設定");
  ASSERT_EQ(setup->Grid().RowCount(), 2);
  EXPECT_EQ(::SendMessageW(setup->RxDBGrid1, LVM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(setup->Grid().Cell(1, 0), Sj("ＢＳ朝日"));
  wchar_t title[32] = {};
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT;
  column.pszText = title;
  column.cchTextMax = 32;
  ::SendMessageW(setup->RxDBGrid1, LVM_GETCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
  EXPECT_STREQ(title, L"新しいTV局名");
  Close(*setup);
  EXPECT_EQ(Conversions(), Sj(kTwoRows));
  EXPECT_EQ(ReadFileBytes(folder / "tvconvert.old"), Sj(kTwoRows));
}

TEST_F(SetupFormTest, CellsAreEditedInPlaceAndSaved) {
  WriteFileBytes(folder / "tvconvert.csv", Sj(kTwoRows));
  auto setup = Open();
  ::SetFocus(setup->RxDBGrid1);
  ASSERT_EQ(setup->CurrentRow(), 0) << "the cursor starts on the first row";
  Key(setup->RxDBGrid1, VK_RIGHT);
  EXPECT_EQ(setup->CurrentColumn(), 1);
  EditCell(*setup, L"ＢＳ日本テレビ");
  EXPECT_EQ(setup->Grid().Cell(0, 1), Sj("ＢＳ日本テレビ"));
  // Esc drops an edit.
  Key(setup->RxDBGrid1, VK_F2);
  ::SetWindowTextW(setup->Editor(), L"捨てる");
  Key(setup->Editor(), VK_ESCAPE);
  EXPECT_EQ(setup->Grid().Cell(0, 1), Sj("ＢＳ日本テレビ"));
  // An edit still open when the dialog closes is saved.
  Key(setup->RxDBGrid1, VK_LEFT);
  Key(setup->RxDBGrid1, VK_F2);
  ::SetWindowTextW(setup->Editor(), L"ＢＳ日テレ２");
  Close(*setup);
  EXPECT_EQ(Conversions(), Sj("\"元のTV局名\",\"新しいTV局名\",\r\n\"ＢＳ日テレ２\",\"ＢＳ日本テレビ\",\r\n"
                              "\"ＢＳ朝日\",\"BS朝日\",\r\n"));
}

TEST_F(SetupFormTest, NewRowsByInsertOrDownOnTheLastRowAndAnEmptyOneIsDropped) {
  WriteFileBytes(folder / "tvconvert.csv", Sj(kTwoRows));
  auto setup = Open();
  ::SetFocus(setup->RxDBGrid1);
  Key(setup->RxDBGrid1, VK_INSERT);
  EXPECT_EQ(setup->Grid().PendingRow(), 2);
  EXPECT_EQ(setup->CurrentRow(), 2);
  EditCell(*setup, L"ＢＳ１１");
  Key(setup->RxDBGrid1, VK_RIGHT);
  EditCell(*setup, L"BS11");
  Key(setup->RxDBGrid1, VK_DOWN);  // on the last row: posts it and starts another
  EXPECT_EQ(setup->Grid().PendingRow(), 3);
  EXPECT_EQ(setup->Grid().Cell(2, 1), "BS11");
  // The focus leaves the grid: the empty new row goes.
  ::SetFocus(setup->isFastMode);
  PumpFor(30);
  EXPECT_EQ(setup->Grid().PendingRow(), std::nullopt);
  EXPECT_EQ(setup->Grid().RowCount(), 3);
  Close(*setup);
  EXPECT_EQ(Conversions(), Sj(std::string(kTwoRows) + "\"ＢＳ１１\",\"BS11\",\r\n"));
}

// What the user sees is what closing saves: an edit still open in a cell is
// posted first.
TEST_F(SetupFormTest, AnEditStillOpenIsSavedOnClose) {
  WriteFileBytes(folder / "tvconvert.csv", Sj(kTwoRows));
  auto setup = Open();
  ::SetFocus(setup->RxDBGrid1);
  Key(setup->RxDBGrid1, VK_RIGHT);
  Key(setup->RxDBGrid1, VK_F2);
  ASSERT_NE(setup->Editor(), nullptr);
  ::SetWindowTextW(setup->Editor(), L"BS日テレ1");
  Close(*setup);
  EXPECT_TRUE(setup->Closed());
  EXPECT_NE(Conversions().find(Sj("\"ＢＳ日テレ\",\"BS日テレ1\",\r\n")), std::string::npos) << Conversions();
}

// A save that fails keeps the dialog and its rows unless the user chooses to
// close without saving; once the file can be written, closing saves.
TEST_F(SetupFormTest, ASaveThatFailsAsksBeforeClosing) {
  WriteFileBytes(folder / "tvconvert.csv", Sj(kTwoRows));
  // The new file cannot be made where a folder of its name stands.
  std::filesystem::create_directories(portable::PathOf(folder / "tvconvert.$$$"));
  auto setup = Open();
  answer = false;
  Close(*setup);
  EXPECT_FALSE(setup->Closed());
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].rfind("設定を保存できませんでした。", 0), 0u) << questions[0];
  EXPECT_EQ(setup->Grid().RowCount(), 2);
  std::filesystem::remove(portable::PathOf(folder / "tvconvert.$$$"));
  ::SetFocus(setup->RxDBGrid1);
  Key(setup->RxDBGrid1, VK_RIGHT);
  EditCell(*setup, L"BS日テレ2");
  Close(*setup);
  EXPECT_TRUE(setup->Closed());
  EXPECT_NE(Conversions().find(Sj("\"ＢＳ日テレ\",\"BS日テレ2\",\r\n")), std::string::npos) << Conversions();
}

TEST_F(SetupFormTest, DeletingARowAsksFirst) {
  WriteFileBytes(folder / "tvconvert.csv", Sj(kTwoRows));
  auto setup = Open();
  ::SetFocus(setup->RxDBGrid1);
  const auto ctrlDelete = [&] {
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    ::SetKeyboardState(keys);
    Key(setup->RxDBGrid1, VK_DELETE);
    keys[VK_CONTROL] = 0;
    ::SetKeyboardState(keys);
  };
  answer = false;
  ctrlDelete();
  EXPECT_EQ(questions, (std::vector<std::string>{"レコードを削除しますか?"}));
  EXPECT_EQ(setup->Grid().RowCount(), 2);
  answer = true;
  ctrlDelete();
  EXPECT_EQ(setup->Grid().RowCount(), 1);
  EXPECT_EQ(setup->Grid().Cell(0, 0), Sj("ＢＳ朝日"));
  // A new row is dropped without the question.
  Key(setup->RxDBGrid1, VK_INSERT);
  ctrlDelete();
  EXPECT_EQ(questions.size(), 2u);
  EXPECT_EQ(setup->Grid().RowCount(), 1);
  Close(*setup);
  EXPECT_EQ(Conversions(), Sj("\"元のTV局名\",\"新しいTV局名\",\r\n\"ＢＳ朝日\",\"BS朝日\",\r\n"));
}

TEST_F(SetupFormTest, HelpAsksFirstOnlyWhenTheHostSaysSo) {
  WriteFileBytes(folder / "ytk.ini", "[TSetup]\r\nQonConnect_Checked=True\r\n");
  auto setup = Open();
  answer = false;
  Click(setup->ButtonHelp);
  EXPECT_EQ(questions, (std::vector<std::string>{"インターネットに接続しますか"}));
  EXPECT_TRUE(opened.empty());
  answer = true;
  Click(setup->ButtonHelp);
  EXPECT_EQ(opened, (std::vector<std::string>{kHelpPage}));
  Close(*setup);
  WriteFileBytes(folder / "ytk.ini", "[TSetup]\r\nQonConnect_Checked=true\r\n");
  questions.clear();
  auto again = Open();
  Click(again->ButtonHelp);
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(opened.size(), 2u);
  Close(*again);
}

// The window as the user sees it, when the run keeps screenshots
// (MIMOZABS_SCREENSHOT_DIR).
void KeepScreenshot(HWND window, const std::string& name) {
  const char* shots = std::getenv("MIMOZABS_SCREENSHOT_DIR");
  if (shots == nullptr || *shots == '\0') return;
  std::filesystem::create_directories(portable::PathOf(shots));
  PumpFor(300);
  const Screenshot shot = TakeScreenshot();
  RECT outer{};
  ::GetWindowRect(window, &outer);
  if (shot.width > 0) {
    WritePng(shot, std::string(shots) + "/" + name, outer.left, outer.top, outer.right - outer.left,
             outer.bottom - outer.top);
  }
}

void CtrlKey(HWND window, WPARAM key) {
  BYTE keys[256] = {};
  ::GetKeyboardState(keys);
  keys[VK_CONTROL] = 0x80;
  ::SetKeyboardState(keys);
  ::SendMessageW(window, WM_KEYDOWN, key, 0);
  keys[VK_CONTROL] = 0;
  ::SetKeyboardState(keys);
}

// From open to close by keyboard: the grid has the focus at once, on the
// first row; after the delete question it has it again and Down moves the
// current row.
TEST_F(SetupFormTest, TheGridHasTheFocusAtOpenAndAfterTheDeleteQuestion) {
  WriteFileBytes(folder / "tvconvert.csv",
                 Sj(std::string(kTwoRows) + "\"ＷＯＷＯＷ\",\"WOWOW\",\r\n"));
  auto setup = Open();
  EXPECT_EQ(::GetFocus(), setup->RxDBGrid1);
  EXPECT_EQ(setup->CurrentRow(), 0);
  answer = false;
  CtrlKey(::GetFocus(), VK_DELETE);
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_EQ(::GetFocus(), setup->RxDBGrid1);
  Key(::GetFocus(), VK_DOWN);
  EXPECT_EQ(setup->CurrentRow(), 1);
  answer = true;
  CtrlKey(::GetFocus(), VK_DELETE);
  EXPECT_EQ(setup->Grid().RowCount(), 2);
  EXPECT_EQ(::GetFocus(), setup->RxDBGrid1);
  Key(::GetFocus(), VK_UP);
  EXPECT_EQ(setup->CurrentRow(), 0);
  Close(*setup);
  EXPECT_EQ(Conversions(), Sj("\"元のTV局名\",\"新しいTV局名\",\r\n\"ＢＳ日テレ\",\"BS日テレ\",\r\n"
                              "\"ＷＯＷＯＷ\",\"WOWOW\",\r\n"));
}

// ytk.ini held by another program that lets nobody else write or replace
// it: the failure is said, and いいえ leaves the rows as they were, editable;
// once it is let go, closing saves. (A read-only ytk.ini is refused the same
// way on Windows; Wine, run as root here, replaces a read-only file, so only
// the held file shows it.)
TEST_F(SetupFormTest, AHeldSettingsFileLeavesTheRowsEditable) {
  WriteFileBytes(folder / "tvconvert.csv", Sj(kTwoRows));
  WriteFileBytes(folder / "ytk.ini", "[TSetup]\r\nmimozabs_fast_mode=True\r\n");
  auto setup = Open();
  const std::wstring ini = win32ui::WideFromUtf8(folder / "ytk.ini");
  HANDLE held = ::CreateFileW(ini.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  answer = false;
  Click(setup->isFastMode);
  // The dialog's own message box, answered as Enter answers it: by its
  // default button, いいえ, which keeps the edits.
  setup->confirm = [&](const std::string& question, DefaultAnswer byDefault) {
    questions.push_back(question);
    return realConfirm(question, byDefault);
  };
  pressedDefault = 0;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &PressEnterInTheBox);
  Close(*setup);
  ::KillTimer(nullptr, timer);
  EXPECT_EQ(pressedDefault, static_cast<UINT>(IDNO));
  EXPECT_FALSE(setup->Closed());
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].rfind("設定を保存できませんでした。", 0), 0u) << questions[0];
  EXPECT_NE(questions[0].find(FullPath(folder / "ytk.ini") + ": "), std::string::npos) << questions[0];
  setup->confirm = [this](const std::string& question, DefaultAnswer) {
    questions.push_back(question);
    return answer;
  };
  EXPECT_EQ(::GetFocus(), setup->RxDBGrid1);
  ASSERT_EQ(setup->Grid().RowCount(), 2);
  Key(setup->RxDBGrid1, VK_RIGHT);
  EditCell(*setup, L"BS日テレ3");
  EXPECT_EQ(setup->Grid().Cell(0, 1), Sj("BS日テレ3"));
  ::CloseHandle(held);
  Close(*setup);
  EXPECT_TRUE(setup->Closed());
  EXPECT_NE(Conversions().find(Sj("\"ＢＳ日テレ\",\"BS日テレ3\",\r\n")), std::string::npos) << Conversions();
  EXPECT_NE(Ini().find("mimozabs_fast_mode=False"), std::string::npos) << Ini();
}

// ytk.ini held by a program that shares nothing: the dialog says so (the
// whole path, the reason) and offers to read it again; the settings'
// controls cannot be changed, and closing writes nothing over the file.
TEST_F(SetupFormTest, AnUnreadableSettingsFileIsToldAndNeverWritten) {
  const std::string ini = "[TSetup]\r\nmimozabs_fast_mode=False\r\n";
  WriteFileBytes(folder / "ytk.ini", ini);
  const HeldFileWait shortWaits({}, {}, 50);
  std::optional<testing::FileHolder> holder;
  holder.emplace(folder / "ytk.ini", testing::Sharing::kNone);
  ASSERT_TRUE(holder->Holding());
  answer = false;
  auto setup = Open();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].rfind(std::string(ui_text::kSettingsUnreadable) + "\n" + FullPath(folder / "ytk.ini") + ": ", 0),
            0u)
      << questions[0];
  for (HWND control : {setup->isFastMode, setup->EditSiteBase, setup->EditXmltvFile, setup->ButtonBrowse}) {
    EXPECT_FALSE(::IsWindowEnabled(control));
  }
  EXPECT_EQ(::SendMessageW(setup->isFastMode, BM_GETCHECK, 0, 0), BST_CHECKED);
  Close(*setup);
  EXPECT_TRUE(setup->Closed());
  holder.reset();
  EXPECT_EQ(Ini(), ini);
}

// An unreadable tvconvert.csv is said, naming the file; the grid then takes
// no edits and closing asks nothing.
TEST_F(SetupFormTest, AnUnreadableTableIsToldAndTheGridIsReadOnly) {
  std::filesystem::create_directories(portable::PathOf(folder / "tvconvert.csv"));
  auto setup = Open();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("TV局名の変換表を読み込めませんでした。", 0), 0u) << messages[0];
  EXPECT_NE(messages[0].find("tvconvert.csv"), std::string::npos) << messages[0];
  EXPECT_EQ(::GetFocus(), setup->RxDBGrid1);
  Key(setup->RxDBGrid1, VK_INSERT);
  Key(setup->RxDBGrid1, VK_F2);
  EXPECT_EQ(setup->Grid().RowCount(), 0);
  EXPECT_EQ(setup->Editor(), nullptr);
  Close(*setup);
  EXPECT_TRUE(setup->Closed());
  EXPECT_TRUE(questions.empty());
}

// The two fields below the grid: shown from ytk.ini, a refused address keeps
// the dialog open with the field focused, the browse button fills the file's
// box, and closing writes both.
TEST_F(SetupFormTest, TheAddressFieldsRoundTrip) {
  WriteFileBytes(folder / "ytk.ini", "[TSetup]\r\nmimozabs_site_base=http://127.0.0.1:8000\r\n");
  auto setup = Open();
  EXPECT_EQ(win32ui::WindowText(setup->EditSiteBase), L"http://127.0.0.1:8000");
  EXPECT_EQ(win32ui::WindowText(setup->LabelXmltvFile), L"XMLTVファイル");
  ::SetWindowTextW(setup->EditSiteBase, L"listings.example");
  Close(*setup);
  EXPECT_FALSE(setup->Closed());
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(::GetFocus(), setup->EditSiteBase);
  ::SetWindowTextW(setup->EditSiteBase, L"https://listings.example");
  setup->chooseFile = [](const std::wstring&) { return std::wstring(L"C:\\番組\\guide.xml"); };
  Click(setup->ButtonBrowse);
  EXPECT_EQ(win32ui::WindowText(setup->EditXmltvFile), L"C:\\番組\\guide.xml");
  Close(*setup);
  EXPECT_TRUE(setup->Closed());
  EXPECT_NE(Ini().find("mimozabs_site_base=https://listings.example\r\n"), std::string::npos) << Ini();
  EXPECT_NE(Ini().find(Sj("mimozabs_xmltv_file=C:\\番組\\guide.xml\r\n")), std::string::npos) << Ini();
}

// The grid's first widths fit its width beside a vertical scroll bar, and
// at the smallest size the check box ends before the close button.
TEST_F(SetupFormTest, ColumnsFitAndNothingOverlapsAtTheSmallestSize) {
  auto setup = Open();
  RECT grid{};
  ::GetClientRect(setup->RxDBGrid1, &grid);
  const int widths = static_cast<int>(::SendMessageW(setup->RxDBGrid1, LVM_GETCOLUMNWIDTH, 0, 0) +
                                      ::SendMessageW(setup->RxDBGrid1, LVM_GETCOLUMNWIDTH, 1, 0));
  EXPECT_LE(widths, grid.right - ::GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_GT(widths, grid.right - ::GetSystemMetrics(SM_CXVSCROLL) - 4);
  ::SetWindowPos(setup->Window(), nullptr, 0, 0, 10, 10, SWP_NOMOVE | SWP_NOZORDER);
  RECT outer{};
  ::GetWindowRect(setup->Window(), &outer);
  EXPECT_EQ(outer.right - outer.left, 326);
  EXPECT_EQ(outer.bottom - outer.top, 100 + 58);
  const RECT check = PlaceOf(setup->isFastMode);
  const RECT close = PlaceOf(setup->ButtonClose);
  EXPECT_LT(check.right, close.left);
  EXPECT_NE(win32ui::WindowText(setup->isFastMode).find(L'\n'), std::wstring::npos);
  const RECT path = PlaceOf(setup->EditXmltvFile);
  const RECT browse = PlaceOf(setup->ButtonBrowse);
  EXPECT_LT(path.right, browse.left);
  EXPECT_GT(path.right - path.left, 40);
  KeepScreenshot(setup->Window(), "win32_setup_smallest.png");
  Close(*setup);
}

// In /c mode an error in a handler is the dialog's: the rows are saved, the
// error is logged (the log started for it) and shown once, and the dialog
// closes.
TEST_F(SetupFormTest, AnErrorInAHandlerIsSavedLoggedAndShownOnce) {
  WriteFileBytes(folder / "tvconvert.csv", Sj(kTwoRows));
  RecordingLog log;
  int started = 0;
  TSetup setup(Program(), [&]() -> LogSink* {
    ++started;
    return &log;
  });
  setup.confirm = [](const std::string&, DefaultAnswer) -> bool { throw std::runtime_error("broken question"); };
  setup.tell = [this](const std::string& message) { messages.push_back(message); };
  setup.Show();
  PumpFor(30);
  Key(setup.RxDBGrid1, VK_RIGHT);
  EditCell(setup, L"BS日テレ4");
  CtrlKey(setup.RxDBGrid1, VK_DELETE);  // the question throws
  EXPECT_TRUE(PumpUntil([&] { return setup.Closed(); }, 5000));
  EXPECT_EQ(started, 1);
  EXPECT_EQ(log.lines, std::vector<std::string>{"ERROR broken question"});
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("broken question"), std::string::npos) << messages[0];
  EXPECT_NE(Conversions().find(Sj("\"ＢＳ日テレ\",\"BS日テレ4\",\r\n")), std::string::npos) << Conversions();
}

TEST_F(SetupFormTest, PlacementAndSizeAreKeptAndTheButtonsStayRight) {
  {
    auto setup = Open();
    RECT place{};
    ::GetWindowRect(setup->Window(), &place);
    EXPECT_EQ(place.left, 260);
    EXPECT_EQ(place.top, 107);
    EXPECT_EQ(place.right - place.left, 405);
    EXPECT_EQ(place.bottom - place.top, 331 + 58);  // the designed size and the band below the grid
    ::SetWindowPos(setup->Window(), nullptr, 150, 90, 500, 400, SWP_NOZORDER);
    RECT client{};
    ::GetClientRect(setup->Window(), &client);
    const RECT close = PlaceOf(setup->ButtonClose);
    EXPECT_EQ(client.right - close.left, 397 - 279);
    const RECT grid = PlaceOf(setup->RxDBGrid1);
    EXPECT_EQ(grid.right, client.right);
    EXPECT_EQ(grid.bottom, client.bottom - 58);
    const RECT browse = PlaceOf(setup->ButtonBrowse);
    EXPECT_EQ(browse.right, client.right - 8);
    EXPECT_EQ(browse.bottom, client.bottom - 58 + 33 + 21);
    // Grown and shrunk again: the header keeps no divider lines from before.
    ::SetWindowPos(setup->Window(), nullptr, 0, 0, 700, 400, SWP_NOMOVE | SWP_NOZORDER);
    PumpFor(100);
    ::SetWindowPos(setup->Window(), nullptr, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER);
    KeepScreenshot(setup->Window(), "win32_setup_resized.png");
    Close(*setup);
  }
  auto again = Open();
  RECT place{};
  ::GetWindowRect(again->Window(), &place);
  EXPECT_EQ(place.left, 150);
  EXPECT_EQ(place.top, 90);
  EXPECT_EQ(place.right - place.left, 500);
  EXPECT_EQ(place.bottom - place.top, 400);
  // Closed maximized: it opens maximized, and its normal place is the kept one.
  ::ShowWindow(again->Window(), SW_MAXIMIZE);
  PumpFor(10);
  Close(*again);
  auto maximized = Open();
  EXPECT_TRUE(::IsZoomed(maximized->Window()));
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  ::GetWindowPlacement(maximized->Window(), &placement);
  EXPECT_EQ(placement.rcNormalPosition.left, 150);
  EXPECT_EQ(placement.rcNormalPosition.right - placement.rcNormalPosition.left, 500);
  ::ShowWindow(maximized->Window(), SW_RESTORE);
  PumpFor(10);
  Close(*maximized);
  auto restored = Open();
  EXPECT_FALSE(::IsZoomed(restored->Window()));
  Close(*restored);
}

}  // namespace
}  // namespace mimozabs::win32test
