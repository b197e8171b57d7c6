// Code page 932 conversion through lookup tables made at build time from glibc
// iconv's "CP932" (Windows-31J) mapping (src/platform/gen_cp932_tables.py), so
// that every build gives the same bytes and converting costs a table look-up
// per character.
//
// Broken UTF-8 given to Utf8ToSjis: every maximal part of an ill-formed
// sequence (a stray continuation byte, a byte 0xC0, 0xC1 or 0xF5-0xFF, an
// overlong form, a surrogate, a value above U+10FFFF, a sequence cut short)
// becomes one "?", the way U+FFFD replacement works, and the next byte is read
// again as the start of a character.
//
// Broken Shift-JIS given to SjisToUtf8: a byte without a mapping becomes "?";
// a lead byte with a trail byte in the trail range (0x40-0x7E, 0x80-0xFC) whose
// pair has no mapping becomes one "?" for both bytes; a lead byte followed by
// anything else (or by nothing) becomes "?" and the next byte is read again.
#include "platform/codec.h"

#include <cstdint>

#include "platform/cp932_tables.inc"

namespace mimozabs {
namespace {

static_assert(cp932::kNone == kNoSjisForm);
static_assert(cp932::kLeadCount == 60 && cp932::kTrailFirst == 0x40 && cp932::kTrailCount == 189);

// The converters copy ASCII as it is, both ways; code page 932 keeps every
// ASCII byte (also "\\" and "~").
constexpr bool AsciiMapsToItself() {
  for (unsigned c = 0; c < 0x80; ++c) {
    if (cp932::kBmpToSjis[c] != c || cp932::kByteToBmp[c] != c) return false;
  }
  return true;
}
static_assert(AsciiMapsToItself());

bool IsTrailByte(unsigned b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// The character of a lead byte and a trail byte, or cp932::kNone.
std::uint16_t PairToBmp(unsigned lead, unsigned trail) {
  const unsigned row = lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 31;
  return cp932::kPairToBmp[row][trail - cp932::kTrailFirst];
}

// Writes the UTF-8 form of a BMP character, or "?" for cp932::kNone.
char* PutUtf8(std::uint16_t cp, char* out) {
  if (cp < 0x80) {
    *out++ = static_cast<char>(cp);
  } else if (cp == cp932::kNone) {
    *out++ = '?';
  } else if (cp < 0x800) {
    *out++ = static_cast<char>(0xC0 | (cp >> 6));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

const std::uint16_t* BmpToSjisTable() { return cp932::kBmpToSjis; }

void AppendSjisOf(char32_t code_point, std::string& out) {
  if (code_point >= 0x10000) {
    out.push_back('?');
    return;
  }
  const std::uint16_t value = cp932::kBmpToSjis[code_point];
  if (value == kNoSjisForm) {
    out.push_back('?');
  } else if (value < 0x100) {
    out.push_back(static_cast<char>(value));
  } else {
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value & 0xFF));
  }
}

std::size_t DecodeUtf8(std::string_view text, std::size_t pos, char32_t& code_point) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + pos;
  const std::size_t left = text.size() - pos;
  const unsigned char b0 = p[0];
  if (b0 < 0x80) {
    code_point = b0;
    return 1;
  }
  // The allowed range of the second byte depends on the first (RFC 3629):
  // it rules out overlong forms, surrogates and values above U+10FFFF.
  std::size_t size;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  char32_t value;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    size = 2;
    value = b0 & 0x1Fu;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    size = 3;
    value = b0 & 0x0Fu;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    size = 4;
    value = b0 & 0x07u;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return 0;  // a continuation byte, 0xC0, 0xC1 or 0xF5-0xFF: never starts a character
  }
  for (std::size_t i = 1; i < size; ++i) {
    if (i >= left) return 0;
    const unsigned char b = p[i];
    if (i == 1 ? (b < low || b > high) : !IsContinuation(b)) return 0;
    value = value << 6 | (b & 0x3Fu);
  }
  code_point = value;
  return size;
}

namespace {

// The length of the ill-formed part that starts at text[pos]: the lead byte and
// the continuation bytes that fit it before the sequence breaks.
std::size_t Utf8IllFormedLength(std::string_view text, std::size_t pos) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + pos;
  const std::size_t left = text.size() - pos;
  const unsigned char b0 = p[0];
  std::size_t size;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    size = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    size = 3;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    size = 4;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return 1;
  }
  std::size_t i = 1;
  for (; i < size && i < left; ++i) {
    const unsigned char b = p[i];
    if (i == 1 ? (b < low || b > high) : !IsContinuation(b)) break;
  }
  return i;
}

}  // namespace

std::string Utf8ToSjis(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  const auto* data = reinterpret_cast<const unsigned char*>(utf8.data());
  std::size_t i = 0;
  const std::size_t n = utf8.size();
  while (i < n) {
    if (data[i] < 0x80) {
      std::size_t j = i + 1;
      while (j < n && data[j] < 0x80) ++j;
      out.append(utf8.data() + i, j - i);
      i = j;
      continue;
    }
    char32_t cp;
    const std::size_t size = DecodeUtf8(utf8, i, cp);
    if (size == 0) {
      out.push_back('?');
      i += Utf8IllFormedLength(utf8, i);
      continue;
    }
    AppendSjisOf(cp, out);
    i += size;
  }
  return out;
}

std::string SjisToUtf8(std::string_view sjis) {
  // No byte becomes more than three UTF-8 bytes (a half-width katakana does).
  std::string out(sjis.size() * 3, '\0');
  char* dst = out.data();
  const auto* data = reinterpret_cast<const unsigned char*>(sjis.data());
  const std::size_t n = sjis.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = data[i];
    if (b < 0x80) {
      *dst++ = static_cast<char>(b);
      ++i;
    } else if (!IsSjisLeadByte(b)) {
      dst = PutUtf8(cp932::kByteToBmp[b], dst);
      ++i;
    } else if (i + 1 < n && IsTrailByte(data[i + 1])) {
      dst = PutUtf8(PairToBmp(b, data[i + 1]), dst);
      i += 2;
    } else {
      *dst++ = '?';
      ++i;
    }
  }
  out.resize(static_cast<std::size_t>(dst - out.data()));
  return out;
}

}  // namespace mimozabs
