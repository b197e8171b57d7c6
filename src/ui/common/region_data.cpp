#include "ui/common/region_data.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace mimozabs {
namespace {

using Span = std::pair<std::int32_t, std::int32_t>;  // [start, end)

// The runs of one row, with the limit on their number.
void RowSpans(const unsigned char* row, int width, int bpp, const unsigned char* transparent,
              std::vector<Span>& spans) {
  spans.clear();
  const auto clear = [&](int x) {
    return std::memcmp(row + static_cast<std::size_t>(x) * bpp, transparent, bpp) == 0;
  };
  int x = 0;
  int runs = 0;
  while (x < width) {
    if (runs > kMaxRunsPerRow) throw RegionError(region_message::kBadShape);
    while (x < width && clear(x)) ++x;
    if (x >= width) break;
    const int start = x;
    while (x < width && !clear(x)) ++x;
    spans.emplace_back(start, x);
    ++runs;
    ++x;  // the pixel that ended the run is transparent (or past the end)
  }
}

void PutInt(std::vector<unsigned char>& out, std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>(u >> shift));
}

std::int32_t GetInt(const unsigned char* p) {
  const std::uint32_t u = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                          static_cast<std::uint32_t>(p[2]) << 16 |
                          static_cast<std::uint32_t>(p[3]) << 24;
  return static_cast<std::int32_t>(u);
}

std::vector<RegionRect> BuildRects(const RegionPicture& picture) {
  if (picture.Empty()) throw RegionError(region_message::kNoBitmap);
  if (picture.width <= 0 || picture.height <= 0) throw RegionError(region_message::kZeroSize);
  const int bpp = picture.bytesPerPixel;
  const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * bpp;
  if ((bpp != 1 && bpp != 3) || picture.pixels.size() / rowBytes < static_cast<std::size_t>(picture.height)) {
    throw RegionError(region_message::kNoBitmap);
  }
  unsigned char transparent[3] = {};
  std::memcpy(transparent, picture.pixels.data() + rowBytes * (picture.height - 1), bpp);

  std::vector<RegionRect> rects;
  std::vector<Span> band;  // spans of the band being grown
  std::int32_t bandTop = 0;
  std::int32_t bandBottom = 0;
  const auto flush = [&] {
    for (const auto& [left, right] : band) rects.push_back({left, bandTop, right, bandBottom});
    band.clear();
  };
  std::vector<Span> spans;
  for (int y = 0; y < picture.height; ++y) {
    RowSpans(picture.pixels.data() + rowBytes * y, picture.width, bpp, transparent, spans);
    if (!band.empty() && spans == band && bandBottom == y) {
      bandBottom = y + 1;
      continue;
    }
    flush();
    if (!spans.empty()) {
      band.swap(spans);
      bandTop = y;
      bandBottom = y + 1;
    }
  }
  flush();
  constexpr std::size_t kMaxRects =
      (static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) - kRegionHeaderSize) / 16;
  if (rects.size() > kMaxRects) throw RegionError(region_message::kNoData);
  return rects;
}

}  // namespace

std::vector<RegionRect> BuildRegionRects(const RegionPicture& picture) {
  try {
    return BuildRects(picture);
  } catch (const std::bad_alloc&) {
    throw RegionError(region_message::kNoMemory);
  }
}

std::vector<unsigned char> EncodeRegionData(const std::vector<RegionRect>& rects) {
  RegionRect bound;
  if (!rects.empty()) {
    bound = rects.front();
    for (const auto& r : rects) {
      bound.left = std::min(bound.left, r.left);
      bound.top = std::min(bound.top, r.top);
      bound.right = std::max(bound.right, r.right);
      bound.bottom = std::max(bound.bottom, r.bottom);
    }
  }
  std::vector<unsigned char> out;
  out.reserve(kRegionHeaderSize + rects.size() * 16);
  PutInt(out, kRegionHeaderSize);
  PutInt(out, kRegionTypeRectangles);
  PutInt(out, static_cast<std::int32_t>(rects.size()));
  PutInt(out, static_cast<std::int32_t>(rects.size() * 16));
  const auto putRect = [&out](const RegionRect& r) {
    PutInt(out, r.left);
    PutInt(out, r.top);
    PutInt(out, r.right);
    PutInt(out, r.bottom);
  };
  putRect(bound);
  for (const auto& r : rects) putRect(r);
  return out;
}

std::vector<unsigned char> BuildRegionData(const RegionPicture& picture) {
  try {
    return EncodeRegionData(BuildRects(picture));
  } catch (const std::bad_alloc&) {
    throw RegionError(region_message::kNoMemory);
  }
}

bool DecodeRegionData(const unsigned char* data, std::size_t size, RegionHeader& header,
                      std::vector<RegionRect>& rects) {
  rects.clear();
  if (data == nullptr || size < static_cast<std::size_t>(kRegionHeaderSize)) return false;
  header.size = GetInt(data);
  header.type = GetInt(data + 4);
  header.count = GetInt(data + 8);
  header.rectBytes = GetInt(data + 12);
  header.bound = {GetInt(data + 16), GetInt(data + 20), GetInt(data + 24), GetInt(data + 28)};
  if (header.size != kRegionHeaderSize || header.type != kRegionTypeRectangles || header.count < 0) {
    return false;
  }
  const std::size_t count = static_cast<std::size_t>(header.count);
  if (count > (size - kRegionHeaderSize) / 16) return false;
  rects.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char* p = data + kRegionHeaderSize + i * 16;
    rects.push_back({GetInt(p), GetInt(p + 4), GetInt(p + 8), GetInt(p + 12)});
  }
  return true;
}

}  // namespace mimozabs
