// The window shape control: the region built from the stored data (scaled
// and moved), its refusals with the control's name, handing the region to the
// window, and pictures read by the toolkit giving the same data as bitmaps.
#include "ui/qt/rgn.h"

#include <QBuffer>
#include <QFile>

#include "ui/bmp_writer.h"
#include "ui/common/bmp_picture.h"
#include "ui/qt/region_qimage.h"
#include "ui_test_support.h"

namespace mimozabs {
namespace {

// The bitmap is encoded in memory and then read back by Qt's own BMP reader, so the control gets a
// QImage of the kind the toolkit delivers. In these drawings the bottom-left pixel sets the
// transparent value, which is why each one ends in a row that starts with a dot.
QImage Picture(const std::vector<std::string>& rows) {
  const auto bytes = test::MakeBmp(24, test::Draw(rows));
  QImage image;
  image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "BMP");
  return image;
}

// Only a RegionError becomes text here, and another exception would leave the test. An action that
// returns normally gives "no failure", so a comparison with an expected message also fails when
// nothing was thrown.
QString Failure(const std::function<void()>& action) {
  try {
    action();
  } catch (const RegionError& e) {
    return QString::fromUtf8(e.what());
  }
  return QStringLiteral("no failure");
}

}  // namespace

// Qt Test runs the private slots as tests, in the order they are declared. The class stands in a
// .cpp file, so its Q_OBJECT code comes in through the .moc include at the end.
class RgnTest : public QObject {
  Q_OBJECT

 private slots:
  void RegionIsScaledAndMovedWithTheControl() {
    QWidget window;
    // The control is declared after its parent and so is destroyed first, which takes it off the
    // window's child list. In the other order the window would delete an object on the stack.
    TRgn rgn(&window);
    rgn.setObjectName(QStringLiteral("Rgn1"));
    rgn.SetRgnBitmap(Picture({"....", ".##.", ".#..", "...."}));
    rgn.setGeometry(10, 20, 8, 8);  // twice the picture's size
    rgn.LoadRegion();
    // The scale is 8 / 4 = 2. The upper span covers x 1 to 3 in row 1, so it starts at 10 + 1*2 =
    // 12 and 20 + 1*2 = 22 and measures 4 by 2. The single pixel below it becomes 2 by 2 at 12,
    // 24.
    QRegion expected = QRegion(12, 22, 4, 2) + QRegion(12, 24, 2, 2);
    QCOMPARE(*rgn.Region(), expected);
    // AutoSize keeps the picture's size and scale 1, still moved.
    rgn.SetAutoSize(true);
    QCOMPARE(rgn.size(), QSize(4, 4));
    // With AutoSize on, only the position is taken from the bounds, and the 50 by 50 is dropped
    // for the picture's 4 by 4.
    rgn.SetBounds(3, 4, 50, 50);
    QCOMPARE(rgn.geometry(), QRect(3, 4, 4, 4));
    // Qt holds back the resize event of a widget that is not visible, so the window is shown
    // before a plain resize is tried.
    window.show();
    rgn.resize(30, 30);
    QCOMPARE(rgn.geometry(), QRect(3, 4, 4, 4));
    rgn.LoadRegion();
    // At scale 1 only the offset remains: 1 + 3 = 4 across and 1 + 4 = 5 down.
    QCOMPARE(*rgn.Region(), QRegion(4, 5, 2, 1) + QRegion(4, 6, 1, 1));
  }

  void ApplyRegionShapesTheWindowAndForgetsTheRegion() {
    QWidget window;
    window.resize(4, 4);
    TRgn rgn(&window);
    rgn.SetAutoSize(true);
    rgn.SetTransparent(true);
    rgn.SetRgnBitmap(Picture({"....", ".##.", ".##.", "...."}));
    rgn.LoadRegion();
    rgn.ApplyRegion();
    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(window.mask(), QRegion(1, 1, 2, 2));
    // Applying hands the region over, so the control holds none afterwards and LoadRegion has to
    // run again before a later use.
    QVERIFY(!rgn.Region().has_value());
    QVERIFY(!rgn.Transparent());
  }

  void FailuresNameTheControl() {
    // There is no parent, which the ApplyRegion failure below needs. Each later step supplies
    // something that was missing before, so the refusals appear one after another.
    TRgn orphan;
    orphan.setObjectName(QStringLiteral("Rgn1"));
    QCOMPARE(Failure([&] { orphan.LoadRegion(); }), QStringLiteral("Rgn1 のﾘｰｼﾞｮﾝ情報がありません"));
    orphan.SetRgnData(EncodeRegionData({{0, 0, 1, 1}}));
    QCOMPARE(Failure([&] { orphan.LoadRegion(); }), QStringLiteral("Rgn1:RgnBitmap のﾋﾞｯﾄﾏｯﾌﾟが正しくありません"));
    QCOMPARE(Failure([&] { orphan.ApplyRegion(); }), QStringLiteral("Parentが設定されていません"));
    orphan.SetRgnBitmap(Picture({"#.", ".."}));
    // Setting a picture also stores data made from it, so the broken bytes have to come second.
    // Three bytes cannot hold even the 32-byte header.
    orphan.SetRgnData({1, 2, 3});
    QCOMPARE(Failure([&] { orphan.LoadRegion(); }), QStringLiteral("ｳｨﾝﾄﾞｳﾘｰｼﾞｮﾝが作成できません"));
  }

  void ARefusedPictureClearsPictureAndData() {
    TRgn rgn;
    // An accepted picture comes first, so that there is something for the refusal to clear.
    rgn.SetRgnBitmap(Picture({"#.", ".."}));
    QVERIFY(!rgn.RgnData().empty());
    std::string many;
    // This makes 102 separate runs in one row, one more than the 101 that can still pass when
    // almost nothing follows them.
    for (int i = 0; i < 102; ++i) many += "#.";
    QCOMPARE(Failure([&] { rgn.SetRgnBitmap(Picture({many, std::string(many.size(), '.')})); }),
             QStringLiteral("ﾋﾞｯﾄﾏｯﾌﾟの形状が不適です"));
    QVERIFY(rgn.RgnBitmap().isNull());
    QVERIFY(rgn.RgnData().empty());
    QCOMPARE(Failure([&] { rgn.SetRgnBitmap(QImage()); }), QStringLiteral("ﾋﾞｯﾄﾏｯﾌﾟが正しくｾｯﾄされていません"));
  }

  // The toolkit's reading of a bitmap gives the data of the plain reader,
  // at every depth (indexed pictures keep their indices).
  void ToolkitPicturesMatchThePlainReader_data() {
    // Qt Test calls the function with the _data suffix first, then runs the test once for each row
    // added here.
    QTest::addColumn<int>("bits");
    for (const int bits : {1, 4, 8, 16, 24, 32}) QTest::newRow(qPrintable(QString::number(bits))) << bits;
  }
  void ToolkitPicturesMatchThePlainReader() {
    QFETCH(int, bits);
    std::vector<std::vector<std::uint32_t>> rows;
    // Thirteen pixels leave padding at the end of the bitmap's rows at every depth but 32; at 24
    // bits, 39 bytes become 40.
    for (int y = 0; y < 9; ++y) {
      std::vector<std::uint32_t> row;
      for (int x = 0; x < 13; ++x) {
        // The solid blocks are three pixels wide and two high. Row 8 stays clear, so the
        // bottom-left pixel holds the transparent value 0.
        const bool solid = ((x / 3 + y / 2) % 2 == 0) && y != 8;
        // One bit has room for only 0 and 1. The other depths alternate two solid values, which
        // must still join into one run.
        row.push_back(solid ? (bits == 1 ? 1u : 0x0305u + static_cast<std::uint32_t>(x % 2)) : 0u);
      }
      rows.push_back(row);
    }
    const auto bytes = test::MakeBmp(bits, rows);
    RegionPicture plain;
    std::string error;
    QVERIFY(ReadBmpPicture(bytes.data(), bytes.size(), plain, error));
    QImage image;
    QVERIFY(image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "BMP"));
    // The finished region blocks are compared, not the pixels, so the two readers may store their
    // colours differently.
    QCOMPARE(BuildRegionData(PictureFromImage(image)), BuildRegionData(plain));
  }

  void TheProgressWindowPictureFromTheResources() {
    QFile file(QStringLiteral(":/mimozabs/progress_folder.bmp"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    RegionPicture plain;
    std::string error;
    QVERIFY(ReadBmpPicture(reinterpret_cast<const unsigned char*>(bytes.constData()),
                           static_cast<std::size_t>(bytes.size()), plain, error));
    TRgn rgn;
    rgn.SetRgnBitmap(QImage(QStringLiteral(":/mimozabs/progress_folder.bmp")));
    QCOMPARE(rgn.RgnData(), BuildRegionData(plain));
    RegionHeader header;
    std::vector<RegionRect> rects;
    QVERIFY(DecodeRegionData(rgn.RgnData().data(), rgn.RgnData().size(), header, rects));
    // These are the same count and bound that the region data test expects of the bitmap in the
    // source folder.
    QCOMPARE(header.count, 34);
    QVERIFY(header.bound == (RegionRect{1, 2, 444, 182}));
  }
};

}  // namespace mimozabs

int main(int argc, char** argv) { return mimozabs::uitest::RunTests<mimozabs::RgnTest>(argc, argv); }

#include "rgn_test.moc"
