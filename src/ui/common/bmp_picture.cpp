/*
 * Turns the bytes of a bitmap file into rows that run from the top down without padding. The
 * headers are read first, at fixed offsets and byte by byte, so neither alignment nor the
 * machine's byte order matters. All checks of size and format come before the pixel loop, which
 * reads without checking and relies on them.
 */
#include "ui/common/bmp_picture.h"

#include <cstdint>

namespace mimozabs {
namespace {

// Values of the header's compression field.
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

std::uint32_t U16(const unsigned char* p) { return p[0] | static_cast<std::uint32_t>(p[1]) << 8; }
// The bytes are widened before the shift, as a top byte of 0x80 or more would not fit a signed int
// when moved up by 24.
std::uint32_t U32(const unsigned char* p) {
  return p[0] | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16 |
         static_cast<std::uint32_t>(p[3]) << 24;
}

// One colour channel of a bit-field pixel, scaled to 8 bits.
unsigned char Channel(std::uint32_t pixel, std::uint32_t mask) {
  // An empty mask has no set bit for the loop below to stop at.
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1u) == 0) ++shift;
  int bits = 0;
  while (shift + bits < 32 && ((mask >> (shift + bits)) & 1u) != 0) ++bits;
  // 64 bits wide, so that a group of all 32 bits neither overflows this shift nor the product with
  // 255.
  const std::uint64_t top = (std::uint64_t{1} << bits) - 1;
  // A mask with gaps keeps only its lowest group of bits.
  const std::uint64_t value = ((pixel & mask) >> shift) & top;
  // Rounded to the nearest step: with 5 bits top is 31, so 16 gives (4080 + 15) / 31 = 132, and 31
  // gives 255.
  return static_cast<unsigned char>((value * 255 + top / 2) / top);
}

bool Fail(std::string& error, const char* why) {
  error = why;
  return false;
}

}  // namespace

bool LooksLikeBmp(const unsigned char* data, std::size_t size) {
  return size >= 2 && data[0] == 'B' && data[1] == 'M';
}

// The picture is emptied first and filled in only after the last check, so a failure leaves it
// empty.
bool ReadBmpPicture(const unsigned char* data, std::size_t size, RegionPicture& picture,
                    std::string& error) {
  picture = RegionPicture{};
  if (!LooksLikeBmp(data, size)) return Fail(error, "not a bitmap file");
  // 14 bytes of file header and the smallest info header, 12 bytes. This covers the reads of the
  // pixel offset and the header size, and keeps size - 14 below from wrapping.
  if (size < 14 + 12) return Fail(error, "bitmap header cut short");
  const std::uint32_t pixelOffset = U32(data + 10);
  const unsigned char* info = data + 14;
  const std::uint32_t infoSize = U32(info);
  if (infoSize < 12 || infoSize > size - 14) return Fail(error, "bitmap header cut short");

  std::int64_t width = 0;
  std::int64_t height = 0;
  std::uint32_t bitCount = 0;
  std::uint32_t compression = kRgb;
  std::uint32_t masks[3] = {0, 0, 0};
  if (infoSize == 12) {  // OS/2 core header
    width = U16(info + 4);
    height = static_cast<std::int16_t>(U16(info + 6));
    bitCount = U16(info + 10);
  } else {
    if (infoSize < 40) return Fail(error, "unknown bitmap header");
    width = static_cast<std::int32_t>(U32(info + 4));
    height = static_cast<std::int32_t>(U32(info + 8));
    bitCount = U16(info + 14);
    compression = U32(info + 16);
    if (compression == kBitFields || compression == kAlphaBitFields) {
      // The masks follow a 40-byte header and lie inside the larger ones.
      if (infoSize == 40) {
        // The check of infoSize covers the 40 header bytes only, so the 12 mask bytes behind them
        // need their own.
        if (size < 14 + 40 + 12) return Fail(error, "bitmap header cut short");
        for (int i = 0; i < 3; ++i) masks[i] = U32(info + 40 + 4 * i);
      } else {
        if (infoSize < 52) return Fail(error, "unknown bitmap header");
        for (int i = 0; i < 3; ++i) masks[i] = U32(info + 40 + 4 * i);
      }
    } else if (compression != kRgb) {
      return Fail(error, "compressed bitmaps are not supported");
    }
  }
  const bool topDown = height < 0;
  // Held in 64 bits, the lowest 32-bit height can be negated too; the limit below then refuses it.
  if (topDown) height = -height;
  if (width < 0) return Fail(error, "negative bitmap width");
  if (height > INT32_MAX) return Fail(error, "bitmap too tall");
  switch (bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return Fail(error, "unsupported bits per pixel");
  }
  if ((compression == kBitFields || compression == kAlphaBitFields) && bitCount != 16 &&
      bitCount != 32) {
    return Fail(error, "bit fields need 16 or 32 bits per pixel");
  }
  if (bitCount == 16 && compression == kRgb) {  // 5-5-5
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  }

  // File rows are padded to whole groups of 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31)
  // / 32 = 4 groups, 16 bytes.
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bitCount + 31) / 32 * 4;
  if (pixelOffset > size) return Fail(error, "pixel data cut short");
  const std::uint64_t available = size - pixelOffset;
  // Dividing avoids a product of height and stride that could overflow. A picture of width 0 has
  // stride 0 and must skip the division.
  if (stride != 0 && static_cast<std::uint64_t>(height) > available / stride) {
    return Fail(error, "pixel data cut short");
  }

  const int bpp = bitCount <= 8 ? 1 : 3;
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  picture.bytesPerPixel = bpp;
  if (width == 0 || height == 0) return true;  // refused later as a picture without size
  picture.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * bpp);
  for (std::int64_t y = 0; y < height; ++y) {
    // A positive height means that the file holds the bottom row first: of 3 rows, row 0 of the
    // picture is row 2 of the file.
    const std::int64_t fileRow = topDown ? y : height - 1 - y;
    const unsigned char* src = data + pixelOffset + static_cast<std::size_t>(fileRow) * stride;
    unsigned char* dst = picture.pixels.data() + static_cast<std::size_t>(y * width) * bpp;
    for (std::int64_t x = 0; x < width; ++x) {
      switch (bitCount) {
        // The leftmost pixel is the highest bit: pixel 10 is bit 5 of byte 1.
        case 1: dst[x] = static_cast<unsigned char>((src[x / 8] >> (7 - x % 8)) & 1); break;
        case 4: dst[x] = static_cast<unsigned char>((src[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF); break;
        case 8: dst[x] = src[x]; break;
        case 24:
          for (int c = 0; c < 3; ++c) dst[x * 3 + c] = src[x * 3 + c];
          break;
        case 16:
        case 32: {
          if (bitCount == 32 && compression == kRgb) {
            // The fourth byte of each pixel is dropped.
            for (int c = 0; c < 3; ++c) dst[x * 3 + c] = src[x * 4 + c];
            break;
          }
          // 16-bit pixels without bit fields come here too, with the 5-5-5 masks set above.
          const std::uint32_t pixel = bitCount == 16 ? U16(src + x * 2) : U32(src + x * 4);
          // Blue, green, red, as a 24-bit bitmap holds them.
          dst[x * 3] = Channel(pixel, masks[2]);
          dst[x * 3 + 1] = Channel(pixel, masks[1]);
          dst[x * 3 + 2] = Channel(pixel, masks[0]);
          break;
        }
      }
    }
  }
  return true;
}

}  // namespace mimozabs
