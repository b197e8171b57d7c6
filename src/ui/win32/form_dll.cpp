#include "ui/win32/form_dll.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "ui/common/addresses.h"
#include "ui/common/bmp_picture.h"
#include "ui/common/focus_order.h"
#include "ui/common/region_data.h"
#include "ui/common/window_layout.h"
#include "ui/common/window_texts.h"
#include "ui/win32/about_form.h"
#include "ui/win32/glyph_button.h"
#include "ui/win32/message_pump.h"
#include "ui/win32/shell_open.h"
#include "ui/win32/ui_resources.h"
#include "ui/win32/window_fonts.h"
#include "ui/win32/window_placement.h"

namespace mimozabs::win32ui {
namespace {

namespace layout = ui_layout;

const wchar_t* const kClassName = L"TFormDLL";

// The folder picture as the resource holds it: a bitmap file.
struct FolderPicture {
  const BITMAPINFO* info = nullptr;
  const void* bits = nullptr;
  int width = 0;
  int height = 0;
  ResourceBytes bytes;
};

FolderPicture LoadFolderPicture() {
  FolderPicture picture;
  picture.bytes = FolderPictureBytes();
  const ResourceBytes& b = picture.bytes;
  if (b.data == nullptr || b.size < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) return picture;
  BITMAPFILEHEADER file;
  std::memcpy(&file, b.data, sizeof file);
  if (file.bfType != 0x4D42 || file.bfOffBits >= b.size) return picture;
  picture.info = reinterpret_cast<const BITMAPINFO*>(b.data + sizeof(BITMAPFILEHEADER));
  picture.bits = b.data + file.bfOffBits;
  picture.width = picture.info->bmiHeader.biWidth;
  picture.height = std::abs(picture.info->bmiHeader.biHeight);
  return picture;
}

const FolderPicture& Picture() {
  static const FolderPicture picture = LoadFolderPicture();
  return picture;
}

Glyph GlyphOf(int id) {
  switch (id) {
    case TFormDLL::kIdPlay: return Glyph::Play;
    case TFormDLL::kIdSkip: return Glyph::Skip;
    case TFormDLL::kIdStop: return Glyph::Stop;
    case TFormDLL::kIdPause: return Glyph::Pause;
    case TFormDLL::kIdHome: return Glyph::Home;
    default: return Glyph::Info;
  }
}

}  // namespace

TFormDLL::TFormDLL(LogSink& log, TVersion version) : log_(log), version_(std::move(version)) {
  openAddress = [](const std::string& address) { OpenWithShell(address); };
  HICON icon = LoadProgramIcon(kMainIconName, 32);
  if (!Create(kClassName, WideFromUtf8(ui_text::kFormDllCaption).c_str(),
              WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX, WS_EX_APPWINDOW | WS_EX_CONTROLPARENT,
              CW_USEDEFAULT, CW_USEDEFAULT, layout::kFormDllWidth, layout::kFormDllHeight, nullptr, nullptr, icon)) {
    throw std::runtime_error("the progress window cannot be made");
  }
  FormCreate();
}

TFormDLL::~TFormDLL() {
  about_.reset();
  if (Window() != nullptr) RemoveDialogKeys(Window());
}

void TFormDLL::FormCreate() {
  dpi_ = WindowDpi(Window());
  MakeControls();
  LayOut();
  AddDialogKeys(Window());
  try {
    ApplyRegion();
  } catch (...) {
    // A window that could not be made runs no pass: the error goes to the
    // log and the window closes at its first activation.
    LogCurrentError(log_);
    create_failed_ = true;
  }
  if (!RestoreWindowPlacement(Window(), kClassName, false)) CentreOnScreen(Window());
}

RECT TFormDLL::Box(int left, int top, int width, int height) const {
  return {Scaled(left, dpi_), Scaled(top, dpi_), Scaled(left + width, dpi_), Scaled(top + height, dpi_)};
}

void TFormDLL::MakeControls() {
  title_font_ = MakeWindowFont(layout::kTitlePixels, dpi_);
  text_font_ = MakeWindowFont(layout::kTextPixels, dpi_);
  HWND self = Window();
  const RECT none{0, 0, 1, 1};
  // Made in focus order: pause, stop, skip, resume, home, about.
  ButtonPause = CreateGlyphButton(self, kIdPause, WideFromUtf8(ui_text::kPause), none, text_font_.get());
  ButtonStop = CreateGlyphButton(self, kIdStop, WideFromUtf8(ui_text::kStop), none, text_font_.get());
  ButtonSkip = CreateGlyphButton(self, kIdSkip, WideFromUtf8(ui_text::kSkip), none, text_font_.get());
  ButtonPlay = CreateGlyphButton(self, kIdPlay, WideFromUtf8(ui_text::kPlay), none, text_font_.get());
  ButtonHome = CreateGlyphButton(self, kIdHome, L"", none, text_font_.get());
  ButtonAbout = CreateGlyphButton(self, kIdAbout, L"", none, text_font_.get());
  ProgressBar1 = ::CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE | PBS_SMOOTH, 0, 0, 1, 1, self,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdProgress)),
                                   ::GetModuleHandleW(nullptr), nullptr);
  ::SendMessageW(ProgressBar1, PBM_SETRANGE32, 0, 100);
  ::SendMessageW(ProgressBar1, PBM_SETPOS, 0, 0);
  ::EnableWindow(ButtonPlay, FALSE);
  focus_ = ButtonPause;

  tooltip_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, self, nullptr,
                               ::GetModuleHandleW(nullptr), nullptr);
  for (auto [button, hint] : {std::pair{ButtonHome, ui_text::kHomeHint}, std::pair{ButtonAbout, ui_text::kAboutHint}}) {
    std::wstring text = WideFromUtf8(hint);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = self;
    tool.uId = reinterpret_cast<UINT_PTR>(button);
    tool.lpszText = text.data();
    ::SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

void TFormDLL::LayOut() {
  const auto place = [this](HWND control, const layout::Box& box) {
    const RECT r = Box(box.left, box.top, box.width, box.height);
    ::MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  };
  place(ButtonPlay, layout::kButtonPlay);
  place(ButtonSkip, layout::kButtonSkip);
  place(ButtonStop, layout::kButtonStop);
  place(ButtonPause, layout::kButtonPause);
  place(ButtonHome, layout::kButtonHome);
  place(ButtonAbout, layout::kButtonAbout);
  place(ProgressBar1, layout::kProgressBar1);
  progress_.SetWidth(Scaled(layout::kProgressBar1.width, dpi_));
  ::SetWindowPos(Window(), nullptr, 0, 0, Scaled(layout::kFormDllWidth, dpi_), Scaled(layout::kFormDllHeight, dpi_),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The shape: the picture's region data block, given to the system at the
// window's scale; the window owns the region from then on.
void TFormDLL::ApplyRegion() {
  const ResourceBytes& bytes = Picture().bytes;
  if (bytes.data == nullptr) throw RegionError(region_message::kNoBitmap);
  RegionPicture picture;
  std::string why;
  if (!ReadBmpPicture(bytes.data, bytes.size, picture, why)) throw RegionError(region_message::kNoBitmap);
  const std::vector<unsigned char> block = BuildRegionData(picture);
  XFORM scale{};
  scale.eM11 = scale.eM22 = static_cast<FLOAT>(dpi_) / 96.0f;
  RegionHolder region(::ExtCreateRegion(dpi_ == 96 ? nullptr : &scale, static_cast<DWORD>(block.size()),
                                        reinterpret_cast<const RGNDATA*>(block.data())));
  if (!region) throw RegionError(region_message::kCannotCreate);
  if (::SetWindowRgn(Window(), region.get(), FALSE) == 0) throw RegionError(region_message::kCannotCreate);
  region.Release();
}

void TFormDLL::Show() {
  ::ShowWindow(Window(), SW_SHOWNORMAL);
  ::UpdateWindow(Window());
  // Shown, then idle: the start where the system never activates the window.
  if (!activated_) ::PostMessageW(Window(), kStartPass, 0, 0);
}

// --- PassView ---------------------------------------------------------------

void TFormDLL::SetPhaseText(const std::string& text) {
  phase_ = text;
  phase_wide_ = WideFromSjis(text);
  const RECT box = Box(layout::kLabel1.left, layout::kLabel1.top, layout::kLabel1.width, layout::kLabel1.height);
  ::InvalidateRect(Window(), &box, FALSE);
}

void TFormDLL::InvalidateLabel2() {
  // The label sizes itself: everything right of it up to the progress bar.
  RECT box = Box(layout::kLabel2.left, layout::kLabel2.top - 2, layout::kFormDllWidth - layout::kLabel2.left,
                 layout::kProgressBar1.top - layout::kLabel2.top + 2);
  ::InvalidateRect(Window(), &box, FALSE);
}

void TFormDLL::SetDetailText(const std::string& text) {
  detail_ = text;
  detail_wide_ = WideFromSjis(text);
  InvalidateLabel2();
}

// The bar's rule (ui/common/progress_scale.h): the control hears of a new
// position only when the bar it draws moves.
void TFormDLL::SetProgressRange(int minimum, int maximum) {
  progress_.SetRange(minimum, maximum);
  const ProgressScale& scale = progress_.Scale();
  ::SendMessageW(ProgressBar1, PBM_SETRANGE32, static_cast<WPARAM>(scale.BarMinimum()), scale.BarMaximum());
  TellProgressBar();
}

void TFormDLL::SetProgressPosition(int position) {
  if (progress_.SetPosition(position, std::chrono::steady_clock::now())) TellProgressBar();
}

void TFormDLL::TellProgressBar() {
  ::SendMessageW(ProgressBar1, PBM_SETPOS, static_cast<WPARAM>(progress_.Shown()), 0);
}

int TFormDLL::ProgressPosition() const { return static_cast<int>(::SendMessageW(ProgressBar1, PBM_GETPOS, 0, 0)); }

HWND TFormDLL::Button(TransportButton button) const { return Buttons().Of(button); }

FormDllButtons<HWND> TFormDLL::Buttons() const {
  return {ButtonPause, ButtonStop, ButtonSkip, ButtonPlay, ButtonHome, ButtonAbout};
}

void TFormDLL::SetButtonEnabled(TransportButton button, bool enabled) {
  HWND control = Button(button);
  // A disabled window loses the focus to nobody, and the keyboard would be
  // dead: the focus moves on first.
  if (!enabled) MoveFocusFrom(control);
  ::EnableWindow(control, enabled ? TRUE : FALSE);
}

void TFormDLL::MoveFocusFrom(HWND control) {
  const bool focused = ::GetFocus() == control;
  if (!focused && focus_ != control) return;
  const auto next = Buttons().FocusAfter(control, [](HWND b) { return ::IsWindowEnabled(b) != 0; });
  focus_ = next.value_or(nullptr);
  if (focused) ::SetFocus(focus_ != nullptr ? focus_ : Window());
}

bool TFormDLL::ButtonEnabled(TransportButton button) const { return ::IsWindowEnabled(Button(button)) != 0; }

void TFormDLL::Repaint() {
  if (Window() != nullptr) ::RedrawWindow(Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void TFormDLL::ProcessPendingMessages() {
  if (progress_.Due(std::chrono::steady_clock::now())) TellProgressBar();
  PumpPendingMessages();
  last_pump_ = std::chrono::steady_clock::now();
}

void TFormDLL::ProcessPendingMessagesBetweenItems() {
  if (std::chrono::steady_clock::now() - last_pump_ < kItemPumpInterval) return;
  ProcessPendingMessages();
}

// --- Buttons ----------------------------------------------------------------

void TFormDLL::ButtonHomeClick() { openAddress(kListingsHomePage); }

void TFormDLL::ButtonAboutClick() {
  if (about_ == nullptr) {
    about_ = std::make_unique<TAboutForm>(version_, Window());
    about_->openAddress = [this](const std::string& address) { openAddress(address); };
  }
  about_->ShowNonModal();
}

void TFormDLL::PressStopByKey() {
  if (::IsWindowEnabled(ButtonStop)) OnCommand(kIdStop, ButtonStop);
}

void TFormDLL::OnCommand(int id, HWND control) {
  // A disabled button is not pressed (Esc reaches the stop button that way).
  if (control != nullptr && !::IsWindowEnabled(control)) return;
  const auto driven = [this](void (PassDriver::*click)()) {
    Guarded(log_, [this, click] {
      if (driver_ != nullptr) (driver_->*click)();
    });
  };
  switch (id) {
    case kIdPause: driven(&PassDriver::ButtonPauseClick); break;
    case kIdPlay: driven(&PassDriver::ButtonPlayClick); break;
    case kIdSkip: driven(&PassDriver::ButtonSkipClick); break;
    case kIdStop: driven(&PassDriver::ButtonStopClick); break;
    case kIdHome: Guarded(log_, [this] { ButtonHomeClick(); }); break;
    case kIdAbout: Guarded(log_, [this] { ButtonAboutClick(); }); break;
    default: break;
  }
}

// --- Window events ----------------------------------------------------------

void TFormDLL::FirstActivation() {
  if (activated_ || closed_) return;
  activated_ = true;
  running_ = true;
  Guarded(log_, [this] {
    if (driver_ != nullptr && !create_failed_) driver_->FormActivate();
  });
  running_ = false;
  for (TransportButton button : {TransportButton::Play, TransportButton::Stop, TransportButton::Skip, TransportButton::Pause}) {
    SetButtonEnabled(button, false);
  }
  if (Window() != nullptr) ::SendMessageW(Window(), WM_CLOSE, 0, 0);
}

void TFormDLL::OnClose() {
  Guarded(log_, [this] {
    if (driver_ != nullptr) driver_->FormClose();
  });
  // Closed by the user during the pass: the stop flag is set and the pass
  // winds down; the window closes when it has ended.
  if (running_) return;
  closed_ = true;
  SaveWindowPlacement(Window(), kClassName);
  if (about_ != nullptr) about_->Hide();
  ::DestroyWindow(Window());
}

void TFormDLL::Paint() {
  PaintScope paint(Window());
  RECT client{};
  ::GetClientRect(Window(), &client);
  BufferedPaint buffer(paint.dc(), client.right, client.bottom);
  HDC dc = buffer.dc();
  const FolderPicture& picture = Picture();
  if (picture.info != nullptr) {
    ::SetStretchBltMode(dc, COLORONCOLOR);
    ::StretchDIBits(dc, 0, 0, client.right, client.bottom, 0, 0, picture.width, picture.height, picture.bits,
                    picture.info, DIB_RGB_COLORS, SRCCOPY);
  } else {
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
  }
  ::SetBkMode(dc, TRANSPARENT);
  {
    Selected font(dc, title_font_.get());
    ::SetTextColor(dc, RGB(0, 0, 128));
    const std::wstring title = WideFromUtf8(ui_text::kFormDllTitle);
    RECT at = Box(layout::kRxLabel1.left, layout::kRxLabel1.top, 0, 0);
    ::DrawTextW(dc, title.c_str(), -1, &at, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
    ::SetTextColor(dc, RGB(0, 0, 0));
    RECT phase = Box(layout::kLabel1.left, layout::kLabel1.top, layout::kLabel1.width, layout::kLabel1.height);
    ::DrawTextW(dc, phase_wide_.c_str(), -1, &phase, DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
  }
  {
    Selected font(dc, text_font_.get());
    RECT detail = Box(layout::kLabel2.left, layout::kLabel2.top, 0, 0);
    ::DrawTextW(dc, detail_wide_.c_str(), -1, &detail, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
  }
  buffer.Finish();
}

LRESULT TFormDLL::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kStartPass: FirstActivation(); return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = ::GetFocus();
        if (focus != nullptr && ::IsChild(Window(), focus)) focus_ = focus;
      } else {
        if (focus_ != nullptr && !::IsWindowEnabled(focus_)) MoveFocusFrom(focus_);
        if (focus_ != nullptr) ::SetFocus(focus_);
        if (!activated_) ::PostMessageW(Window(), kStartPass, 0, 0);
      }
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // Esc presses stop wherever the focus is (also nowhere: the keys then
      // come to the window itself).
      if (wParam == VK_ESCAPE) {
        PressStopByKey();
        return 0;
      }
      return Default(message, wParam, lParam);
    case WM_NCHITTEST: {
      // The body drags the window; a point outside the shape is not ours.
      const LRESULT hit = Default(message, wParam, lParam);
      return hit == HTNOWHERE ? hit : HTCAPTION;
    }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(); return 0;
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) OnCommand(LOWORD(wParam), reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      DrawGlyphButton(*item, GlyphOf(static_cast<int>(item->CtlID)), dpi_);
      return TRUE;
    }
    case WM_DPICHANGED: {
      dpi_ = HIWORD(wParam);
      title_font_ = MakeWindowFont(layout::kTitlePixels, dpi_);
      text_font_ = MakeWindowFont(layout::kTextPixels, dpi_);
      for (HWND button : {ButtonPause, ButtonStop, ButtonSkip, ButtonPlay, ButtonHome, ButtonAbout}) {
        ::SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(text_font_.get()), FALSE);
      }
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      ::SetWindowPos(Window(), nullptr, suggested->left, suggested->top, 0, 0,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
      LayOut();
      try {
        ApplyRegion();
      } catch (...) {
        LogCurrentError(log_);
      }
      ::InvalidateRect(Window(), nullptr, FALSE);
      return 0;
    }
    case WM_CLOSE: OnClose(); return 0;
    case WM_DESTROY:
      RemoveDialogKeys(Window());
      closed_ = true;
      if (quit_on_destroy_) ::PostQuitMessage(0);
      return 0;
    default: return Default(message, wParam, lParam);
  }
}

}  // namespace mimozabs::win32ui
