// Code page 932 (Shift-JIS, Windows-31J) conversion. The engine holds every
// text as Shift-JIS bytes in std::string; UTF-8 appears only at the edges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mimozabs {

// UTF-8 to code page 932. Every character without a Shift-JIS form (also one
// above U+FFFF) becomes one "?"; so does every maximal ill-formed part of a
// broken sequence (a stray byte, a cut-short or overlong sequence, a surrogate).
std::string Utf8ToSjis(std::string_view utf8);

// Code page 932 to UTF-8. A byte or pair without a mapping becomes one "?".
std::string SjisToUtf8(std::string_view sjis);

// Appends the code page 932 form of one code point to `out`, "?" when it has
// none (also for a code point above U+FFFF).
void AppendSjisOf(char32_t code_point, std::string& out);

// The code page 932 form of every code point of the BMP, for converters that
// work per character: a byte value (below 0x100), lead << 8 | trail, or
// kNoSjisForm. Compiled in; valid for the life of the program.
inline constexpr std::uint16_t kNoSjisForm = 0xFFFF;
const std::uint16_t* BmpToSjisTable();

// Decodes the character that starts at text[pos] (pos < text.size()) as
// RFC 3629 defines UTF-8. Returns its length in bytes and sets `code_point`,
// or returns 0 when the bytes there are no well-formed character.
std::size_t DecodeUtf8(std::string_view text, std::size_t pos, char32_t& code_point);

// True for a byte that starts a double-byte character (0x81-0x9F, 0xE0-0xFC).
constexpr bool IsSjisLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// A UTF-8 source literal in Shift-JIS; for readable literals in the source.
inline std::string Sj(std::string_view utf8) { return Utf8ToSjis(utf8); }
inline std::string Sj(std::u8string_view utf8) {
  return Utf8ToSjis(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

}  // namespace mimozabs
