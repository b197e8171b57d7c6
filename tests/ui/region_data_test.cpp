// The window shape from a picture: runs, bands, the data block and the
// refusals, on the progress window's own picture and on drawn ones.
#include "ui/common/region_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include "ui/bmp_writer.h"
#include "ui/common/bmp_picture.h"

namespace mimozabs {
namespace {

using test::Draw;
using test::MakeBmp;

RegionPicture FromBmp(const std::vector<unsigned char>& bytes) {
  RegionPicture picture;
  std::string error;
  EXPECT_TRUE(ReadBmpPicture(bytes.data(), bytes.size(), picture, error)) << error;
  return picture;
}

RegionPicture Drawn(const std::vector<std::string>& rows, int bits = 8) {
  return FromBmp(MakeBmp(bits, Draw(rows)));
}

std::string Refusal(const RegionPicture& picture) {
  try {
    BuildRegionData(picture);
  } catch (const RegionError& e) {
    return e.what();
  }
  return "accepted";
}

std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The progress window's picture gives exactly the folder outline.
TEST(RegionData, ProgressWindowPictureGivesTheFolderOutline) {
  const auto bytes = ReadFile(MIMOZABS_SOURCE_DIR "/src/ui/common/resources/progress_folder.bmp");
  const RegionPicture picture = FromBmp(bytes);
  ASSERT_EQ(picture.width, 445);
  ASSERT_EQ(picture.height, 183);
  ASSERT_EQ(picture.bytesPerPixel, 3);
  const std::vector<RegionRect> expected = {
      {9, 2, 146, 3},    {7, 3, 149, 4},    {5, 4, 150, 5},    {4, 5, 152, 6},
      {3, 6, 153, 7},    {2, 7, 154, 8},    {2, 8, 155, 9},    {1, 9, 155, 10},
      {1, 10, 156, 12},  {1, 12, 157, 15},  {1, 15, 158, 18},  {1, 18, 159, 21},
      {1, 21, 160, 24},  {1, 24, 161, 27},  {1, 27, 162, 30},  {1, 30, 163, 31},
      {1, 31, 164, 32},  {1, 32, 165, 33},  {1, 33, 435, 34},  {1, 34, 437, 35},
      {1, 35, 439, 36},  {1, 36, 440, 37},  {1, 37, 441, 38},  {1, 38, 442, 40},
      {1, 40, 443, 43},  {1, 43, 444, 173}, {1, 173, 443, 175}, {2, 175, 443, 176},
      {2, 176, 442, 177}, {3, 177, 441, 178}, {4, 178, 440, 179}, {5, 179, 439, 180},
      {6, 180, 438, 181}, {8, 181, 436, 182},
  };
  const auto block = BuildRegionData(picture);
  ASSERT_EQ(block.size(), 32u + 34u * 16u);
  RegionHeader header;
  std::vector<RegionRect> rects;
  ASSERT_TRUE(DecodeRegionData(block.data(), block.size(), header, rects));
  EXPECT_EQ(header.size, 32);
  EXPECT_EQ(header.type, 1);
  EXPECT_EQ(header.count, 34);
  EXPECT_EQ(header.rectBytes, 34 * 16);
  EXPECT_EQ(header.bound, (RegionRect{1, 2, 444, 182}));
  EXPECT_EQ(rects, expected);
  // The silver background is the transparent value.
  const std::size_t bottomLeft = static_cast<std::size_t>(182) * 445 * 3;
  EXPECT_EQ(picture.pixels[bottomLeft], 192);
  EXPECT_EQ(picture.pixels[bottomLeft + 1], 192);
  EXPECT_EQ(picture.pixels[bottomLeft + 2], 192);
}

TEST(RegionData, BlockLayoutIsLittleEndianHeaderThenRectangles) {
  const auto block = EncodeRegionData({{1, 2, 3, 4}, {-1, 5, 300, 6}});
  const std::vector<unsigned char> expected = {
      32, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 32, 0, 0, 0,                  // size type count bytes
      0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0x2C, 1, 0, 0, 6, 0, 0, 0,     // bound -1,2,300,6
      1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0,                    // first
      0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0, 0x2C, 1, 0, 0, 6, 0, 0, 0};    // second
  EXPECT_EQ(block, expected);
}

struct ShapeCase {
  const char* name;
  std::vector<std::string> rows;
  std::vector<RegionRect> rects;
};

// Bands as the system's region functions give them: equal rows join, rows
// with several spans stay one band, an empty row or a changed span splits.
TEST(RegionData, RowsJoinIntoBands) {
  const std::vector<ShapeCase> cases = {
      {"single rectangle", {"......", ".###..", ".###..", "......"}, {{1, 1, 4, 3}}},
      {"ring with a hole",
       {".....", ".###.", ".#.#.", ".#.#.", ".###.", "....."},
       {{1, 1, 4, 2}, {1, 2, 2, 4}, {3, 2, 4, 4}, {1, 4, 4, 5}}},
      {"two spans a row, three rows",
       {"#.#.#", "#.#.#", "#.#.#", "....."},
       {{0, 0, 1, 3}, {2, 0, 3, 3}, {4, 0, 5, 3}}},
      {"an empty row splits equal rows", {".##.", "....", ".##.", "...."}, {{1, 0, 3, 1}, {1, 2, 3, 3}}},
      {"shifted span starts a band", {"##..", "##..", ".##.", "...."},
       {{0, 0, 2, 2}, {1, 2, 3, 3}}},
      {"span to the row's end", {"..##", "..##", "...."}, {{2, 0, 4, 2}}},
      {"other colours all count", {".ab.", ".ba.", "...."}, {{1, 0, 3, 2}}},
      {"nothing but the transparent value", {"....", "...."}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BuildRegionRects(Drawn(c.rows)), c.rects);
  }
}

TEST(RegionData, EmptyRegionHasZeroBound) {
  RegionHeader header;
  std::vector<RegionRect> rects;
  const auto block = BuildRegionData(Drawn({"...", "..."}));
  ASSERT_TRUE(DecodeRegionData(block.data(), block.size(), header, rects));
  EXPECT_EQ(header.count, 0);
  EXPECT_EQ(header.rectBytes, 0);
  EXPECT_EQ(header.bound, (RegionRect{}));
}

// The bottom-left pixel decides the transparent value, whatever colour it is.
TEST(RegionData, BottomLeftPixelIsTransparent) {
  EXPECT_EQ(BuildRegionRects(Drawn({"#..#", "#..#", "####"})), (std::vector<RegionRect>{{1, 0, 3, 2}}));
  EXPECT_EQ(BuildRegionRects(Drawn({"####", "####"})), (std::vector<RegionRect>{}));
}

std::string RowOfRuns(int runs, int trailingClear) {
  std::string row;
  for (int i = 0; i < runs; ++i) row += ".#";
  row += std::string(static_cast<std::size_t>(trailingClear), '.');
  return row;
}

// At most 100 runs a row; the 101st is tolerated only when nothing is left
// to scan after the pixel that ends it.
TEST(RegionData, RunLimitPerRow) {
  struct Case {
    const char* name;
    int runs;
    int trailingClear;
    bool accepted;
  } const cases[] = {
      {"100 runs, more pixels after", 100, 5, true},
      {"101 runs ending at the row's end", 101, 0, true},
      {"101 runs, one clear pixel after", 101, 1, true},
      {"101 runs, two clear pixels after", 101, 2, false},
      {"102 runs", 102, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string row = RowOfRuns(c.runs, c.trailingClear);
    const RegionPicture picture = Drawn({row, std::string(row.size(), '.')});
    if (c.accepted) {
      EXPECT_EQ(BuildRegionRects(picture).size(), static_cast<std::size_t>(c.runs));
    } else {
      EXPECT_EQ(Refusal(picture), "ﾋﾞｯﾄﾏｯﾌﾟの形状が不適です");
    }
  }
}

TEST(RegionData, MissingOrEmptyPictureIsRefused) {
  EXPECT_EQ(Refusal(RegionPicture{}), "ﾋﾞｯﾄﾏｯﾌﾟが正しくｾｯﾄされていません");
  EXPECT_EQ(Refusal(FromBmp(MakeBmp(24, {}))), "幅または高さが 0 です");
  EXPECT_EQ(Refusal(FromBmp(MakeBmp(24, {{}, {}}))), "幅または高さが 0 です");
}

// Depth rules: indexed pictures compare palette indices (two equal palette
// colours still differ), 32-bit pictures compare their three colour bytes.
TEST(RegionData, DepthRules) {
  // All palette entries are the same grey; only the indices differ.
  for (const int bits : {1, 4, 8}) {
    SCOPED_TRACE(bits);
    const auto picture = FromBmp(MakeBmp(bits, {{0, 1, 1, 0}, {0, 0, 0, 0}}));
    EXPECT_EQ(picture.bytesPerPixel, 1);
    EXPECT_EQ(BuildRegionRects(picture), (std::vector<RegionRect>{{1, 0, 3, 1}}));
  }
  // The fourth byte of a 32-bit pixel is not part of the colour.
  const auto wide = FromBmp(MakeBmp(32, {{0xFF112233u, 0x00112233u, 0x00112234u}, {0x00112233u, 0x00112233u, 0x00112233u}}));
  EXPECT_EQ(wide.bytesPerPixel, 3);
  EXPECT_EQ(BuildRegionRects(wide), (std::vector<RegionRect>{{2, 0, 3, 1}}));
  // 16-bit 5-5-5: the unused top bit is no colour either.
  const auto high = FromBmp(MakeBmp(16, {{0x8000u | 0x1234u, 0x1234u, 0x1235u}, {0x1234u, 0x1234u, 0x1234u}}));
  EXPECT_EQ(high.bytesPerPixel, 3);
  EXPECT_EQ(BuildRegionRects(high), (std::vector<RegionRect>{{2, 0, 3, 1}}));
}

TEST(RegionData, TopDownBitmapKeepsItsRows) {
  const auto rows = Draw({"#..", "...", "..."});
  EXPECT_EQ(BuildRegionRects(FromBmp(MakeBmp(24, rows, true))),
            (std::vector<RegionRect>{{0, 0, 1, 1}}));
  EXPECT_EQ(BuildRegionRects(FromBmp(MakeBmp(24, rows, false))),
            (std::vector<RegionRect>{{0, 0, 1, 1}}));
}

// On random pictures the rectangles are exactly the system's banded form:
// they cover the non-transparent pixels exactly, each band is sorted and its
// spans separated, bands do not overlap, and no two touching bands could join.
TEST(RegionData, RandomPicturesGiveTheCanonicalBandedForm) {
  std::mt19937 random(20240105);
  for (int round = 0; round < 300; ++round) {
    const int width = 1 + static_cast<int>(random() % 40);
    const int height = 1 + static_cast<int>(random() % 30);
    RegionPicture picture;
    picture.width = width;
    picture.height = height;
    picture.bytesPerPixel = 1;
    // Few distinct rows, so that equal rows and hence bands are common.
    std::vector<std::vector<unsigned char>> rowKinds(1 + random() % 4);
    for (auto& kind : rowKinds) {
      for (int x = 0; x < width; ++x) kind.push_back(static_cast<unsigned char>(random() % 3 == 0 ? 7 : 0));
    }
    for (int y = 0; y < height; ++y) {
      const auto& kind = rowKinds[random() % rowKinds.size()];
      picture.pixels.insert(picture.pixels.end(), kind.begin(), kind.end());
    }
    const unsigned char clear = picture.pixels[static_cast<std::size_t>(width) * (height - 1)];
    const auto rects = BuildRegionRects(picture);

    std::set<std::pair<int, int>> covered;
    for (std::size_t i = 0; i < rects.size(); ++i) {
      const auto& r = rects[i];
      ASSERT_LT(r.left, r.right);
      ASSERT_LT(r.top, r.bottom);
      for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) ASSERT_TRUE(covered.insert({x, y}).second);
      }
      if (i > 0) {
        const auto& p = rects[i - 1];
        if (p.top == r.top) {
          ASSERT_EQ(p.bottom, r.bottom);
          ASSERT_LT(p.right, r.left);  // separated, never touching
        } else {
          ASSERT_LE(p.bottom, r.top);
        }
      }
    }
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const bool solid = picture.pixels[static_cast<std::size_t>(y) * width + x] != clear;
        ASSERT_EQ(solid, covered.count({x, y}) == 1) << x << "," << y;
      }
    }
    // Touching bands with equal spans would have been one band.
    std::vector<std::vector<RegionRect>> bands;
    for (const auto& r : rects) {
      if (bands.empty() || bands.back().front().top != r.top) bands.emplace_back();
      bands.back().push_back(r);
    }
    for (std::size_t b = 1; b < bands.size(); ++b) {
      if (bands[b - 1].front().bottom != bands[b].front().top) continue;
      bool same = bands[b - 1].size() == bands[b].size();
      for (std::size_t k = 0; same && k < bands[b].size(); ++k) {
        same = bands[b - 1][k].left == bands[b][k].left && bands[b - 1][k].right == bands[b][k].right;
      }
      ASSERT_FALSE(same) << "band " << b << " in round " << round;
    }
  }
}

TEST(RegionData, DecodeRejectsBlocksThatAreNotRegions) {
  auto good = EncodeRegionData({{0, 0, 1, 1}});
  RegionHeader header;
  std::vector<RegionRect> rects;
  ASSERT_TRUE(DecodeRegionData(good.data(), good.size(), header, rects));
  EXPECT_FALSE(DecodeRegionData(good.data(), 31, header, rects));
  EXPECT_FALSE(DecodeRegionData(good.data(), good.size() - 1, header, rects));  // count too large
  auto badType = good;
  badType[4] = 2;
  EXPECT_FALSE(DecodeRegionData(badType.data(), badType.size(), header, rects));
  auto badSize = good;
  badSize[0] = 40;
  EXPECT_FALSE(DecodeRegionData(badSize.data(), badSize.size(), header, rects));
  auto negative = good;
  negative[11] = 0x80;
  EXPECT_FALSE(DecodeRegionData(negative.data(), negative.size(), header, rects));
}

TEST(BmpPicture, RefusesWhatIsNoUsableBitmap) {
  RegionPicture picture;
  std::string error;
  const std::vector<unsigned char> notBmp = {'P', 'N', 'G'};
  EXPECT_FALSE(ReadBmpPicture(notBmp.data(), notBmp.size(), picture, error));
  auto cut = MakeBmp(24, Draw({"##", "##"}));
  cut.resize(cut.size() - 1);
  EXPECT_FALSE(ReadBmpPicture(cut.data(), cut.size(), picture, error));
  EXPECT_EQ(error, "pixel data cut short");
  auto rle = MakeBmp(8, Draw({"##", "##"}));
  rle[14 + 16] = 1;  // BI_RLE8
  EXPECT_FALSE(ReadBmpPicture(rle.data(), rle.size(), picture, error));
  auto twoBits = MakeBmp(8, Draw({"##"}));
  twoBits[14 + 14] = 2;
  EXPECT_FALSE(ReadBmpPicture(twoBits.data(), twoBits.size(), picture, error));
}

}  // namespace
}  // namespace mimozabs
