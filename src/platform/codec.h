// Code page 932 (Shift-JIS, Windows-31J) conversion. The engine holds every
// text as Shift-JIS bytes in std::string; UTF-8 appears only at the edges.
#pragma once

#include <string>
#include <string_view>

namespace mimozabs {

// UTF-8 to code page 932. Every character without a Shift-JIS form (also one
// above U+FFFF) becomes one "?".
std::string Utf8ToSjis(std::string_view utf8);

// Code page 932 to UTF-8.
std::string SjisToUtf8(std::string_view sjis);

// True for a byte that starts a double-byte character (0x81-0x9F, 0xE0-0xFC).
constexpr bool IsSjisLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// A UTF-8 source literal in Shift-JIS; for readable literals in the source.
inline std::string Sj(std::string_view utf8) { return Utf8ToSjis(utf8); }

}  // namespace mimozabs
