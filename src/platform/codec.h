// Code page 932 (Shift-JIS, Windows-31J) conversion. The engine holds every
// text as Shift-JIS bytes in std::string; UTF-8 appears only at the edges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// What the converter does with a broken UTF-8 sequence.
enum class BrokenUtf8 {
  kQuestionMark,  // every maximal ill-formed part becomes one "?"
  kRefuse,        // a byte that never starts a character becomes "?", any other break fails
};

// How a converter writes each code point in code page 932: its own form
// (a byte, a lead and trail byte, or "?" where it has none, also above
// U+FFFF), or, for the code points a caller names, bytes of its choosing.
// One table entry per BMP code point, so a character costs one look-up.
class SjisForms {
 public:
  // The plain forms of code page 932.
  static const SjisForms& Plain();
  // The plain forms, but `bytes` (possibly none) for each named code point.
  // The bytes may be at most twice as long as the code point's UTF-8 form,
  // the room the converter keeps per input byte.
  struct Replacement {
    char32_t code_point;
    std::string bytes;
  };
  explicit SjisForms(const std::vector<Replacement>& replacements);
  SjisForms(const SjisForms&) = delete;
  SjisForms& operator=(const SjisForms&) = delete;

  // Writes the form of `code_point` at `out` (room for Growth() times its
  // UTF-8 length) and returns the end of what it wrote.
  char* Put(char32_t code_point, char* out) const;
  // The most bytes a form takes per byte of UTF-8: 1 for the plain forms
  // (none is longer than its UTF-8), 2 with a replacement that grows.
  std::size_t Growth() const { return growth_; }

 private:
  explicit SjisForms(const std::uint16_t* bmp) : bmp_(bmp) {}
  // The converter reads the table itself, keeping it in a register.
  friend bool AppendUtf8AsSjis(std::string_view, const SjisForms&, BrokenUtf8, std::string&,
                               std::size_t*);

  const std::uint16_t* bmp_ = nullptr;  // the form, kNoSjisForm, or kReplaced + index
  std::size_t growth_ = 1;
  std::vector<std::uint16_t> ownBmp_;   // bmp_ when some BMP code point is replaced
  std::vector<std::string> replacements_;
  std::vector<std::pair<char32_t, std::uint16_t>> aboveBmp_;  // sorted, with their index
};

// Appends the code page 932 form of `utf8` to `out`, each code point written
// as `forms` says. Gives false only for a break that kRefuse refuses; `out`
// then holds garbage past its old size. `questionMarks`, when given, is
// increased by the "?" written for broken parts.
bool AppendUtf8AsSjis(std::string_view utf8, const SjisForms& forms, BrokenUtf8 broken,
                      std::string& out, std::size_t* questionMarks = nullptr);

// True when `sjis` is whole code page 932 characters that all have a mapping
// (ASCII, half-width katakana, lead and trail pairs of the table).
bool IsWellFormedSjis(std::string_view sjis);

// Appends the code page 932 form of the EUC-JP text `euc` (ASCII, JIS X 0208
// pairs 0xA1-0xFE, half-width katakana after 0x8E) to `out`: JIS X 0208 maps
// onto Shift-JIS by arithmetic, and the pair must be one of the table's. A
// JIS X 0212 character (0x8F and two bytes) has no form and becomes "?".
// Gives false for bytes that are no EUC-JP character or a pair without a
// mapping; `out` then holds garbage past its old size.
bool AppendEucJpAsSjis(std::string_view euc, std::string& out);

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
