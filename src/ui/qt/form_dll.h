// TFormDLL: the progress window. A frameless window in the shape of its folder
// picture, with the phase and detail texts, the progress bar, the transport
// buttons and the home and about buttons. It is the pass's view; its events
// go to the pass controller through a PassDriver. On its first activation it
// runs the pass and then closes itself, whatever way the pass ended.
#pragma once

#include <QLabel>
#include <QPoint>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <string>

#include "core/log_sink.h"
#include "core/pass_view.h"
#include "platform/version.h"
#include "ui/common/addresses.h"
#include "ui/common/focus_order.h"
#include "ui/common/pass_driver.h"
#include "ui/common/progress_scale.h"
#include "ui/common/window_layout.h"
#include "ui/qt/rgn.h"

namespace mimozabs {

class TAboutForm;

// The window's fonts, best first.
QStringList WindowFontFamilies();

class TFormDLL : public QWidget, public PassView {
 public:
  // `version` fills the about box; the log receives errors that escape.
  TFormDLL(LogSink& log, TVersion version, QWidget* parent = nullptr);
  ~TFormDLL() override;

  // The handlers' receiver; must be set before the window is shown.
  void SetDriver(PassDriver* driver) { driver_ = driver; }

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

  // The components, by their names.
  TRgn* Rgn1;
  QLabel* RxLabel1;
  QLabel* Label1;
  QLabel* Label2;
  QProgressBar* ProgressBar1;
  QPushButton* ButtonPlay;
  QPushButton* ButtonSkip;
  QPushButton* ButtonStop;
  QPushButton* ButtonPause;
  QPushButton* ButtonHome;
  QPushButton* ButtonAbout;

  // True once the first activation has started the pass.
  bool Activated() const { return activated_; }
  // True while the pass runs.
  bool PassRunning() const { return running_; }
  // The about box once the about button has made it.
  TAboutForm* AboutForm() const { return about_; }

  void ButtonHomeClick();
  void ButtonAboutClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void FormCreate();
  void FirstActivation();
  QPushButton* Button(TransportButton button) const;
  FormDllButtons<QPushButton*> Buttons() const;
  // Runs one handler of the driver; an error is logged, never passed on.
  template <typename Handler>
  void Guarded(Handler handler);
  void RestorePlacement();
  void SavePlacement() const;

  LogSink& log_;
  TVersion version_;
  PassDriver* driver_ = nullptr;
  TAboutForm* about_ = nullptr;
  std::string detail_;
  ProgressBarRule progress_{ui_layout::kProgressBar1.width};
  bool activated_ = false;
  bool running_ = false;
  bool closed_ = false;
  bool create_failed_ = false;
  bool placement_restored_ = false;
  bool dragging_ = false;
  QPoint drag_offset_;
};

}  // namespace mimozabs
