#include "ui/qt/about_form.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QUrl>

#include "platform/codec.h"
#include "ui/common/addresses.h"
#include "ui/qt/form_dll.h"

namespace mimozabs {
namespace {

QString FromSjis(const std::string& sjis) { return QString::fromStdString(SjisToUtf8(sjis)); }

QLabel* NavyLabel(QWidget* parent, const char* name, const QString& text, QPoint place) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setStyleSheet(QStringLiteral("color: navy;"));
  label->move(place);
  label->adjustSize();
  return label;
}

void OpenAddress(const char* address) { QDesktopServices::openUrl(QUrl(QString::fromLatin1(address))); }

}  // namespace

TLinkLabel::TLinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
  setCursor(Qt::PointingHandCursor);
  setToolTip(QStringLiteral("ホームページを開く"));
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && on_click_) {
    on_click_();
  }
  QLabel::mouseReleaseEvent(event);
}

TAboutForm::TAboutForm(const TVersion& version, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("TAboutForm"));
  setWindowTitle(QStringLiteral("バージョン情報"));
  setModal(false);
  setFixedSize(334, 204);
  QFont font;
  font.setFamilies(WindowFontFamilies());
  font.setPointSize(9);
  setFont(font);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor(240, 251, 255));
  setPalette(colours);
  setAutoFillBackground(true);

  ImageMain = new QLabel(this);
  ImageMain->setObjectName(QStringLiteral("ImageMain"));
  ImageMain->setGeometry(8, 8, 64, 64);
  ImageSub = new QLabel(this);
  ImageSub->setObjectName(QStringLiteral("ImageSub"));
  ImageSub->setGeometry(232, 16, 32, 32);
  ImageSub->hide();
  LabelTitle = NavyLabel(this, "LabelTitle", QString(), {80, 8});
  LabelVersion = NavyLabel(this, "LabelVersion", QString(), {80, 32});
  LabelCopyLeft = NavyLabel(this, "LabelCopyLeft", QString(), {80, 56});
  Label2 = NavyLabel(this, "Label2", QStringLiteral("最新バージョンはこのホームページからダウンロードできます。"), {8, 76});
  Label3 = new TLinkLabel(QString::fromLatin1(kMakerHomePage), this);
  Label3->setObjectName(QStringLiteral("Label3"));
  Label3->move(32, 96);
  Label3->adjustSize();
  Label3->SetOnClick([this] { Label3Click(); });
  Label1 = NavyLabel(this, "Label1", QStringLiteral("要望、感想、質問、バグなどは、こちらのBBSまでご連絡ください"), {8, 120});
  Label4 = new TLinkLabel(QString::fromLatin1(kSupportBoard), this);
  Label4->setObjectName(QStringLiteral("Label4"));
  Label4->move(32, 144);
  Label4->adjustSize();
  Label4->SetOnClick([this] { Label4Click(); });
  BtnCancel = new QPushButton(QStringLiteral("OK"), this);
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  BtnCancel->setGeometry(127, 169, 75, 25);
  BtnCancel->setDefault(true);
  connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });

  FormCreate(version);
}

void TAboutForm::FormCreate(const TVersion& version) { ShowVersionInfo(version); }

void TAboutForm::ShowVersionInfo(const TVersion& version) {
  // The icon at its own size, then that picture stretched to 64 x 64 as a
  // plain copy of pixels.
  const QPixmap icon(QStringLiteral(":/mimozabs/mimozabs_icon.png"));
  QPixmap sub(32, 32);
  sub.fill(palette().color(QPalette::Window));
  {
    QPainter painter(&sub);
    painter.drawPixmap(0, 0, icon);
  }
  ImageSub->setPixmap(sub);
  ImageMain->setPixmap(sub.scaled(64, 64, Qt::IgnoreAspectRatio, Qt::FastTransformation));
  ImageMain->repaint();

  LabelTitle->setText(FromSjis(version.ProductName));
  LabelTitle->adjustSize();
  LabelVersion->setText(QStringLiteral("バージョン ") + FromSjis(version.FileVersion));
  LabelVersion->adjustSize();
  LabelCopyLeft->setText(QStringLiteral("作者 ") + FromSjis(version.LegalCopyright));
  LabelCopyLeft->adjustSize();
}

void TAboutForm::ShowNonModal() {
  if (!placed_ && parentWidget() != nullptr) {
    const QRect over = parentWidget()->frameGeometry();
    move(over.center() - QPoint(width() / 2, height() / 2));
    placed_ = true;
  }
  show();
  raise();
  activateWindow();
}

void TAboutForm::BtnCancelClick() { close(); }

void TAboutForm::Label3Click() { OpenAddress(kMakerHomePage); }

void TAboutForm::Label4Click() { OpenAddress(kSupportBoard); }

}  // namespace mimozabs
