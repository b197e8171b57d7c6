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

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>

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

// The code page 932 character at data[i] (i < n): its BMP form (cp932::kNone
// for a code without one) and its length, 0 for a lead byte without a trail.
struct SjisChar {
  std::uint16_t bmp;
  std::size_t length;
};
SjisChar SjisCharAt(const unsigned char* data, std::size_t i, std::size_t n) {
  const unsigned char b = data[i];
  if (!IsSjisLeadByte(b)) return {cp932::kByteToBmp[b], 1};  // ASCII maps to itself
  if (i + 1 < n && IsTrailByte(data[i + 1])) return {PairToBmp(b, data[i + 1]), 2};
  return {cp932::kNone, 0};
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

namespace {

// SjisForms' entries from here on name a replacement; no lead byte reaches
// 0xFD, so no code page 932 form is among them.
constexpr std::uint16_t kReplaced = 0xFD00;
static_assert(kNoSjisForm >= kReplaced);
constexpr std::size_t kMostReplacements = kNoSjisForm - kReplaced;

std::size_t Utf8Length(char32_t code_point) {
  return code_point < 0x80 ? 1 : code_point < 0x800 ? 2 : code_point < 0x10000 ? 3 : 4;
}

}  // namespace

const SjisForms& SjisForms::Plain() {
  static const SjisForms forms(cp932::kBmpToSjis);
  return forms;
}

SjisForms::SjisForms(const std::vector<Replacement>& replacements)
    : ownBmp_(cp932::kBmpToSjis, cp932::kBmpToSjis + 0x10000) {
  for (const Replacement& r : replacements) {
    // ASCII is copied as it is, never looked up.
    if (r.code_point < 0x80 || r.code_point > 0x10FFFF ||
        (r.code_point >= 0xD800 && r.code_point <= 0xDFFF) ||
        r.bytes.size() > 2 * Utf8Length(r.code_point) ||
        replacements_.size() == kMostReplacements) {
      throw std::invalid_argument("SjisForms: a replacement the converter cannot write");
    }
    if (r.bytes.size() > Utf8Length(r.code_point)) growth_ = 2;
    const auto entry = static_cast<std::uint16_t>(kReplaced + replacements_.size());
    replacements_.push_back(r.bytes);
    if (r.code_point < 0x10000) {
      ownBmp_[r.code_point] = entry;
    } else {
      aboveBmp_.emplace_back(r.code_point, entry);
    }
  }
  // A code point named twice: the later replacement counts.
  std::stable_sort(aboveBmp_.begin(), aboveBmp_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  bmp_ = ownBmp_.data();
}

namespace {

// Writes one entry of an SjisForms table: a byte, a pair, "?", or a
// replacement. The one place that writes a character's form.
inline char* PutEntry(std::uint16_t entry, const std::string* replacements, char* out) {
  if (entry < 0x100) {
    *out++ = static_cast<char>(entry);
  } else if (entry < kReplaced) {
    *out++ = static_cast<char>(entry >> 8);
    *out++ = static_cast<char>(entry & 0xFF);
  } else if (entry == kNoSjisForm) {
    *out++ = '?';
  } else {
    const std::string& bytes = replacements[entry - kReplaced];
    std::memcpy(out, bytes.data(), bytes.size());
    out += bytes.size();
  }
  return out;
}

}  // namespace

char* SjisForms::Put(char32_t code_point, char* out) const {
  if (code_point < 0x10000) return PutEntry(bmp_[code_point], replacements_.data(), out);
  // Above U+FFFF only a replacement has a form.
  const auto found = std::upper_bound(
      aboveBmp_.begin(), aboveBmp_.end(), code_point,
      [](char32_t cp, const auto& replaced) { return cp < replaced.first; });
  if (found != aboveBmp_.begin() && std::prev(found)->first == code_point) {
    return PutEntry(std::prev(found)->second, replacements_.data(), out);
  }
  *out++ = '?';
  return out;
}

void AppendSjisOf(char32_t code_point, std::string& out) {
  char form[8];
  out.append(form, SjisForms::Plain().Put(code_point, form));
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

namespace {

constexpr std::size_t kChunk = 16 * 1024;  // input bytes per growth of the output

// A byte that can never start a UTF-8 character.
bool NeverStarts(unsigned char b) { return (b >= 0x80 && b <= 0xC1) || b >= 0xF5; }

// Copies the run of ASCII that starts at src[i] (a byte below 0x80), up to
// `limit`, to `dst`, and returns where the run ends. Eight bytes at a time
// while it lasts: the word that ends it is written whole (the output has
// room for eight bytes more) and only its bytes before the first high byte
// are kept.
std::size_t CopyAsciiRun(const unsigned char* src, std::size_t i, std::size_t limit, char*& dst) {
  while (i + 8 <= limit) {
    std::uint64_t word;
    std::memcpy(&word, src + i, 8);
    std::memcpy(dst, &word, 8);
    const std::uint64_t high = word & 0x8080808080808080u;
    if (high != 0) {
      const std::size_t ascii = std::endian::native == std::endian::little
                                    ? static_cast<std::size_t>(std::countr_zero(high)) / 8
                                    : static_cast<std::size_t>(std::countl_zero(high)) / 8;
      dst += ascii;
      return i + ascii;
    }
    dst += 8;
    i += 8;
  }
  if (std::endian::native == std::endian::little && i < limit && limit >= 8) {
    // The last bytes before the limit: the eight that end there, shifted so
    // that the ones before i drop out.
    const std::size_t left = limit - i;
    std::uint64_t word;
    std::memcpy(&word, src + limit - 8, 8);
    word >>= 8 * (8 - left);
    std::memcpy(dst, &word, 8);
    const std::uint64_t high = word & 0x8080808080808080u;
    const std::size_t ascii = high != 0 ? static_cast<std::size_t>(std::countr_zero(high)) / 8 : left;
    dst += ascii;
    i += ascii;
  }
  while (i < limit && src[i] < 0x80) *dst++ = static_cast<char>(src[i++]);
  return i;
}

}  // namespace

bool AppendUtf8AsSjis(std::string_view utf8, const SjisForms& forms, BrokenUtf8 broken,
                      std::string& out, std::size_t* questionMarks) {
  const auto* src = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  std::size_t i = 0;
  // The output grows a chunk at a time: room for the chunk's worst case (no
  // character grows beyond Growth() times its UTF-8 bytes, at most twice),
  // plus one character that starts in the chunk and ends past it and the
  // eight bytes of an ASCII word, so that a long text never zero-fills
  // twice its length ahead of the writing.
  const std::size_t growth = forms.Growth();
  // Held here: the writes through char* could otherwise make every look-up
  // read the table's address again.
  const std::uint16_t* const bmp = forms.bmp_;
  const std::string* const replacements = forms.replacements_.data();
  std::size_t written = out.size();
  char* dst = nullptr;
  std::size_t limit = 0;
  while (i < n) {
    if (i >= limit) {
      if (dst != nullptr) written = static_cast<std::size_t>(dst - out.data());
      limit = std::min(n, i + kChunk);
      out.resize(written + growth * (limit - i) + 8);
      dst = out.data() + written;
    }
    const unsigned char b = src[i];
    if (b < 0x80) {
      i = CopyAsciiRun(src, i, limit, dst);
      continue;
    }
    // The common three-byte characters (Japanese text), decoded in place;
    // E0 and ED have narrower second bytes and take the general path.
    if (b >= 0xE1 && b != 0xED && b <= 0xEF && i + 2 < n && IsContinuation(src[i + 1]) &&
        IsContinuation(src[i + 2])) {
      const char32_t cp = (b & 0x0Fu) << 12 | (src[i + 1] & 0x3Fu) << 6 | (src[i + 2] & 0x3Fu);
      i += 3;
      dst = PutEntry(bmp[cp], replacements, dst);
      continue;
    }
    char32_t cp;
    const std::size_t size = DecodeUtf8(utf8, i, cp);
    if (size == 0) {
      if (broken == BrokenUtf8::kRefuse && !NeverStarts(b)) return false;
      *dst++ = '?';
      if (questionMarks != nullptr) ++*questionMarks;
      i += Utf8IllFormedLength(utf8, i);  // one byte for a byte that never starts
      continue;
    }
    i += size;
    dst = cp < 0x10000 ? PutEntry(bmp[cp], replacements, dst) : forms.Put(cp, dst);
  }
  if (dst != nullptr) out.resize(static_cast<std::size_t>(dst - out.data()));
  return true;
}

bool IsWellFormedSjis(std::string_view sjis) {
  const auto* data = reinterpret_cast<const unsigned char*>(sjis.data());
  const std::size_t n = sjis.size();
  for (std::size_t i = 0; i < n;) {
    const SjisChar c = SjisCharAt(data, i, n);
    if (c.length == 0 || c.bmp == cp932::kNone) return false;
    i += c.length;
  }
  return true;
}

bool AppendEucJpAsSjis(std::string_view euc, std::string& out) {
  const auto* data = reinterpret_cast<const unsigned char*>(euc.data());
  const std::size_t n = euc.size();
  const auto isEucByte = [](unsigned b) { return b >= 0xA1 && b <= 0xFE; };
  for (std::size_t i = 0; i < n;) {
    const unsigned char b = data[i];
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
    } else if (b == 0x8E) {  // half-width katakana, the same byte in Shift-JIS
      if (i + 1 >= n || data[i + 1] < 0xA1 || data[i + 1] > 0xDF) return false;
      out.push_back(static_cast<char>(data[i + 1]));
      i += 2;
    } else if (b == 0x8F) {  // JIS X 0212: no code page 932 form
      if (i + 2 >= n || !isEucByte(data[i + 1]) || !isEucByte(data[i + 2])) return false;
      out.push_back('?');
      i += 3;
    } else if (isEucByte(b)) {
      if (i + 1 >= n || !isEucByte(data[i + 1])) return false;
      // Row and cell 1 to 94 give a lead byte 0x81-0x9F or 0xE0-0xEF and a
      // trail byte 0x40-0xFC, always a pair of the table's range.
      const unsigned row = b - 0xA0;
      const unsigned cell = data[i + 1] - 0xA0;
      const unsigned lead = (row + 1) / 2 + (row <= 62 ? 0x80 : 0xC0);
      const unsigned trail = row % 2 == 1 ? cell + 0x3F + (cell >= 64 ? 1 : 0) : cell + 0x9E;
      if (PairToBmp(lead, trail) == cp932::kNone) return false;
      out.push_back(static_cast<char>(lead));
      out.push_back(static_cast<char>(trail));
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}

std::string Utf8ToSjis(std::string_view utf8) {
  // The plain forms never outgrow the UTF-8: the chunks' room fits in this.
  std::string out;
  out.reserve(utf8.size() + 8);
  AppendUtf8AsSjis(utf8, SjisForms::Plain(), BrokenUtf8::kQuestionMark, out);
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
    const SjisChar c = SjisCharAt(data, i, n);
    dst = PutUtf8(c.bmp, dst);  // "?" for a code without a form or a lone lead byte
    i += c.length == 0 ? 1 : c.length;
  }
  out.resize(static_cast<std::size_t>(dst - out.data()));
  return out;
}

}  // namespace mimozabs
