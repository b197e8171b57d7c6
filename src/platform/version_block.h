// Writes a Windows version resource block (VS_VERSIONINFO) from its texts, at
// compile time for the version block that this program carries, or at run time
// for tests and fuzz seeds. The layout is the one the resource compiler makes:
// every node is wLength, wValueLength, wType, a zero-ended UTF-16 key, padding
// to 32 bits, its value, padding, then its children, each 32-bit aligned.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace mimozabs::version_block {

struct Entry {
  std::u16string_view key;
  std::u16string_view value;
};

struct StringTable {
  std::uint16_t language;
  std::uint16_t code_page;
  std::span<const Entry> entries;
};

struct Translation {
  std::uint16_t language;
  std::uint16_t code_page;
};

struct Contents {
  std::array<std::uint16_t, 4> file_version;     // major, minor, release, build
  std::array<std::uint16_t, 4> product_version;
  std::span<const StringTable> tables;
  std::span<const Translation> translations;
};

// Output of fixed capacity, usable in constant expressions.
template <std::size_t Capacity>
struct FixedOut {
  std::array<std::uint8_t, Capacity> bytes{};
  std::size_t size = 0;
  constexpr void Push(std::uint8_t b) {
    if (size < Capacity) bytes[size] = b;
    ++size;  // counts on past the capacity, so that the size can be measured
  }
  constexpr void Set(std::size_t at, std::uint8_t b) {
    if (at < Capacity) bytes[at] = b;
  }
};

struct VectorOut {
  std::vector<std::uint8_t> bytes;
  std::size_t size = 0;
  void Push(std::uint8_t b) {
    bytes.push_back(b);
    ++size;
  }
  void Set(std::size_t at, std::uint8_t b) { bytes[at] = b; }
};

namespace detail {

template <class Out>
constexpr void Word(Out& out, std::uint16_t w) {
  out.Push(static_cast<std::uint8_t>(w & 0xFF));
  out.Push(static_cast<std::uint8_t>(w >> 8));
}

template <class Out>
constexpr void Dword(Out& out, std::uint32_t d) {
  Word(out, static_cast<std::uint16_t>(d & 0xFFFF));
  Word(out, static_cast<std::uint16_t>(d >> 16));
}

template <class Out>
constexpr void Align(Out& out) {
  while (out.size % 4 != 0) out.Push(0);
}

template <class Out>
constexpr void Text(Out& out, std::u16string_view text) {
  for (char16_t c : text) Word(out, static_cast<std::uint16_t>(c));
  Word(out, 0);
}

// Starts a node; returns its offset, for Close to fill in wLength.
template <class Out>
constexpr std::size_t Open(Out& out, std::uint16_t value_length, std::uint16_t type,
                           std::u16string_view key) {
  Align(out);
  const std::size_t at = out.size;
  Word(out, 0);
  Word(out, value_length);
  Word(out, type);
  Text(out, key);
  Align(out);
  return at;
}

template <class Out>
constexpr void Close(Out& out, std::size_t at) {
  const auto length = static_cast<std::uint16_t>(out.size - at);
  out.Set(at, static_cast<std::uint8_t>(length & 0xFF));
  out.Set(at + 1, static_cast<std::uint8_t>(length >> 8));
}

constexpr char16_t HexDigit(unsigned v) {
  return static_cast<char16_t>(v < 10 ? u'0' + v : u'A' + (v - 10));
}

}  // namespace detail

template <class Out>
constexpr void Write(Out& out, const Contents& contents) {
  using namespace detail;
  const std::size_t root = Open(out, 52, 0, u"VS_VERSION_INFO");
  // VS_FIXEDFILEINFO
  Dword(out, 0xFEEF04BD);
  Dword(out, 0x00010000);
  Dword(out, (std::uint32_t{contents.file_version[0]} << 16) | contents.file_version[1]);
  Dword(out, (std::uint32_t{contents.file_version[2]} << 16) | contents.file_version[3]);
  Dword(out, (std::uint32_t{contents.product_version[0]} << 16) | contents.product_version[1]);
  Dword(out, (std::uint32_t{contents.product_version[2]} << 16) | contents.product_version[3]);
  Dword(out, 0x3F);        // file flags mask
  Dword(out, 0);           // file flags
  Dword(out, 0x00040004);  // VOS_NT_WINDOWS32
  Dword(out, 1);           // VFT_APP
  Dword(out, 0);
  Dword(out, 0);
  Dword(out, 0);

  const std::size_t strings = Open(out, 0, 1, u"StringFileInfo");
  for (const StringTable& table : contents.tables) {
    char16_t name[9] = {};
    const std::uint32_t id = (std::uint32_t{table.language} << 16) | table.code_page;
    for (int i = 0; i < 8; ++i) name[i] = HexDigit((id >> (28 - 4 * i)) & 0xF);
    const std::size_t at = Open(out, 0, 1, std::u16string_view(name, 8));
    for (const Entry& entry : table.entries) {
      const std::size_t e = Open(out, static_cast<std::uint16_t>(entry.value.size() + 1), 1,
                                 entry.key);
      Text(out, entry.value);
      Close(out, e);
    }
    Close(out, at);
  }
  Close(out, strings);

  const std::size_t vars = Open(out, 0, 1, u"VarFileInfo");
  const std::size_t var = Open(out, static_cast<std::uint16_t>(4 * contents.translations.size()), 0,
                               u"Translation");
  for (const Translation& t : contents.translations) {
    Word(out, t.language);
    Word(out, t.code_page);
  }
  Close(out, var);
  Close(out, vars);
  Close(out, root);
}

inline std::vector<std::uint8_t> Build(const Contents& contents) {
  VectorOut out;
  Write(out, contents);
  return std::move(out.bytes);
}

}  // namespace mimozabs::version_block
