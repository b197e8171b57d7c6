/*
 * Turns toolkit images and the bytes of image files into a RegionPicture. PictureFromFileBytes
 * tries the bitmap reader first and the toolkit's loader after it, whose image goes through
 * PictureFromImage. There the pixel format decides between one index byte and three colour bytes
 * per pixel.
 */
#include "ui/qt/region_qimage.h"

#include <QImage>

#include <climits>

#include "ui/common/bmp_picture.h"

namespace mimozabs {

RegionPicture PictureFromImage(const QImage& image) {
  RegionPicture picture;
  if (image.isNull()) return picture;
  picture.width = image.width();
  picture.height = image.height();
  const auto w = static_cast<std::size_t>(image.width());
  switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8: {
      // One-bit images pack eight pixels into a byte; the conversion gives each its own, so the
      // copy below serves all three formats.
      const QImage indexed = image.format() == QImage::Format_Indexed8
                                 ? image
                                 : image.convertToFormat(QImage::Format_Indexed8);
      picture.bytesPerPixel = 1;
      picture.pixels.resize(w * static_cast<std::size_t>(image.height()));
      for (int y = 0; y < indexed.height(); ++y) {
        const uchar* line = indexed.constScanLine(y);
        // Scan lines are padded to four bytes, the picture's rows are not: at width 5 a line takes
        // 8 bytes, 5 are copied, and row 2 starts at 10.
        std::copy(line, line + w, picture.pixels.begin() + static_cast<std::ptrdiff_t>(w * y));
      }
      break;
    }
    default: {
      const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
      picture.bytesPerPixel = 3;
      picture.pixels.resize(w * 3 * static_cast<std::size_t>(image.height()));
      auto out = picture.pixels.begin();
      for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (std::size_t x = 0; x < w; ++x) {
          *out++ = static_cast<unsigned char>(qBlue(line[x]));
          *out++ = static_cast<unsigned char>(qGreen(line[x]));
          *out++ = static_cast<unsigned char>(qRed(line[x]));
        }
      }
      break;
    }
  }
  return picture;
}

bool PictureFromFileBytes(const std::vector<unsigned char>& bytes, RegionPicture& picture,
                          std::string& error) {
  if (LooksLikeBmp(bytes.data(), bytes.size())) {
    // A bitmap refused here still gets a try with the toolkit; a reason left in `error` is kept if
    // that fails too.
    if (ReadBmpPicture(bytes.data(), bytes.size(), picture, error)) return true;
  }
  QImage image;
  if (bytes.size() > static_cast<std::size_t>(INT_MAX) ||
      !image.loadFromData(bytes.data(), static_cast<int>(bytes.size()))) {
    if (error.empty()) error = "not a picture the toolkit can read";
    return false;
  }
  error.clear();
  picture = PictureFromImage(image);
  return true;
}

}  // namespace mimozabs
