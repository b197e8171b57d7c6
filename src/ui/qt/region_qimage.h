// Pictures that the toolkit holds, brought to the shape's 8 or 24 bits: an
// indexed picture keeps its palette indices, every other one becomes 24-bit
// colour bytes (blue, green, red, as a bitmap holds them).
#pragma once

#include <string>
#include <vector>

#include "ui/common/region_data.h"

class QImage;

namespace mimozabs {

// An empty RegionPicture for a null image.
RegionPicture PictureFromImage(const QImage& image);

// A picture from the bytes of an image file: bitmaps through ReadBmpPicture
// (so that 8-bit ones keep their indices exactly), other formats through the
// toolkit. False with a reason in `error` when the bytes are no picture.
bool PictureFromFileBytes(const std::vector<unsigned char>& bytes, RegionPicture& picture,
                          std::string& error);

}  // namespace mimozabs
