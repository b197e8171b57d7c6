// The window shape taken from a picture: runs of pixels that differ from the
// transparent value, merged into the banded rectangle form of the system's
// region data block (32-byte header, then the rectangles). Plain C++, no
// toolkit: the progress window, the inspect tool and the fuzz target share it.
// Messages are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace mimozabs {

// A picture brought to 8 or 24 bits a pixel: one byte a pixel (the palette
// index) or three (the colour bytes), rows from the top, no padding.
struct RegionPicture {
  int width = 0;
  int height = 0;
  int bytesPerPixel = 0;  // 1 or 3; 0 for no picture
  std::vector<unsigned char> pixels;

  bool Empty() const { return bytesPerPixel == 0; }
};

// One rectangle; right and bottom are exclusive.
struct RegionRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;

  friend bool operator==(const RegionRect&, const RegionRect&) = default;
};

// The header of a region data block.
struct RegionHeader {
  std::int32_t size = 0;       // 32
  std::int32_t type = 0;       // 1: rectangles
  std::int32_t count = 0;      // number of rectangles
  std::int32_t rectBytes = 0;  // size of the rectangle list in bytes
  RegionRect bound;            // union of the rectangles; all 0 when empty
};

// A failure of the shape; what() is the message as the user sees it.
class RegionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace region_message {
inline constexpr const char* kNoBitmap = "ﾋﾞｯﾄﾏｯﾌﾟが正しくｾｯﾄされていません";
inline constexpr const char* kZeroSize = "幅または高さが 0 です";
inline constexpr const char* kBadShape = "ﾋﾞｯﾄﾏｯﾌﾟの形状が不適です";
inline constexpr const char* kNoData = "ﾘｰｼﾞｮﾝﾃﾞｰﾀが抽出できません";
inline constexpr const char* kNoMemory = "ﾒﾓﾘ獲得に失敗しました";
// These two follow the control's name.
inline constexpr const char* kNoRegionInfo = " のﾘｰｼﾞｮﾝ情報がありません";
inline constexpr const char* kBadRgnBitmap = ":RgnBitmap のﾋﾞｯﾄﾏｯﾌﾟが正しくありません";
inline constexpr const char* kCannotCreate = "ｳｨﾝﾄﾞｳﾘｰｼﾞｮﾝが作成できません";
inline constexpr const char* kNoParent = "Parentが設定されていません";
}  // namespace region_message

// A row may hold at most this many runs (one more is tolerated when the row
// ends with it).
inline constexpr int kMaxRunsPerRow = 100;
inline constexpr std::int32_t kRegionHeaderSize = 32;
inline constexpr std::int32_t kRegionTypeRectangles = 1;

// The shape of `picture` as banded rectangles: each row's runs of pixels that
// differ from the bottom-left pixel, vertically adjacent rows with equal runs
// joined into one band, bands from the top, rectangles in a band from the
// left. Throws RegionError.
std::vector<RegionRect> BuildRegionRects(const RegionPicture& picture);

// The region data block of `rects` (little-endian 32-bit fields).
std::vector<unsigned char> EncodeRegionData(const std::vector<RegionRect>& rects);

// BuildRegionRects then EncodeRegionData. Throws RegionError.
std::vector<unsigned char> BuildRegionData(const RegionPicture& picture);

// Reads a region data block; false when it is not one (wrong header size or
// type, a count that does not fit the block).
bool DecodeRegionData(const unsigned char* data, std::size_t size, RegionHeader& header,
                      std::vector<RegionRect>& rects);

}  // namespace mimozabs
