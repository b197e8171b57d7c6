// The window shape from an untrusted bitmap: reading it, building the region
// data and reading that block back must never crash, and the block must
// describe exactly the rectangles that were built.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ui/common/bmp_picture.h"
#include "ui/common/region_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mimozabs;
  RegionPicture picture;
  std::string error;
  if (!ReadBmpPicture(data, size, picture, error)) return 0;
  // Keep single inputs small enough to run quickly.
  if (picture.pixels.size() > (std::size_t{1} << 22)) return 0;
  std::vector<RegionRect> rects;
  try {
    rects = BuildRegionRects(picture);
  } catch (const RegionError&) {
    return 0;
  }
  const auto block = EncodeRegionData(rects);
  RegionHeader header;
  std::vector<RegionRect> back;
  if (!DecodeRegionData(block.data(), block.size(), header, back) || back != rects) std::abort();
  for (const auto& r : rects) {
    if (r.left < 0 || r.top < 0 || r.right > picture.width || r.bottom > picture.height ||
        r.left >= r.right || r.top >= r.bottom) {
      std::abort();
    }
  }
  // Whatever the bytes, decoding a block must stay within them.
  DecodeRegionData(data, size, header, back);
  return 0;
}
