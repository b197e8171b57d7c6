// Code page 932 conversion through two lookup tables that are filled once from
// glibc iconv's "CP932" (Windows-31J) mapping, so that converting costs a table
// look-up per character instead of an iconv call (iconv also restarts at every
// character it cannot map, which makes whole-page calls slow).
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
#include <iconv.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "platform/codec.h"

namespace mimozabs {
namespace {

constexpr std::uint16_t kNoForm = kNoSjisForm;

struct Utf8Char {
  std::uint8_t size = 0;  // 0: no mapping
  char bytes[3] = {};
};

struct Tables {
  // BMP code point -> Shift-JIS: a byte value (< 0x100), lead << 8 | trail, or
  // kNoForm.
  std::array<std::uint16_t, 0x10000> to_sjis{};
  // Single bytes and lead/trail pairs -> UTF-8 (every CP932 character lies in
  // the BMP, so at most three bytes).
  std::array<Utf8Char, 256> single{};
  std::array<Utf8Char, 256 * 256> pair{};
  bool ascii_identity = true;
};

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error("iconv cannot convert between UTF-8 and CP932");
    }
  }
  ~Iconv() { iconv_close(cd_); }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // Converts one character; the number of output bytes, 0 when it has none.
  std::size_t Convert(const char* in, std::size_t in_size, char* out, std::size_t out_size) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in_ptr = const_cast<char*>(in);
    char* out_ptr = out;
    std::size_t in_left = in_size;
    std::size_t out_left = out_size;
    if (iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1) ||
        in_left != 0) {
      return 0;
    }
    // Flush any shift state (none for CP932; cheap to be sure).
    if (iconv(cd_, nullptr, nullptr, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) {
      return 0;
    }
    return out_size - out_left;
  }

 private:
  iconv_t cd_;
};

std::size_t EncodeUtf8(char32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

bool IsTrailByte(unsigned b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

void StoreUtf8(Utf8Char& slot, const char* bytes, std::size_t size) {
  if (size == 0 || size > 3) return;
  slot.size = static_cast<std::uint8_t>(size);
  std::memcpy(slot.bytes, bytes, size);
}

std::unique_ptr<Tables> BuildTables() {
  auto tables = std::make_unique<Tables>();
  Iconv to_sjis("CP932", "UTF-8");
  Iconv to_utf8("UTF-8", "CP932");
  char in[4];
  char out[8];
  for (char32_t cp = 0; cp < 0x10000; ++cp) {
    std::uint16_t value = kNoForm;
    if (cp < 0xD800 || cp > 0xDFFF) {
      const std::size_t n = to_sjis.Convert(in, EncodeUtf8(cp, in), out, sizeof out);
      if (n == 1) {
        value = static_cast<unsigned char>(out[0]);
      } else if (n == 2) {
        value = static_cast<std::uint16_t>(static_cast<unsigned char>(out[0]) << 8 |
                                           static_cast<unsigned char>(out[1]));
      }
    }
    tables->to_sjis[cp] = value;
  }
  for (unsigned cp = 0; cp < 0x80; ++cp) {
    if (tables->to_sjis[cp] != cp) tables->ascii_identity = false;
  }
  for (unsigned b = 0; b < 256; ++b) {
    if (IsSjisLeadByte(static_cast<unsigned char>(b))) {
      for (unsigned t = 0; t < 256; ++t) {
        if (!IsTrailByte(t)) continue;
        in[0] = static_cast<char>(b);
        in[1] = static_cast<char>(t);
        StoreUtf8(tables->pair[b * 256 + t], out, to_utf8.Convert(in, 2, out, sizeof out));
      }
    } else {
      in[0] = static_cast<char>(b);
      StoreUtf8(tables->single[b], out, to_utf8.Convert(in, 1, out, sizeof out));
    }
  }
  return tables;
}

const Tables& GetTables() {
  static const std::unique_ptr<Tables> tables = BuildTables();
  return *tables;
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

const std::uint16_t* BmpToSjisTable() { return GetTables().to_sjis.data(); }

void AppendSjisOf(char32_t code_point, std::string& out) {
  if (code_point >= 0x10000) {
    out.push_back('?');
    return;
  }
  const std::uint16_t value = GetTables().to_sjis[code_point];
  if (value == kNoForm) {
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
  const Tables& tables = GetTables();
  std::string out;
  out.reserve(utf8.size());
  const auto* data = reinterpret_cast<const unsigned char*>(utf8.data());
  std::size_t i = 0;
  const std::size_t n = utf8.size();
  while (i < n) {
    if (data[i] < 0x80 && tables.ascii_identity) {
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
  const Tables& tables = GetTables();
  std::string out;
  out.reserve(sjis.size() + sjis.size() / 2);
  const auto* data = reinterpret_cast<const unsigned char*>(sjis.data());
  const std::size_t n = sjis.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = data[i];
    if (IsSjisLeadByte(b)) {
      if (i + 1 < n && IsTrailByte(data[i + 1])) {
        const Utf8Char& c = tables.pair[b * 256u + data[i + 1]];
        if (c.size == 0) {
          out.push_back('?');
        } else {
          out.append(c.bytes, c.size);
        }
        i += 2;
      } else {
        out.push_back('?');
        ++i;
      }
      continue;
    }
    const Utf8Char& c = tables.single[b];
    if (c.size == 0) {
      out.push_back('?');
    } else {
      out.append(c.bytes, c.size);
    }
    ++i;
  }
  return out;
}

}  // namespace mimozabs
