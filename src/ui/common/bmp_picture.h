// Reads a Windows bitmap file held in memory into a RegionPicture, with the
// depth rules of the window shape: 1-, 4- and 8-bit pictures give palette
// indices, every other depth gives 24-bit colour bytes. Plain C++, so that the
// shape can be checked without the toolkit. Uncompressed and bit-field
// bitmaps only.
#pragma once

#include <cstddef>
#include <string>

#include "ui/common/region_data.h"

namespace mimozabs {

// True when `data` starts like a bitmap file ("BM").
bool LooksLikeBmp(const unsigned char* data, std::size_t size);

// Fills `picture`; on failure returns false and says why in `error` (English).
bool ReadBmpPicture(const unsigned char* data, std::size_t size, RegionPicture& picture,
                    std::string& error);

}  // namespace mimozabs
