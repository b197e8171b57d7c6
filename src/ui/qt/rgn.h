// TRgn: the picture that gives the progress window its shape. It lies under
// every other control of the window and covers it, paints the picture as the
// window's background, and hands the window the region taken from the
// picture's outline (the pixels that differ from the bottom-left one).
#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>
#include <optional>
#include <vector>

#include "ui/common/region_data.h"

namespace mimozabs {

class TRgn : public QWidget {
 public:
  explicit TRgn(QWidget* parent = nullptr);

  // Copies the picture and takes its region data (BuildRegionData); that
  // replaces the stored data and any region built before. A picture that is
  // refused clears the picture and the stored data and throws RegionError.
  void SetRgnBitmap(const QImage& picture);
  const QImage& RgnBitmap() const { return picture_; }

  // On: the control always has the picture's size.
  void SetAutoSize(bool on);
  bool AutoSize() const { return auto_size_; }
  // Moves and sizes the control; with AutoSize on it keeps the picture's
  // size. (A resize of the shown control keeps it too.)
  void SetBounds(int left, int top, int width, int height);
  // Kept as a property; the shaped window runs with it off.
  void SetTransparent(bool on) { transparent_ = on; }
  bool Transparent() const { return transparent_; }

  // The stored region data block ("RgnData").
  const std::vector<unsigned char>& RgnData() const { return rgn_data_; }
  void SetRgnData(std::vector<unsigned char> block);

  // Builds the region from the stored data, scaled to the control's size
  // unless AutoSize is on, and moved by the control's place in its parent.
  // Throws RegionError.
  void LoadRegion();
  // The region built by LoadRegion and not yet handed over.
  const std::optional<QRegion>& Region() const { return region_; }

  // Takes the parent window's frame away and gives it the region; the
  // control then forgets the region. Throws RegionError.
  void ApplyRegion();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void KeepPictureSize();

  QImage picture_;
  std::vector<unsigned char> rgn_data_;
  std::optional<QRegion> region_;
  bool auto_size_ = false;
  bool transparent_ = false;
};

}  // namespace mimozabs
