/*
 * Builds the about box and fills it from the version texts. The constructor places every widget
 * first and then calls FormCreate, which draws the icon and writes the three version labels. A
 * click on a link runs the callback given to SetOnClick, which opens the address in the user's
 * browser. ShowNonModal can be called again and again on the same box, because closing does not
 * destroy it.
 */
#include "ui/qt/about_form.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QUrl>

#include "ui/common/addresses.h"
#include "ui/common/window_layout.h"
#include "ui/common/window_texts.h"
#include "ui/qt/form_dll.h"
#include "ui/qt/qt_text.h"

namespace mimozabs {
namespace {

namespace layout = ui_layout;

// The label is sized to its text at creation. One made with an empty text has to be sized again
// when its text is set, as ShowVersionInfo does. The parent owns the label.
QLabel* NavyLabel(QWidget* parent, const char* name, const QString& text, const layout::Box& place) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setStyleSheet(QStringLiteral("color: navy;"));
  label->move(place.left, place.top);
  label->adjustSize();
  return label;
}

// Addresses must be plain Latin-1; the desktop picks the program that opens them.
void OpenAddress(const char* address) { QDesktopServices::openUrl(QUrl(QString::fromLatin1(address))); }

}  // namespace

TLinkLabel::TLinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
  setCursor(Qt::PointingHandCursor);
  setToolTip(FromUtf8(ui_text::kLinkHint));
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  // The link fires on release, and only with the pointer still inside the label, so a press can be
  // cancelled by dragging away. A label without a callback does nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && on_click_) {
    on_click_();
  }
  QLabel::mouseReleaseEvent(event);
}

TAboutForm::TAboutForm(const TVersion& version, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("TAboutForm"));
  setWindowTitle(FromUtf8(ui_text::kAboutCaption));
  setModal(false);
  setFixedSize(layout::kAboutWidth, layout::kAboutHeight);
  QFont font;
  font.setFamilies(WindowFontFamilies());
  font.setPointSize(layout::kDialogPoints);
  setFont(font);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor(layout::kAboutRed, layout::kAboutGreen, layout::kAboutBlue));
  setPalette(colours);
  setAutoFillBackground(true);

  ImageMain = new QLabel(this);
  ImageMain->setObjectName(QStringLiteral("ImageMain"));
  ImageMain->setGeometry(layout::kImageMain.left, layout::kImageMain.top, layout::kImageMain.width,
                         layout::kImageMain.height);
  ImageSub = new QLabel(this);
  ImageSub->setObjectName(QStringLiteral("ImageSub"));
  ImageSub->setGeometry(232, 16, layout::kIconSize, layout::kIconSize);
  // Never shown: the visible picture is ImageMain, stretched from the same pixmap.
  ImageSub->hide();
  LabelTitle = NavyLabel(this, "LabelTitle", QString(), layout::kLabelTitle);
  LabelVersion = NavyLabel(this, "LabelVersion", QString(), layout::kLabelVersion);
  LabelCopyLeft = NavyLabel(this, "LabelCopyLeft", QString(), layout::kLabelCopyLeft);
  Label2 = NavyLabel(this, "Label2", FromUtf8(ui_text::kLatestVersion), layout::kAboutLabel2);
  Label3 = new TLinkLabel(QString::fromLatin1(kMakerHomePage), this);
  Label3->setObjectName(QStringLiteral("Label3"));
  Label3->move(layout::kAboutLabel3.left, layout::kAboutLabel3.top);
  Label3->adjustSize();
  // Capturing this is sound because the label is a child of the dialog and dies with it.
  Label3->SetOnClick([this] { Label3Click(); });
  Label1 = NavyLabel(this, "Label1", FromUtf8(ui_text::kSupportNote), layout::kAboutLabel1);
  Label4 = new TLinkLabel(QString::fromLatin1(kSupportBoard), this);
  Label4->setObjectName(QStringLiteral("Label4"));
  Label4->move(layout::kAboutLabel4.left, layout::kAboutLabel4.top);
  Label4->adjustSize();
  Label4->SetOnClick([this] { Label4Click(); });
  BtnCancel = new QPushButton(FromUtf8(ui_text::kOk), this);
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  BtnCancel->setGeometry(layout::kBtnCancel.left, layout::kBtnCancel.top, layout::kBtnCancel.width,
                         layout::kBtnCancel.height);
  // Enter closes the box through this button.
  BtnCancel->setDefault(true);
  connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });

  // Must come last: it writes to the image and text labels created above.
  FormCreate(version);
}

void TAboutForm::FormCreate(const TVersion& version) { ShowVersionInfo(version); }

void TAboutForm::ShowVersionInfo(const TVersion& version) {
  // The icon at its own size, then that picture stretched to 64 x 64 as a
  // plain copy of pixels.
  const QPixmap icon(QStringLiteral(":/mimozabs/mimozabs_icon.png"));
  QPixmap sub(layout::kIconSize, layout::kIconSize);
  // A new pixmap has undefined contents, so it is filled first; transparent parts of the icon then
  // show the dialog's background colour.
  sub.fill(palette().color(QPalette::Window));
  {
    // The inner block ends the painter before the pixmap is copied and scaled.
    QPainter painter(&sub);
    painter.drawPixmap(0, 0, icon);
  }
  ImageSub->setPixmap(sub);
  // FastTransformation picks the nearest pixel without smoothing, so at double size one source
  // pixel becomes a hard-edged 2 x 2 block.
  ImageMain->setPixmap(sub.scaled(layout::kImageMain.width, layout::kImageMain.height, Qt::IgnoreAspectRatio, Qt::FastTransformation));
  ImageMain->repaint();

  // Version texts are Shift-JIS. Each label is resized after its text is set, or the text would be
  // cut at the old width.
  LabelTitle->setText(FromSjis(version.ProductName));
  LabelTitle->adjustSize();
  LabelVersion->setText(FromUtf8(ui_text::kVersionPrefix) + FromSjis(version.FileVersion));
  LabelVersion->adjustSize();
  LabelCopyLeft->setText(FromUtf8(ui_text::kAuthorPrefix) + FromSjis(version.LegalCopyright));
  LabelCopyLeft->adjustSize();
}

void TAboutForm::ShowNonModal() {
  // Centred over the parent only the first time; later calls keep the place the user moved it to.
  // With the parent's centre at (500, 400), a 300 x 200 box goes to (350, 300).
  if (!placed_ && parentWidget() != nullptr) {
    const QRect over = parentWidget()->frameGeometry();
    move(over.center() - QPoint(width() / 2, height() / 2));
    placed_ = true;
  }
  show();
  // A box that is already open but covered is brought to the front.
  raise();
  activateWindow();
}

// Hides the dialog only, since delete-on-close is not set; the owner can show the same object
// again.
void TAboutForm::BtnCancelClick() { close(); }

void TAboutForm::Label3Click() { OpenAddress(kMakerHomePage); }

void TAboutForm::Label4Click() { OpenAddress(kSupportBoard); }

}  // namespace mimozabs
