// The about box: its texts from the version record, the enlarged icon, the
// links, and closing by OK or Escape (hidden, shown again).
#include "ui/qt/about_form.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/codec.h"
#include "ui/common/addresses.h"
#include "ui_test_support.h"

namespace mimozabs {

// Each private slot is a test that Qt Test finds through the meta-object, with init and cleanup
// run around it.
class AboutFormTest : public QObject {
  Q_OBJECT

 public slots:
  // Called by its name, as given to setUrlHandler, so it has to remain a slot with this name and a
  // QUrl argument.
  void OpenUrl(const QUrl& url) { opened_.push_back(url.toString()); }

 private slots:
  void init() {
    opened_.clear();
    // Sends https addresses to this object instead of a browser, so a click can be checked by the
    // address it asked for.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "OpenUrl");
  }
  // The handler is registered for the whole process, not for this object, and has to be taken back
  // after each test.
  void cleanup() { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }

  // The record holds Shift-JIS bytes and the labels Unicode, so equal texts also show that the
  // conversion took place.
  void TextsComeFromTheVersionRecord() {
    TVersion version;
    version.ProductName = Sj("TVミモザ(BS)プラグイン");
    version.FileVersion = "1.0.0.0";
    version.LegalCopyright = Sj("ブレンウィック");
    version.CompanyName = "not shown";
    TAboutForm about(version);
    QCOMPARE(about.windowTitle(), QStringLiteral("バージョン情報"));
    QCOMPARE(about.size(), QSize(334, 204));
    QCOMPARE(about.palette().color(QPalette::Window), QColor(240, 251, 255));
    QCOMPARE(about.LabelTitle->text(), QStringLiteral("TVミモザ(BS)プラグイン"));
    QCOMPARE(about.LabelVersion->text(), QStringLiteral("バージョン 1.0.0.0"));
    QCOMPARE(about.LabelCopyLeft->text(), QStringLiteral("作者 ブレンウィック"));
    QCOMPARE(about.LabelTitle->pos(), QPoint(80, 8));
    QCOMPARE(about.LabelVersion->pos(), QPoint(80, 32));
    QCOMPARE(about.LabelCopyLeft->pos(), QPoint(80, 56));
    QCOMPARE(about.Label2->text(), QStringLiteral("最新バージョンはこのホームページからダウンロードできます。"));
    QCOMPARE(about.Label1->text(), QStringLiteral("要望、感想、質問、バグなどは、こちらのBBSまでご連絡ください"));
    QCOMPARE(about.Label3->text(), QString::fromLatin1(kMakerHomePage));
    QCOMPARE(about.Label4->text(), QString::fromLatin1(kSupportBoard));
    // The casts give the braced list a single element type, which the loop needs in order to
    // deduce it.
    for (QLabel* link : {static_cast<QLabel*>(about.Label3), static_cast<QLabel*>(about.Label4)}) {
      QCOMPARE(link->toolTip(), QStringLiteral("ホームページを開く"));
      QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    }
    QCOMPARE(about.BtnCancel->text(), QStringLiteral("OK"));
    QCOMPARE(about.BtnCancel->geometry(), QRect(127, 169, 75, 25));
  }

  void EmptyRecordLeavesTheBareWords() {
    TAboutForm about(TVersion{});
    QCOMPARE(about.LabelTitle->text(), QString());
    QCOMPARE(about.LabelVersion->text(), QStringLiteral("バージョン "));
    QCOMPARE(about.LabelCopyLeft->text(), QStringLiteral("作者 "));
  }

  // The icon at its own size, and that picture doubled pixel for pixel.
  void IconIsEnlargedTo64() {
    TAboutForm about(TVersion{});
    QVERIFY(!about.ImageSub->isVisible());
    const QImage sub = about.ImageSub->pixmap().toImage();
    const QImage main = about.ImageMain->pixmap().toImage();
    QCOMPARE(sub.size(), QSize(32, 32));
    QCOMPARE(main.size(), QSize(64, 64));
    QCOMPARE(about.ImageMain->geometry(), QRect(8, 8, 64, 64));
    // Gathered into one flag so that the 4096 pixels make a single check.
    bool allSame = true;
    for (int y = 0; y < 64; ++y) {
      // Halving the coordinates finds the source pixel: the block from (6, 8) to (7, 9) must all
      // equal pixel (3, 4) of the small picture.
      for (int x = 0; x < 64; ++x) allSame = allSame && main.pixel(x, y) == sub.pixel(x / 2, y / 2);
    }
    QVERIFY(allSame);
    QVERIFY(sub.pixel(16, 16) != sub.pixel(0, 0));  // there is a picture
  }

  // The list is compared in click order, so two links with swapped addresses would fail.
  void LinksOpenTheirAddresses() {
    TAboutForm about(TVersion{});
    about.show();
    QTest::mouseClick(about.Label3, Qt::LeftButton);
    QTest::mouseClick(about.Label4, Qt::LeftButton);
    QCOMPARE(opened_, (QStringList{QString::fromLatin1(kMakerHomePage), QString::fromLatin1(kSupportBoard)}));
  }

  void OkAndEscapeHideTheBox() {
    QWidget main;
    // A child of `main`, which deletes it at the end of the test; the pointer has to stay valid
    // through each hiding.
    auto* about = new TAboutForm(TVersion{}, &main);
    about->ShowNonModal();
    QVERIFY(about->isVisible());
    QVERIFY(!about->isModal());
    QTest::mouseClick(about->BtnCancel, Qt::LeftButton);
    QVERIFY(!about->isVisible());
    about->ShowNonModal();
    QVERIFY(about->isVisible());
    QTest::keyClick(about, Qt::Key_Escape);
    QVERIFY(!about->isVisible());
    about->ShowNonModal();  // the same window again
    QVERIFY(about->isVisible());
    // One child after three showings: hiding neither deleted the box nor led to a second one.
    QCOMPARE(main.findChildren<TAboutForm*>().size(), qsizetype{1});
  }

 private:
  // Addresses received by OpenUrl since the last init.
  QStringList opened_;
};

}  // namespace mimozabs

int main(int argc, char** argv) { return mimozabs::uitest::RunTests<mimozabs::AboutFormTest>(argc, argv); }

#include "about_form_test.moc"
