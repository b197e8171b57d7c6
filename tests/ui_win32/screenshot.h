// The screen as the user sees it, taken through the desktop's device
// context, and written as a PNG file (stored, not compressed: no library).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

#include "support/portable.h"
#include "ui/win32/windows_ui.h"

namespace mimozabs::win32test {

struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, rows from the top

  COLORREF At(int x, int y) const {
    const std::uint32_t p = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
};

// The X screen that the windows are on, as the X server shows it: Wine's own
// screen device context reads back no other process's windows, so xwd (named
// by MIMOZABS_XWD, a Linux program that Wine starts) dumps the root window.
// An empty shot when it cannot.
inline Screenshot TakeScreenshot() {
  Screenshot shot;
  const char* xwd = std::getenv("MIMOZABS_XWD");
  if (xwd == nullptr || *xwd == '\0') return shot;
  const std::string dump = "/tmp/mimozabs-shot-" + std::to_string(::GetCurrentProcessId()) + ".xwd";
  const std::string readable = "Z:" + dump;
  std::filesystem::remove(portable::PathOf(readable));
  std::wstring line = L"\"" + win32ui::WideFromUtf8(xwd) + L"\" -root -silent -out " + win32ui::WideFromUtf8(dump);
  const std::wstring program = L"Z:" + win32ui::WideFromUtf8(xwd);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
    return shot;
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  // The Linux program's end is not seen from here: the dump is whole once it
  // has its full size (header, colours, pixels).
  std::string bytes;
  for (int wait = 0; wait < 200; ++wait) {
    ::Sleep(50);
    std::ifstream in(portable::PathOf(readable), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (bytes.size() < 100) continue;
    const auto field = [&](std::size_t n) {
      const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + 4 * n;
      return static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
             static_cast<std::uint32_t>(b[2]) << 8 | b[3];
    };
    const std::size_t expected = field(0) + field(19) * 12 + static_cast<std::size_t>(field(12)) * field(5);
    if (bytes.size() < expected) continue;
    shot.width = static_cast<int>(field(4));
    shot.height = static_cast<int>(field(5));
    const std::size_t perLine = field(12);
    const bool msbFirst = field(7) == 1;  // byte order of the pixels
    const std::size_t pixelBytes = field(11) / 8;  // 3 or 4
    const std::size_t start = field(0) + field(19) * 12;
    shot.pixels.resize(static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height));
    for (int y = 0; y < shot.height; ++y) {
      for (int x = 0; x < shot.width; ++x) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + start + perLine * y + pixelBytes * x;
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < pixelBytes; ++k) {
          v |= std::uint32_t{p[msbFirst ? pixelBytes - 1 - k : k]} << (8 * k);
        }
        shot.pixels[static_cast<std::size_t>(y) * shot.width + x] = v & 0x00FFFFFF;
      }
    }
    break;
  }
  std::filesystem::remove(portable::PathOf(readable));
  return shot;
}

namespace png_detail {

inline std::uint32_t Crc(const std::string& bytes) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

inline void Big32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

inline void Chunk(std::string& out, const char* kind, const std::string& data) {
  Big32(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(kind, 4) + data;
  out += body;
  Big32(out, Crc(body));
}

}  // namespace png_detail

// Writes the rectangle `left`, `top`, `width` x `height` of the shot.
inline bool WritePng(const Screenshot& shot, const std::string& path, int left, int top, int width, int height) {
  std::string raw;
  for (int y = top; y < top + height; ++y) {
    raw += '\0';
    for (int x = left; x < left + width; ++x) {
      const COLORREF c = shot.At(x, y);
      raw += static_cast<char>(GetRValue(c));
      raw += static_cast<char>(GetGValue(c));
      raw += static_cast<char>(GetBValue(c));
    }
  }
  // zlib stream of stored blocks, with its Adler-32.
  std::string z = "\x78\x01";
  for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const std::size_t size = std::min<std::size_t>(65535, raw.size() - at);
    z += static_cast<char>(at + size >= raw.size() ? 1 : 0);
    z += static_cast<char>(size & 0xFF);
    z += static_cast<char>(size >> 8);
    z += static_cast<char>(~size & 0xFF);
    z += static_cast<char>((~size >> 8) & 0xFF);
    z.append(raw, at, size);
    if (raw.empty()) break;
  }
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  png_detail::Big32(z, (b << 16) | a);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  png_detail::Big32(header, static_cast<std::uint32_t>(width));
  png_detail::Big32(header, static_cast<std::uint32_t>(height));
  header += std::string("\x08\x02\x00\x00\x00", 5);
  png_detail::Chunk(png, "IHDR", header);
  png_detail::Chunk(png, "IDAT", z);
  png_detail::Chunk(png, "IEND", "");
  std::ofstream out(portable::PathOf(path), std::ios::binary);
  out << png;
  return static_cast<bool>(out);
}

}  // namespace mimozabs::win32test
