// TFormDLL on Windows: the progress window drawn with the Win32 API. A popup
// window without a frame in the shape of its folder picture (the region data
// block of the region builder, given to ExtCreateRegion and SetWindowRgn),
// the picture as its background, dragged by its body (WM_NCHITTEST answers
// HTCAPTION); the phase and detail texts, a common-controls progress bar,
// the transport buttons and the home and about buttons. It is the pass's view;
// its events go to the pass controller through a PassDriver. Its first
// activation (or shown, then idle) runs the pass once; then it closes itself.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/log_sink.h"
#include "core/pass_view.h"
#include "platform/version.h"
#include "ui/common/focus_order.h"
#include "ui/common/pass_driver.h"
#include "ui/common/progress_scale.h"
#include "ui/common/window_layout.h"
#include "ui/win32/base_window.h"
#include "ui/win32/gdi_holders.h"

namespace mimozabs::win32ui {

class TAboutForm;

class TFormDLL : public BaseWindow<TFormDLL>, public PassView {
 public:
  // Control ids; the stop button is the cancel button, so that Esc presses it.
  enum : int {
    kIdPause = 1001,
    kIdStop = IDCANCEL,
    kIdSkip = 1003,
    kIdPlay = 1004,
    kIdHome = 1005,
    kIdAbout = 1006,
    kIdProgress = 1007,
  };

  // Creates the window, hidden. `version` fills the about box; the log
  // receives errors that reach the window.
  TFormDLL(LogSink& log, TVersion version);
  ~TFormDLL() override;

  // The handlers' receiver; must be set before the window is shown.
  void SetDriver(PassDriver* driver) { driver_ = driver; }
  // The main window ends the message loop when it goes.
  void SetQuitOnDestroy(bool quit) { quit_on_destroy_ = quit; }
  // Shows the window; the pass starts from the first activation, or when
  // the messages waiting now have run.
  void Show();
  // Opens an address (UTF-8); the shell by default, replaced by tests.
  std::function<void(const std::string& address)> openAddress;

  // PassView. Texts are Shift-JIS.
  void SetPhaseText(const std::string& text) override;
  void SetDetailText(const std::string& text) override;
  std::string DetailText() const override { return detail_; }
  void SetProgressRange(int minimum, int maximum) override;
  void SetProgressPosition(int position) override;
  void SetButtonEnabled(TransportButton button, bool enabled) override;
  bool ButtonEnabled(TransportButton button) const override;
  void Repaint() override;
  void ProcessPendingMessages() override;
  // Under Wine every look at the message queue is a round trip to its
  // server (60 to 90 us, against about 1 us on Windows), which one look per
  // node made the biggest cost of the parse: between many small items the
  // queue is looked at once in kItemPumpInterval, which keeps the window as
  // alive as a look per item.
  void ProcessPendingMessagesBetweenItems() override;
  static constexpr std::chrono::milliseconds kItemPumpInterval{2};

  // The components, by their names (Label1 and Label2 are drawn on the
  // window, as labels are).
  HWND ProgressBar1 = nullptr;
  HWND ButtonPlay = nullptr;
  HWND ButtonSkip = nullptr;
  HWND ButtonStop = nullptr;
  HWND ButtonPause = nullptr;
  HWND ButtonHome = nullptr;
  HWND ButtonAbout = nullptr;
  std::string PhaseText() const { return phase_; }
  // The bar's position as the control shows it.
  int ProgressPosition() const;

  bool Activated() const { return activated_; }
  bool PassRunning() const { return running_; }
  // True once the window has closed (it is destroyed then).
  bool Closed() const { return closed_; }
  TAboutForm* AboutForm() const { return about_.get(); }

  void ButtonHomeClick();
  void ButtonAboutClick();

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // Posted to start the pass once the window is up.
  static constexpr UINT kStartPass = WM_APP + 1;

  void FormCreate();
  void MakeControls();
  void LayOut();
  void ApplyRegion();
  void FirstActivation();
  void OnClose();
  void OnCommand(int id, HWND control);
  void Paint();
  RECT Box(int left, int top, int width, int height) const;
  HWND Button(TransportButton button) const;
  FormDllButtons<HWND> Buttons() const;
  // `control` is about to be disabled: the focus (or the focus kept for the
  // next activation) goes to the next enabled control in the focus order.
  void MoveFocusFrom(HWND control);
  void PressStopByKey();
  void InvalidateLabel2();
  // Gives the control the position the bar's rule keeps.
  void TellProgressBar();

  LogSink& log_;
  TVersion version_;
  PassDriver* driver_ = nullptr;
  std::unique_ptr<TAboutForm> about_;
  UINT dpi_ = 96;
  FontHolder title_font_;  // 16 px: RxLabel1, Label1
  FontHolder text_font_;   // 12 px: the window, Label2
  HWND tooltip_ = nullptr;
  HWND focus_ = nullptr;
  std::wstring phase_wide_;
  std::string phase_;
  std::wstring detail_wide_;
  std::string detail_;
  ProgressBarRule progress_{ui_layout::kProgressBar1.width};
  bool activated_ = false;
  bool running_ = false;
  bool closed_ = false;
  bool create_failed_ = false;
  bool quit_on_destroy_ = false;
  std::chrono::steady_clock::time_point last_pump_{};
};

}  // namespace mimozabs::win32ui
