// Writes small bitmap files in memory for the shape tests: any depth the
// reader takes, rows given top first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mimozabs::test {

inline void PutLe(std::vector<unsigned char>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// `pixels[y][x]` is a palette index for 1, 4 and 8 bits, else the pixel value
// as the file holds it (0xXXRRGGBB for 32, 0x00RRGGBB for 24, 5-5-5 for 16).
inline std::vector<unsigned char> MakeBmp(int bits, const std::vector<std::vector<std::uint32_t>>& pixels,
                                          bool topDown = false, int paletteSize = -1) {
  const int height = static_cast<int>(pixels.size());
  const int width = height == 0 ? 0 : static_cast<int>(pixels[0].size());
  const int colours = bits <= 8 ? (paletteSize < 0 ? (1 << bits) : paletteSize) : 0;
  const std::uint32_t stride = (static_cast<std::uint32_t>(width) * bits + 31) / 32 * 4;
  const std::uint32_t offset = 14 + 40 + 4 * colours;
  std::vector<unsigned char> out;
  out.push_back('B');
  out.push_back('M');
  PutLe(out, offset + stride * height, 4);
  PutLe(out, 0, 4);
  PutLe(out, offset, 4);
  PutLe(out, 40, 4);
  PutLe(out, static_cast<std::uint32_t>(width), 4);
  PutLe(out, static_cast<std::uint32_t>(topDown ? -height : height), 4);
  PutLe(out, 1, 2);
  PutLe(out, static_cast<std::uint32_t>(bits), 2);
  PutLe(out, 0, 4);
  PutLe(out, stride * height, 4);
  PutLe(out, 2835, 4);
  PutLe(out, 2835, 4);
  PutLe(out, static_cast<std::uint32_t>(colours), 4);
  PutLe(out, 0, 4);
  for (int i = 0; i < colours; ++i) PutLe(out, 0x00C0C0C0u, 4);  // all grey: indices matter
  for (int row = 0; row < height; ++row) {
    const auto& line = pixels[topDown ? row : height - 1 - row];
    std::vector<unsigned char> bytes(stride, 0);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t v = line[x];
      switch (bits) {
        case 1: bytes[x / 8] = static_cast<unsigned char>(bytes[x / 8] | (v & 1) << (7 - x % 8)); break;
        case 4: bytes[x / 2] = static_cast<unsigned char>(bytes[x / 2] | (v & 15) << (x % 2 ? 0 : 4)); break;
        case 8: bytes[x] = static_cast<unsigned char>(v); break;
        case 16:
          bytes[x * 2] = static_cast<unsigned char>(v);
          bytes[x * 2 + 1] = static_cast<unsigned char>(v >> 8);
          break;
        case 24:
          for (int c = 0; c < 3; ++c) bytes[x * 3 + c] = static_cast<unsigned char>(v >> (8 * c));
          break;
        case 32:
          for (int c = 0; c < 4; ++c) bytes[x * 4 + c] = static_cast<unsigned char>(v >> (8 * c));
          break;
      }
    }
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

// A picture drawn with characters: '.' is value 0 (the transparent one when it
// is at the bottom left), any other character c is value c.
inline std::vector<std::vector<std::uint32_t>> Draw(const std::vector<std::string>& rows) {
  std::vector<std::vector<std::uint32_t>> out;
  for (const auto& row : rows) {
    std::vector<std::uint32_t> line;
    for (const char c : row) line.push_back(c == '.' ? 0u : static_cast<unsigned char>(c));
    out.push_back(line);
  }
  return out;
}

}  // namespace mimozabs::test
