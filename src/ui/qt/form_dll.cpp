#include "ui/qt/form_dll.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <thread>

#include "ui/common/focus_order.h"
#include "ui/common/window_layout.h"
#include "ui/common/window_texts.h"
#include "ui/qt/about_form.h"
#include "ui/qt/plugin_application.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/window_placement.h"

namespace mimozabs {
namespace {

namespace layout = ui_layout;

QRect RectOf(const layout::Box& box) { return {box.left, box.top, box.width, box.height}; }
QPoint PlaceOf(const layout::Box& box) { return {box.left, box.top}; }

QFont PixelFont(int pixels) {
  QFont font;
  font.setFamilies(WindowFontFamilies());
  font.setPixelSize(pixels);
  return font;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, QStyle::StandardPixmap icon,
                        const layout::Box& box) {
  auto* button = new QPushButton(FromUtf8(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setIcon(parent->style()->standardIcon(icon, nullptr, button));
  button->setIconSize(QSize(16, 16));
  button->setGeometry(RectOf(box));
  button->setFocusPolicy(Qt::StrongFocus);
  return button;
}

}  // namespace

QStringList WindowFontFamilies() {
  QStringList families;
  for (const char* face : layout::kFontFaces) families << FromUtf8(face);
  return families;
}

TFormDLL::TFormDLL(LogSink& log, TVersion version, QWidget* parent)
    : QWidget(parent), log_(log), version_(std::move(version)) {
  setObjectName(QStringLiteral("TFormDLL"));
  setWindowTitle(FromUtf8(ui_text::kFormDllCaption));
  setFont(PixelFont(layout::kTextPixels));
  setFixedSize(layout::kFormDllWidth, layout::kFormDllHeight);

  Rgn1 = new TRgn(this);
  Rgn1->setObjectName(QStringLiteral("Rgn1"));
  Rgn1->move(0, 0);
  Rgn1->SetAutoSize(true);

  RxLabel1 = new QLabel(FromUtf8(ui_text::kFormDllTitle), this);
  RxLabel1->setObjectName(QStringLiteral("RxLabel1"));
  RxLabel1->setFont(PixelFont(layout::kTitlePixels));
  RxLabel1->setStyleSheet(QStringLiteral("color: navy; background: transparent;"));
  RxLabel1->move(PlaceOf(layout::kRxLabel1));
  RxLabel1->adjustSize();

  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setFont(PixelFont(layout::kTitlePixels));
  Label1->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
  Label1->setGeometry(RectOf(layout::kLabel1));

  Label2 = new QLabel(this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setFont(PixelFont(layout::kTextPixels));
  Label2->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
  Label2->move(PlaceOf(layout::kLabel2));
  Label2->adjustSize();

  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setGeometry(RectOf(layout::kProgressBar1));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  // A press on the bar is the bar's own, not a drag of the window.
  ProgressBar1->setAttribute(Qt::WA_NoMousePropagation);

  ButtonPlay = MakeButton(this, "ButtonPlay", ui_text::kPlay, QStyle::SP_MediaPlay, layout::kButtonPlay);
  ButtonSkip = MakeButton(this, "ButtonSkip", ui_text::kSkip, QStyle::SP_MediaSkipForward, layout::kButtonSkip);
  ButtonStop = MakeButton(this, "ButtonStop", ui_text::kStop, QStyle::SP_MediaStop, layout::kButtonStop);
  ButtonPause = MakeButton(this, "ButtonPause", ui_text::kPause, QStyle::SP_MediaPause, layout::kButtonPause);
  ButtonHome = MakeButton(this, "ButtonHome", "", QStyle::SP_DirHomeIcon, layout::kButtonHome);
  ButtonHome->setIcon(QIcon(QStringLiteral(":/mimozabs/home_icon.png")));
  ButtonHome->setToolTip(FromUtf8(ui_text::kHomeHint));
  ButtonAbout = MakeButton(this, "ButtonAbout", "", QStyle::SP_MessageBoxInformation, layout::kButtonAbout);
  ButtonAbout->setToolTip(FromUtf8(ui_text::kAboutHint));
  ButtonPlay->setEnabled(false);

  // The designed focus order: pause, stop, skip, resume, home, about (the
  // same as the Windows build's).
  setTabOrder(ButtonPause, ButtonStop);
  setTabOrder(ButtonStop, ButtonSkip);
  setTabOrder(ButtonSkip, ButtonPlay);
  setTabOrder(ButtonPlay, ButtonHome);
  setTabOrder(ButtonHome, ButtonAbout);

  const auto handler = [this](void (PassDriver::*click)()) {
    return [this, click] {
      Guarded([this, click] {
        if (driver_ != nullptr) (driver_->*click)();
      });
    };
  };
  connect(ButtonPause, &QPushButton::clicked, this, handler(&PassDriver::ButtonPauseClick));
  connect(ButtonPlay, &QPushButton::clicked, this, handler(&PassDriver::ButtonPlayClick));
  connect(ButtonSkip, &QPushButton::clicked, this, handler(&PassDriver::ButtonSkipClick));
  connect(ButtonStop, &QPushButton::clicked, this, handler(&PassDriver::ButtonStopClick));
  connect(ButtonHome, &QPushButton::clicked, this, [this] { Guarded([this] { ButtonHomeClick(); }); });
  connect(ButtonAbout, &QPushButton::clicked, this, [this] { Guarded([this] { ButtonAboutClick(); }); });

  FormCreate();
}

TFormDLL::~TFormDLL() {
  PluginApplication* app = PluginApplication::Instance();
  if (app != nullptr && app->Log() == &log_) app->SetLog(nullptr);
}

void TFormDLL::FormCreate() {
  if (PluginApplication* app = PluginApplication::Instance()) app->SetLog(&log_);
  Rgn1->lower();
  try {
    Rgn1->SetRgnBitmap(QImage(QStringLiteral(":/mimozabs/progress_folder.bmp")));
    Rgn1->LoadRegion();
    Rgn1->ApplyRegion();
  } catch (...) {
    // A window that could not be made runs no pass: the error goes to the
    // log and the window closes at its first activation.
    LogCurrentError(log_);
    create_failed_ = true;
  }
  RestorePlacement();
}

template <typename Handler>
void TFormDLL::Guarded(Handler handler) {
  try {
    handler();
  } catch (...) {
    LogCurrentError(log_);
  }
}

// --- PassView ---------------------------------------------------------------

void TFormDLL::SetPhaseText(const std::string& text) { Label1->setText(FromSjis(text)); }

void TFormDLL::SetDetailText(const std::string& text) {
  detail_ = text;
  Label2->setText(FromSjis(text));
  Label2->adjustSize();
}

// The bar's rule (ui/common/progress_scale.h): the control hears of a new
// position only when the bar it draws moves.
void TFormDLL::SetProgressRange(int minimum, int maximum) {
  progress_.SetRange(minimum, maximum);
  ProgressBar1->setRange(progress_.Scale().BarMinimum(), progress_.Scale().BarMaximum());
  ProgressBar1->setValue(progress_.Shown());
}

void TFormDLL::SetProgressPosition(int position) {
  if (progress_.SetPosition(position, std::chrono::steady_clock::now())) ProgressBar1->setValue(progress_.Shown());
}

QPushButton* TFormDLL::Button(TransportButton button) const { return Buttons().Of(button); }

FormDllButtons<QPushButton*> TFormDLL::Buttons() const {
  return {ButtonPause, ButtonStop, ButtonSkip, ButtonPlay, ButtonHome, ButtonAbout};
}

void TFormDLL::SetButtonEnabled(TransportButton button, bool enabled) {
  QPushButton* control = Button(button);
  if (!enabled && focusWidget() == control) {
    // The focus moves on to the next enabled button of the designed order.
    const auto next = Buttons().FocusAfter(control, [](QPushButton* b) { return b->isEnabled(); });
    if (next) {
      (*next)->setFocus(Qt::TabFocusReason);
    } else {
      setFocus(Qt::OtherFocusReason);
    }
  }
  control->setEnabled(enabled);
}

bool TFormDLL::ButtonEnabled(TransportButton button) const { return Button(button)->isEnabled(); }

void TFormDLL::Repaint() { repaint(); }

void TFormDLL::ProcessPendingMessages() {
  if (progress_.Due(std::chrono::steady_clock::now())) ProgressBar1->setValue(progress_.Shown());
  std::this_thread::yield();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// --- Buttons ----------------------------------------------------------------

void TFormDLL::ButtonHomeClick() { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kListingsHomePage))); }

void TFormDLL::ButtonAboutClick() {
  if (about_ == nullptr) about_ = new TAboutForm(version_, this);
  about_->ShowNonModal();
}

// --- Window events ----------------------------------------------------------

void TFormDLL::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!activated_) {
    ButtonPause->setFocus(Qt::OtherFocusReason);
    // Shown, then the event loop idle: the first activation where the
    // platform never activates the window (no window manager, offscreen).
    QTimer::singleShot(0, this, [this] { FirstActivation(); });
  }
}

void TFormDLL::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !activated_) {
    QMetaObject::invokeMethod(this, [this] { FirstActivation(); }, Qt::QueuedConnection);
  }
}

void TFormDLL::FirstActivation() {
  if (activated_ || closed_) return;
  activated_ = true;
  running_ = true;
  Guarded([this] {
    if (driver_ != nullptr && !create_failed_) driver_->FormActivate();
  });
  running_ = false;
  for (TransportButton button : {TransportButton::Play, TransportButton::Stop, TransportButton::Skip, TransportButton::Pause}) {
    SetButtonEnabled(button, false);
  }
  close();
}

void TFormDLL::closeEvent(QCloseEvent* event) {
  Guarded([this] {
    if (driver_ != nullptr) driver_->FormClose();
  });
  if (running_) {
    // Closed by the user during the pass: the stop flag is set and the pass
    // winds down; the window closes when it has ended.
    event->ignore();
    return;
  }
  closed_ = true;
  SavePlacement();
  if (about_ != nullptr) about_->hide();
  event->accept();
}

void TFormDLL::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    if (ButtonStop->isEnabled()) ButtonStop->click();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

// A press anywhere on the body drags the window: the system moves it when it
// can, else the window follows the pointer.
void TFormDLL::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  event->accept();
  if (windowHandle() != nullptr && windowHandle()->startSystemMove()) return;
  dragging_ = true;
  drag_offset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TFormDLL::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_ && (event->buttons() & Qt::LeftButton)) {
    move(event->globalPosition().toPoint() - drag_offset_);
    event->accept();
    return;
  }
  QWidget::mouseMoveEvent(event);
}

void TFormDLL::mouseReleaseEvent(QMouseEvent* event) {
  dragging_ = false;
  QWidget::mouseReleaseEvent(event);
}

// --- Placement --------------------------------------------------------------

void TFormDLL::RestorePlacement() {
  if (!RestoreWindowPlacement(*this, QStringLiteral("TFormDLL"), false)) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      move(area.center() - QPoint(layout::kFormDllWidth / 2, layout::kFormDllHeight / 2));
    }
  }
}

void TFormDLL::SavePlacement() const { SaveWindowPlacement(*this, QStringLiteral("TFormDLL")); }

}  // namespace mimozabs
