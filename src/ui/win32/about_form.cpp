/*
 * Builds the about box from static labels, one button and a picture it paints itself. The
 * constructor makes the brush and the window, learns the window's dpi and corrects the size;
 * FormCreate then makes the fonts, tooltip and controls, and ShowVersionInfo fills in the version
 * texts and the picture. Positions come from the layout constants and are scaled by dpi_. Clicks
 * come back as WM_COMMAND, and the links end in openAddress. Closing only hides the window, so it
 * can be shown again with its contents intact.
 */
#include "ui/win32/about_form.h"

#include <algorithm>
#include <stdexcept>

#include "ui/common/addresses.h"
#include "ui/common/window_layout.h"
#include "ui/common/window_texts.h"
#include "ui/win32/message_pump.h"
#include "ui/win32/shell_open.h"
#include "ui/win32/ui_resources.h"
#include "ui/win32/window_fonts.h"

namespace mimozabs::win32ui {
namespace {

namespace layout = ui_layout;

const wchar_t* const kClassName = L"TAboutForm";
constexpr COLORREF kBackground = RGB(layout::kAboutRed, layout::kAboutGreen, layout::kAboutBlue);
constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr COLORREF kLinkBlue = RGB(0, 0, 255);

}  // namespace

TAboutForm::TAboutForm(const TVersion& version, HWND owner) : owner_(owner) {
  openAddress = [](const std::string& address) { OpenWithShell(address); };
  // Made before the window, because painting messages that use the brush can come as soon as the
  // window exists.
  background_.Reset(::CreateSolidBrush(kBackground));
  constexpr DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  constexpr DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  // This size is provisional: the dpi can be asked only of a window that exists, and the real size
  // is set below.
  if (!Create(kClassName, WideFromUtf8(ui_text::kAboutCaption).c_str(), style, exStyle, CW_USEDEFAULT,
              CW_USEDEFAULT, layout::kAboutWidth, layout::kAboutHeight, owner, nullptr)) {
    throw std::runtime_error("the about box cannot be made");
  }
  dpi_ = WindowDpi(Window());
  // The layout size is the client area, and AdjustWindowRectEx grows it by caption and frame. Left
  // and top become negative, so the width is a difference: a client 300 wide with 3 on each side
  // runs from -3 to 303, which is 306.
  RECT outer{0, 0, Scaled(layout::kAboutWidth, dpi_), Scaled(layout::kAboutHeight, dpi_)};
  ::AdjustWindowRectEx(&outer, style, FALSE, exStyle);
  ::SetWindowPos(Window(), nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  AddDialogKeys(Window());
  FormCreate(version);
}

TAboutForm::~TAboutForm() {
  // The base destructor clears the object pointer before it destroys the window, so no message
  // handler here could do this later. The handle is null when the window already went together
  // with its owner.
  if (Window() != nullptr) RemoveDialogKeys(Window());
}

// Needs both fonts and the tooltip window to exist. The 10 x 10 size is a placeholder until
// FitToText runs. SS_NOTIFY is what makes a static control report clicks and take part in mouse
// hit testing, so only links get it.
HWND TAboutForm::Label(int id, const std::wstring& text, int left, int top, bool link) {
  HWND label = ::CreateWindowExW(0, WC_STATICW, text.c_str(), WS_CHILD | WS_VISIBLE | SS_NOPREFIX | (link ? SS_NOTIFY : 0),
                                 Scaled(left, dpi_), Scaled(top, dpi_), 10, 10, Window(),
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
  ::SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(link ? link_font_.get() : font_.get()), FALSE);
  if (link) {
    std::wstring hint = WideFromUtf8(ui_text::kLinkHint);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // The tool is named by its window handle, not by a rectangle, and the tooltip watches the
    // label's mouse messages itself, so nothing has to be relayed to it.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = Window();
    tool.uId = reinterpret_cast<UINT_PTR>(label);
    tool.lpszText = hint.data();
    ::SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  return label;
}

// A label sizes itself to its text.
static void FitToText(HWND label) {
  HDC dc = ::GetDC(label);
  // A fresh DC holds the system font; measuring with it would give the wrong size.
  HFONT font = reinterpret_cast<HFONT>(::SendMessageW(label, WM_GETFONT, 0, 0));
  RECT size{0, 0, 0, 0};
  {
    // The inner block puts the old font back before the DC is released.
    Selected select(dc, font);
    // DT_CALCRECT draws nothing and only sets the rectangle to the text's extent. An extent of 0
    // is raised to 1 below.
    const std::wstring text = WindowText(label);
    ::DrawTextW(dc, text.c_str(), -1, &size, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  }
  ::ReleaseDC(label, dc);
  ::SetWindowPos(label, nullptr, 0, 0, std::max<LONG>(size.right, 1), std::max<LONG>(size.bottom, 1),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TAboutForm::FormCreate(const TVersion& version) {
  // Fonts and tooltip come first, as Label uses them for each control it makes.
  font_ = MakeWindowFont(PointsToPixels(layout::kDialogPoints), dpi_);
  link_font_ = MakeWindowFont(PointsToPixels(layout::kDialogPoints), dpi_, true);
  tooltip_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Window(), nullptr,
                               ::GetModuleHandleW(nullptr), nullptr);
  // These three start empty; ShowVersionInfo sets their texts.
  LabelTitle = Label(kIdTitle, L"", layout::kLabelTitle.left, layout::kLabelTitle.top, false);
  LabelVersion = Label(kIdVersion, L"", layout::kLabelVersion.left, layout::kLabelVersion.top, false);
  LabelCopyLeft = Label(kIdCopyLeft, L"", layout::kLabelCopyLeft.left, layout::kLabelCopyLeft.top, false);
  Label2 = Label(kIdLabel2, WideFromUtf8(ui_text::kLatestVersion), layout::kAboutLabel2.left, layout::kAboutLabel2.top,
                 false);
  Label3 = Label(kIdLabel3, WideFromUtf8(kMakerHomePage), layout::kAboutLabel3.left, layout::kAboutLabel3.top, true);
  Label1 = Label(kIdLabel1, WideFromUtf8(ui_text::kSupportNote), layout::kAboutLabel1.left, layout::kAboutLabel1.top,
                 false);
  Label4 = Label(kIdLabel4, WideFromUtf8(kSupportBoard), layout::kAboutLabel4.left, layout::kAboutLabel4.top, true);
  const layout::Box& ok = layout::kBtnCancel;
  // With IDOK as its id, the button arrives in HandleMessage as the same command that closes a
  // dialog.
  BtnCancel = ::CreateWindowExW(0, WC_BUTTONW, WideFromUtf8(ui_text::kOk).c_str(),
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, Scaled(ok.left, dpi_),
                                Scaled(ok.top, dpi_), Scaled(ok.width, dpi_), Scaled(ok.height, dpi_), Window(),
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), ::GetModuleHandleW(nullptr),
                                nullptr);
  ::SendMessageW(BtnCancel, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  // Only the labels whose text is already final; the other three are fitted once their texts are
  // set.
  for (HWND label : {Label2, Label3, Label1, Label4}) FitToText(label);
  ShowVersionInfo(version);
}

void TAboutForm::ShowVersionInfo(const TVersion& version) {
  // The icon at its own size on the box's colour, then that picture
  // stretched to 64 x 64 as a plain copy of pixels.
  HDC screen = ::GetDC(Window());
  MemoryDc sub(screen);
  MemoryDc main(screen);
  // Both bitmaps are made from the window's DC. A new memory DC holds a monochrome bitmap, and one
  // made to match it would lose the colours.
  BitmapHolder subPicture(::CreateCompatibleBitmap(screen, layout::kIconSize, layout::kIconSize));
  image_main_.Reset(::CreateCompatibleBitmap(screen, layout::kImageMain.width, layout::kImageMain.height));
  ::ReleaseDC(Window(), screen);
  {
    // The block ends the selections before subPicture is deleted, and leaves image_main_ free for
    // WM_PAINT: a bitmap can be selected into only one DC at a time.
    Selected s(sub.get(), subPicture.get());
    const RECT all{0, 0, layout::kIconSize, layout::kIconSize};
    ::FillRect(sub.get(), &all, background_.get());
    // Without the icon the picture stays a plain square in the box's colour.
    if (HICON icon = LoadProgramIcon(kMainIconName, layout::kIconSize)) {
      ::DrawIconEx(sub.get(), 0, 0, icon, layout::kIconSize, layout::kIconSize, 0, nullptr, DI_NORMAL);
      ::DestroyIcon(icon);
    }
    Selected m(main.get(), image_main_.get());
    ::SetStretchBltMode(main.get(), COLORONCOLOR);
    ::StretchBlt(main.get(), 0, 0, layout::kImageMain.width, layout::kImageMain.height, sub.get(), 0, 0,
                 layout::kIconSize, layout::kIconSize, SRCCOPY);
  }
  ::SetWindowTextW(LabelTitle, WideFromSjis(version.ProductName).c_str());
  ::SetWindowTextW(LabelVersion, (WideFromUtf8(ui_text::kVersionPrefix) + WideFromSjis(version.FileVersion)).c_str());
  ::SetWindowTextW(LabelCopyLeft,
                   (WideFromUtf8(ui_text::kAuthorPrefix) + WideFromSjis(version.LegalCopyright)).c_str());
  // Fitted again here because their size depends on the texts just set.
  for (HWND label : {LabelTitle, LabelVersion, LabelCopyLeft}) FitToText(label);
}

void TAboutForm::ShowNonModal() {
  // Centred once only, so a box the user has moved comes back where it was left. For an owner from
  // 100 to 500 and a box 200 wide, left is (100 + 500 - 200) / 2 = 200, with 100 free on each
  // side.
  if (!placed_ && owner_ != nullptr) {
    RECT over{};
    RECT self{};
    ::GetWindowRect(owner_, &over);
    ::GetWindowRect(Window(), &self);
    const int width = self.right - self.left;
    const int height = self.bottom - self.top;
    ::SetWindowPos(Window(), nullptr, (over.left + over.right - width) / 2, (over.top + over.bottom - height) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    placed_ = true;
  }
  ::ShowWindow(Window(), SW_SHOW);
  ::SetForegroundWindow(Window());
  ::SetFocus(BtnCancel);
}

void TAboutForm::Hide() {
  // The window is destroyed along with its owner window, while this object may live on.
  if (Window() != nullptr) ::ShowWindow(Window(), SW_HIDE);
}

void TAboutForm::Label3Click() { openAddress(kMakerHomePage); }

void TAboutForm::Label4Click() { openAddress(kSupportBoard); }

LRESULT TAboutForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
        // IDCANCEL has no button here; it is the command that dialog key handling sends for Esc.
        case IDCANCEL: BtnCancelClick(); return 0;
        case kIdLabel3:
          // Other notifications, such as the one for a double click, must not open the page a
          // second time.
          if (HIWORD(wParam) == STN_CLICKED) Label3Click();
          return 0;
        case kIdLabel4:
          if (HIWORD(wParam) == STN_CLICKED) Label4Click();
          return 0;
        default: return 0;
      }
    // Not passed to Default, which would destroy the window.
    case WM_CLOSE: Hide(); return 0;
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      const auto control = reinterpret_cast<HWND>(lParam);
      ::SetTextColor(dc, control == Label3 || control == Label4 ? kLinkBlue : kNavy);
      ::SetBkColor(dc, kBackground);
      // The system paints the label's background with this brush, so it must outlive the call;
      // background_ keeps it. It matches the text background colour, so no box shows around the
      // words.
      return reinterpret_cast<LRESULT>(background_.get());
    }
    case WM_SETCURSOR: {
      // The child under the mouse passes this message to its parent first. TRUE ends the handling,
      // so the arrow of the window class does not replace the hand.
      const auto over = reinterpret_cast<HWND>(wParam);
      if (over == Label3 || over == Label4) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
      }
      return Default(message, wParam, lParam);
    }
    case WM_ERASEBKGND: {
      RECT client{};
      ::GetClientRect(Window(), &client);
      ::FillRect(reinterpret_cast<HDC>(wParam), &client, background_.get());
      // Nonzero says the erasing is done; the class was registered without a brush.
      return 1;
    }
    case WM_PAINT: {
      PaintScope paint(Window());
      MemoryDc picture(paint.dc());
      // The kept picture has layout size and is stretched again to the window's scale: 64 becomes
      // 96 at 144 dpi.
      Selected select(picture.get(), image_main_.get());
      const layout::Box& box = layout::kImageMain;
      ::StretchBlt(paint.dc(), Scaled(box.left, dpi_), Scaled(box.top, dpi_), Scaled(box.width, dpi_),
                   Scaled(box.height, dpi_), picture.get(), 0, 0, box.width, box.height, SRCCOPY);
      return 0;
    }
    default: return Default(message, wParam, lParam);
  }
}

}  // namespace mimozabs::win32ui
