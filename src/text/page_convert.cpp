#include "text/page_convert.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "platform/codec.h"
#include "platform/files.h"
#include "platform/text_file.h"

namespace mimozabs {
namespace {

// The substitutions as UTF-8 source text: every pattern is one character.
constexpr std::array<PageSubstitution, kPageSubstitutionCount> kSubstitutions = {{
    {"\u2212", "―"},         // minus sign -> horizontal bar (81 5C)
    {"\u301C", "～"},        // wave dash -> full-width tilde (81 60)
    {"\U0001F211", "【文字】"},
    {"\U0001F212", ""},
    {"\U0001F213", ""},
    {"\U0001F214", "【二】"},
    {"\U0001F215", "【多】"},
    {"\U0001F216", ""},
    {"\U0001F217", ""},
    {"\U0001F218", ""},
    {"\U0001F219", ""},
    {"\U0001F21A", "【無料】"},
    {"\U0001F21B", ""},
    {"\U0001F21C", ""},
    {"\U0001F21D", ""},
    {"\U0001F21E", "【再】"},
    {"\U0001F21F", "【新】"},
    {"\U0001F220", "【初】"},
    {"\U0001F221", ""},
    {"\U0001F222", ""},
    {"\U0001F223", ""},
    {"\U0001F224", ""},
    {"\U0001F225", ""},
    {"\U0001F226", ""},
    {"\U0001F227", ""},
    {"\U0001F228", ""},
    {"\U0001F229", ""},
    {"\U0001F22A", ""},
    {"\U0001F22B", ""},
    {"\U0001F22C", ""},
    {"\U0001F22D", ""},
    {"\U0001F22E", ""},
    {"\U0001F22F", ""},
    {"\u3299", ""},          // circled ideograph secret
    {"\U0001F14D", ""},      // squared SS
}};

// The substitutions by code point, their replacements already in Shift-JIS.
struct SubstitutionMap {
  static constexpr char32_t kSquaredFirst = 0x1F211;
  static constexpr char32_t kSquaredLast = 0x1F22F;
  std::string minus, wave_dash, secret, squared_ss;
  std::array<std::string, kSquaredLast - kSquaredFirst + 1> squared;
};

char32_t CodePointOf(std::string_view utf8) {
  char32_t cp = 0;
  DecodeUtf8(utf8, 0, cp);
  return cp;
}

const SubstitutionMap& Substitutions() {
  static const SubstitutionMap map = [] {
    SubstitutionMap m;
    for (const auto& s : kSubstitutions) {
      const char32_t cp = CodePointOf(s.pattern);
      const std::string sjis = Utf8ToSjis(s.replacement);
      if (cp == 0x2212) {
        m.minus = sjis;
      } else if (cp == 0x301C) {
        m.wave_dash = sjis;
      } else if (cp == 0x3299) {
        m.secret = sjis;
      } else if (cp == 0x1F14D) {
        m.squared_ss = sjis;
      } else {
        m.squared[cp - SubstitutionMap::kSquaredFirst] = sjis;
      }
    }
    return m;
  }();
  return map;
}

// A byte that can never start a UTF-8 character.
bool NeverStarts(unsigned char b) { return (b >= 0x80 && b <= 0xC1) || b >= 0xF5; }

// Converts a line that has no broken sequence after the substitutions or
// gives false for a line that has one; `out` then holds garbage past `base`.
// With `substitute` the substitutions are applied by code point on the way
// (equal to the byte-wise replacements when no lead byte is broken: every
// pattern is one whole character, so a match is always one decoded
// character, and removing or replacing whole characters never makes a new
// match).
bool ConvertLine(std::string_view line, bool substitute, std::string& out) {
  const std::uint16_t* table = BmpToSjisTable();
  const SubstitutionMap& map = Substitutions();
  const auto* src = reinterpret_cast<const unsigned char*>(line.data());
  const std::size_t n = line.size();
  std::size_t i = 0;
  // The output grows a chunk at a time: room for the chunk's worst case (no
  // character grows beyond twice its UTF-8 bytes, "【文字】" for 4 bytes,
  // plus one character that starts in the chunk and ends past it), so that
  // a long line never zero-fills twice its length ahead of the writing.
  constexpr std::size_t kChunk = 16 * 1024;
  std::size_t written = out.size();
  char* dst = nullptr;
  std::size_t limit = 0;
  auto put = [&dst](const std::string& text) {
    std::memcpy(dst, text.data(), text.size());
    dst += text.size();
  };
  auto put_bmp = [&dst, table](char32_t code_point) {
    const std::uint16_t value = table[code_point];
    if (value == kNoSjisForm) {
      *dst++ = '?';
    } else if (value < 0x100) {
      *dst++ = static_cast<char>(value);
    } else {
      *dst++ = static_cast<char>(value >> 8);
      *dst++ = static_cast<char>(value & 0xFF);
    }
  };
  while (i < n) {
    if (i >= limit) {
      if (dst != nullptr) written = static_cast<std::size_t>(dst - out.data());
      limit = std::min(n, i + kChunk);
      out.resize(written + 2 * (limit - i) + 8);
      dst = out.data() + written;
    }
    const unsigned char b = src[i];
    if (b < 0x80) {
      // A run of ASCII, eight bytes at a time while it lasts; the word that
      // ends it is written whole (the output has room for eight bytes more)
      // and the bytes before its first high byte kept.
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
          i += ascii;
          break;
        }
        dst += 8;
        i += 8;
      }
      if (std::endian::native == std::endian::little && i + 8 > limit && i < limit &&
          limit >= 8) {
        // The last bytes before the limit: the eight that end there, shifted
        // so that the ones before i drop out.
        const std::size_t left = limit - i;
        std::uint64_t word;
        std::memcpy(&word, src + limit - 8, 8);
        word >>= 8 * (8 - left);
        std::memcpy(dst, &word, 8);
        const std::uint64_t high = word & 0x8080808080808080u;
        const std::size_t ascii =
            high != 0 ? static_cast<std::size_t>(std::countr_zero(high)) / 8 : left;
        dst += ascii;
        i += ascii;
      }
      while (i < limit && src[i] < 0x80) *dst++ = static_cast<char>(src[i++]);
      continue;
    }
    // The common three-byte characters (Japanese text), decoded in place;
    // E0 and ED have narrower second bytes and take the general path.
    if (b >= 0xE1 && b != 0xED && b <= 0xEF && i + 2 < n &&
        (src[i + 1] & 0xC0) == 0x80 && (src[i + 2] & 0xC0) == 0x80) {
      const char32_t cp3 = (b & 0x0Fu) << 12 | (src[i + 1] & 0x3Fu) << 6 | (src[i + 2] & 0x3Fu);
      i += 3;
      if (substitute && (b == 0xE2 || b == 0xE3)) {
        if (cp3 == 0x2212) {
          put(map.minus);
          continue;
        }
        if (cp3 == 0x301C) {
          put(map.wave_dash);
          continue;
        }
        if (cp3 == 0x3299) {
          put(map.secret);
          continue;
        }
      }
      put_bmp(cp3);
      continue;
    }
    char32_t cp;
    const std::size_t size = DecodeUtf8(line, i, cp);
    if (size == 0) {
      if (!NeverStarts(b)) return false;
      *dst++ = '?';
      ++i;
      continue;
    }
    i += size;
    if (cp < 0x10000) {
      if (substitute) {
        if (cp == 0x2212) {
          put(map.minus);
          continue;
        }
        if (cp == 0x301C) {
          put(map.wave_dash);
          continue;
        }
        if (cp == 0x3299) {
          put(map.secret);
          continue;
        }
      }
      put_bmp(cp);
      continue;
    }
    if (substitute) {
      if (cp >= SubstitutionMap::kSquaredFirst && cp <= SubstitutionMap::kSquaredLast) {
        put(map.squared[cp - SubstitutionMap::kSquaredFirst]);
        continue;
      }
      if (cp == 0x1F14D) {
        put(map.squared_ss);
        continue;
      }
    }
    *dst++ = '?';  // above U+FFFF: no Shift-JIS form
  }
  if (dst != nullptr) out.resize(static_cast<std::size_t>(dst - out.data()));
  return true;
}

}  // namespace

std::string ReplaceAll(std::string_view text, std::string_view pattern,
                       std::string_view replacement) {
  if (pattern.empty()) return std::string(text);
  std::string result;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = text.find(pattern, from);
    if (at == std::string_view::npos) break;
    if (result.empty()) result.reserve(text.size());
    result.append(text, from, at - from);
    result.append(replacement);
    from = at + pattern.size();
  }
  if (from == 0) return std::string(text);
  result.append(text, from);
  return result;
}

const PageSubstitution* PageSubstitutions() { return kSubstitutions.data(); }

void ConvertPageLine(std::string_view utf8_line, std::string& out) {
  const std::size_t base = out.size();
  if (ConvertLine(utf8_line, true, out)) return;
  // A broken lead byte: apply the substitutions one after the other on the
  // bytes, exactly in table order (a removal may join the parts of a broken
  // sequence into a character that a later pattern matches), then convert.
  std::string text(utf8_line);
  for (const auto& s : kSubstitutions) text = ReplaceAll(text, s.pattern, s.replacement);
  out.resize(base);
  if (!ConvertLine(text, false, out)) out.resize(base);  // still broken: an empty line
}

PageConversion ConvertPageFile(const std::string& source, const std::string& destination) {
  return ConvertPageFile(source, destination, {});
}

PageConversion ConvertPageFile(const std::string& source, const std::string& destination,
                               const std::function<void()>& handedOver) {
  using Status = PageConversion::Status;
  TextReader in;
  if (!OpenTextForRead(in, source, LineEnds::kLfDropLoneCr)) {
    return {Status::kNoSource, in.error()};
  }
  TextWriter out;
  if (!OpenTextForWrite(out, destination)) {
    const std::error_code error = out.error();
    in.Close();
    return {Status::kNoDestination, error};
  }
  std::string line;
  std::string converted;
  std::size_t pending = 0;  // bytes written since the last hand-over
  while (in.ReadLine(line)) {
    converted.clear();
    ConvertPageLine(line, converted);
    if (!out.WriteLine(converted, "\r\n")) break;
    pending += converted.size() + 2;
    if (handedOver && pending >= kHandOverBytes) {
      if (out.Flush()) break;
      pending = 0;
      handedOver();
    }
  }
  std::error_code error = in.error();
  in.Close();
  const std::error_code write_error = out.Close();
  if (!error) error = write_error;
  if (error) return {Status::kReadWriteError, error};
  return {};
}

PageConversion ConvertPageText(const std::string& source, std::string& out) {
  using Status = PageConversion::Status;
  out.clear();
  Result<File> file = File::OpenRead(source);
  if (!file) return {Status::kNoSource, file.error()};
  const Result<std::string> page = ReadRest(*file);
  if (!page) return {Status::kReadWriteError, page.error()};
  // The lines as the text reader cuts them: the end-of-file mark ends the
  // input, LF ends a line, every CR is dropped, and a last line without an
  // LF is still a line when any byte of it (even a CR) stands before the end.
  std::string_view rest(*page);
  if (const std::size_t mark = rest.find('\x1A'); mark != std::string_view::npos) rest = rest.substr(0, mark);
  // Room for the usual output: Japanese text is shorter in Shift-JIS, and
  // each line gains a CR. A page that needs more grows as a string does.
  out.reserve(rest.size() + rest.size() / 8 + 64);
  std::string withoutCr;
  while (!rest.empty()) {
    const std::size_t lf = rest.find('\n');
    std::string_view line = rest.substr(0, lf);
    rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
    if (line.find('\r') != std::string_view::npos) {
      withoutCr.clear();
      std::remove_copy(line.begin(), line.end(), std::back_inserter(withoutCr), '\r');
      line = withoutCr;
    }
    ConvertPageLine(line, out);
    out.append("\r\n");
  }
  return {};
}

}  // namespace mimozabs
