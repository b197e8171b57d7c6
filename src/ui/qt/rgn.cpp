/*
 * Derives a window mask from a picture in three steps: SetRgnBitmap stores the picture and its
 * region data, LoadRegion turns the data into a scaled QRegion, and ApplyRegion gives that to the
 * parent. New data drops a region already built, so LoadRegion has to run again before
 * ApplyRegion.
 */
#include "ui/qt/rgn.h"

#include <QPainter>
#include <QResizeEvent>
#include <cmath>
#include <new>

#include "ui/qt/region_qimage.h"

namespace mimozabs {
namespace {

std::string NamePrefix(const QWidget& control) { return control.objectName().toStdString(); }

// One edge of a rectangle after scaling, rounded as the system rounds.
int ScaleEdge(std::int32_t edge, double scale, int offset) {
  // lround takes halves away from zero: edge 5 at scale 0.5 gives 3, then the offset is added.
  return static_cast<int>(std::lround(edge * scale)) + offset;
}

}  // namespace

TRgn::TRgn(QWidget* parent) : QWidget(parent) {
  // The picture covers the control: nothing to erase first, so no flicker.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
}

void TRgn::SetRgnBitmap(const QImage& picture) {
  region_.reset();
  try {
    picture_ = picture;
    rgn_data_ = BuildRegionData(PictureFromImage(picture_));
  } catch (const RegionError&) {
    picture_ = QImage();
    rgn_data_.clear();
    update();
    throw;
  } catch (const std::bad_alloc&) {
    picture_ = QImage();
    rgn_data_.clear();
    update();
    throw RegionError(region_message::kNoMemory);
  }
  KeepPictureSize();
  update();
}

void TRgn::SetAutoSize(bool on) {
  auto_size_ = on;
  KeepPictureSize();
}

void TRgn::SetBounds(int left, int top, int width, int height) {
  if (auto_size_ && !picture_.isNull() && picture_.width() > 0 && picture_.height() > 0) {
    width = picture_.width();
    height = picture_.height();
  }
  setGeometry(left, top, width, height);
}

void TRgn::SetRgnData(std::vector<unsigned char> block) {
  rgn_data_ = std::move(block);
  region_.reset();
}

void TRgn::LoadRegion() {
  if (rgn_data_.empty()) throw RegionError(NamePrefix(*this) + region_message::kNoRegionInfo);
  // The picture is needed even for a block given through SetRgnData: its size is the divisor of
  // the scales below.
  if (picture_.isNull() || picture_.width() == 0 || picture_.height() == 0) {
    throw RegionError(NamePrefix(*this) + region_message::kBadRgnBitmap);
  }
  region_.reset();
  RegionHeader header;
  std::vector<RegionRect> rects;
  if (!DecodeRegionData(rgn_data_.data(), rgn_data_.size(), header, rects)) {
    throw RegionError(region_message::kCannotCreate);
  }
  const double sx = auto_size_ ? 1.0 : static_cast<double>(width()) / picture_.width();
  const double sy = auto_size_ ? 1.0 : static_cast<double>(height()) / picture_.height();
  QRegion region;
  for (const auto& r : rects) {
    // Edges are scaled, not widths, so rectangles that share an edge still meet. With a picture
    // 100 wide and a control 200 wide at x 3, edges 10 and 15 become 23 and 33.
    const int left = ScaleEdge(r.left, sx, x());
    const int top = ScaleEdge(r.top, sy, y());
    const int right = ScaleEdge(r.right, sx, x());
    const int bottom = ScaleEdge(r.bottom, sy, y());
    // Shrinking can round both edges to one value (4 and 5 at 0.25 both give 1); such a rectangle
    // is left out.
    if (right > left && bottom > top) region += QRect(left, top, right - left, bottom - top);
  }
  region_ = region;
}

void TRgn::ApplyRegion() {
  QWidget* parent = parentWidget();
  if (parent == nullptr) throw RegionError(region_message::kNoParent);
  if (parent->isWindow()) {
    // Changing a window flag hides a window that is already shown, so the caller has to show it
    // again.
    parent->setWindowFlag(Qt::FramelessWindowHint, true);
    parent->setAttribute(Qt::WA_NoSystemBackground, true);
    parent->setAutoFillBackground(false);
  }
  transparent_ = false;
  // Without a LoadRegion before this call, the parent's mask stays as it was.
  if (region_) parent->setMask(*region_);
  region_.reset();
}

void TRgn::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(rect(), picture_);
}

void TRgn::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  KeepPictureSize();
}

void TRgn::KeepPictureSize() {
  // The size comparison ends the recursion: resize leads to resizeEvent, which calls this again.
  if (auto_size_ && !picture_.isNull() && picture_.width() > 0 && picture_.height() > 0 &&
      size() != picture_.size()) {
    resize(picture_.size());
  }
}

}  // namespace mimozabs
