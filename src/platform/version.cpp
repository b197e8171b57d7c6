#include "platform/version.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/codec.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace mimozabs {
namespace {

// A version block is at most 64 KiB: its length is a 16-bit word.
constexpr std::size_t kMaxBlock = 0xFFFF;
constexpr std::size_t kMaxValueBytes = 256;

// Random access to the bytes of an image, a file or a block in memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Reads exactly n bytes at offset; false when they are not all there.
  virtual bool Read(std::uint64_t offset, std::size_t n, std::uint8_t* out) const = 0;

  bool Bytes(std::uint64_t offset, std::size_t n, std::vector<std::uint8_t>& out) const {
    if (offset > Size() || n > Size() - offset) return false;
    out.resize(n);
    return n == 0 || Read(offset, n, out.data());
  }
  std::optional<std::uint64_t> Le(std::uint64_t offset, std::size_t n, bool big = false) const {
    std::array<std::uint8_t, 8> b{};
    if (n > b.size() || offset > Size() || n > Size() - offset || !Read(offset, n, b.data())) {
      return std::nullopt;
    }
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t at = big ? i : n - 1 - i;
      v = (v << 8) | b[at];
    }
    return v;
  }
};

class SpanSource : public ByteSource {
 public:
  explicit SpanSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  bool Read(std::uint64_t offset, std::size_t n, std::uint8_t* out) const override {
    if (offset > bytes_.size() || n > bytes_.size() - offset) return false;
    if (n != 0) std::memcpy(out, bytes_.data() + offset, n);
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

// Through the file service, so that the UTF-8 path means the same on every
// system (a narrow stream path is read in the ANSI code page on Windows).
class FileSource : public ByteSource {
 public:
  explicit FileSource(const std::string& file) {
    Result<File> opened = File::OpenReadUncounted(file);
    if (!opened) return;
    Result<std::uint64_t> size = opened->Size();
    if (!size) return;
    file_ = std::move(*opened);
    size_ = *size;
  }
  std::uint64_t Size() const override { return size_; }
  bool Read(std::uint64_t offset, std::size_t n, std::uint8_t* out) const override {
    if (offset > size_ || n > size_ - offset) return false;
    while (n > 0) {
      Result<std::size_t> got = file_.ReadAt(offset, out, n);
      if (!got || *got == 0) return false;
      offset += *got;
      out += *got;
      n -= *got;
    }
    return true;
  }

 private:
  mutable File file_;
  std::uint64_t size_ = 0;
};

// --- VS_VERSIONINFO -------------------------------------------------------

struct Node {
  std::size_t begin = 0;  // offsets into the block
  std::size_t end = 0;
  std::u16string key;
  std::size_t value = 0;     // first byte of the value
  std::size_t children = 0;  // first byte of the first child
  std::uint16_t value_length = 0;
  std::uint16_t type = 0;
};

std::size_t Align4(std::size_t at) { return (at + 3) & ~std::size_t{3}; }

std::uint16_t WordAt(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// The node at `at`, which must lie inside [.., limit).
std::optional<Node> ParseNode(std::span<const std::uint8_t> b, std::size_t at, std::size_t limit) {
  if (at + 6 > limit) return std::nullopt;
  Node node;
  node.begin = at;
  const std::uint16_t length = WordAt(b, at);
  if (length < 6) return std::nullopt;
  node.end = std::min(limit, at + length);
  node.value_length = WordAt(b, at + 2);
  node.type = WordAt(b, at + 4);
  std::size_t p = at + 6;
  bool ended = false;
  while (p + 2 <= node.end) {
    const std::uint16_t c = WordAt(b, p);
    p += 2;
    if (c == 0) {
      ended = true;
      break;
    }
    node.key.push_back(static_cast<char16_t>(c));
  }
  if (!ended) return std::nullopt;
  node.value = std::min(Align4(p), node.end);
  const std::size_t value_bytes =
      node.type == 1 ? std::size_t{node.value_length} * 2 : node.value_length;
  node.children = std::min(Align4(node.value + value_bytes), node.end);
  return node;
}

bool SameKey(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  const auto fold = [](char16_t c) {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
  };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

std::optional<Node> Child(std::span<const std::uint8_t> b, const Node& parent,
                          std::u16string_view key) {
  std::size_t at = parent.children;
  while (at + 6 <= parent.end) {
    const std::optional<Node> child = ParseNode(b, at, parent.end);
    if (!child) return std::nullopt;
    if (SameKey(child->key, key)) return child;
    at = Align4(child->end);
  }
  return std::nullopt;
}

// Walks a path such as "\StringFileInfo\041103A4\FileVersion" from the root.
std::optional<Node> Query(std::span<const std::uint8_t> b, const Node& root,
                          std::initializer_list<std::u16string_view> path) {
  std::optional<Node> node = root;
  for (std::u16string_view key : path) {
    node = Child(b, *node, key);
    if (!node) return std::nullopt;
  }
  return node;
}

// A text value: UTF-16 up to its terminating zero (or the node's end), in
// Shift-JIS, at most 256 bytes (as a program of code page 932 copies it into
// its 256-character buffer), never ending in half a double-byte character.
std::string TextValue(std::span<const std::uint8_t> b, const Node& node) {
  std::string out;
  std::string one;
  std::size_t p = node.value;
  while (p + 2 <= node.end) {
    char32_t c = WordAt(b, p);
    p += 2;
    if (c == 0) break;
    if (c >= 0xD800 && c <= 0xDBFF && p + 2 <= node.end) {
      const char32_t low = WordAt(b, p);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        p += 2;
      }
    }
    one.clear();
    AppendSjisOf(c, one);
    if (out.size() + one.size() > kMaxValueBytes) break;
    out += one;
  }
  return out;
}

std::u16string HexWord(std::uint16_t w) {
  std::u16string s;
  for (int shift = 12; shift >= 0; shift -= 4) {
    const unsigned d = (w >> shift) & 0xF;
    s.push_back(static_cast<char16_t>(d < 10 ? u'0' + d : u'A' + (d - 10)));
  }
  return s;
}

std::u16string Widen(const char* ascii) {
  std::u16string s;
  for (; *ascii; ++ascii) s.push_back(static_cast<char16_t>(*ascii));
  return s;
}

// --- PE -------------------------------------------------------------------

std::optional<std::uint64_t> RvaToOffset(const ByteSource& f, std::uint64_t sections,
                                         std::uint64_t count, std::uint64_t rva) {
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t s = sections + 40 * i;
    const auto vsize = f.Le(s + 8, 4), va = f.Le(s + 12, 4), raw_size = f.Le(s + 16, 4),
               raw = f.Le(s + 20, 4);
    if (!vsize || !va || !raw_size || !raw) return std::nullopt;
    const std::uint64_t span = std::max(*vsize, *raw_size);
    if (rva >= *va && rva < *va + span) {
      if (rva - *va >= *raw_size) return std::nullopt;
      return *raw + (rva - *va);
    }
  }
  return std::nullopt;
}

// The entry of a resource directory: the one with `id`, or the first when
// id is negative. Returns the entry's offset field.
std::optional<std::uint32_t> DirectoryEntry(const ByteSource& f, std::uint64_t base,
                                            std::uint64_t dir, long id) {
  const auto named = f.Le(base + dir + 12, 2), ids = f.Le(base + dir + 14, 2);
  if (!named || !ids) return std::nullopt;
  const std::uint64_t count = *named + *ids;
  std::optional<std::uint32_t> first;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t e = base + dir + 16 + 8 * i;
    const auto name = f.Le(e, 4), offset = f.Le(e + 4, 4);
    if (!name || !offset) return std::nullopt;
    if (id < 0) return static_cast<std::uint32_t>(*offset);
    if (!first) first = static_cast<std::uint32_t>(*offset);
    if ((*name & 0x80000000u) == 0 && static_cast<long>(*name) == id) {
      return static_cast<std::uint32_t>(*offset);
    }
  }
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> PeVersionBlock(const ByteSource& f) {
  const auto lfanew = f.Le(0x3C, 4);
  if (!lfanew) return std::nullopt;
  const std::uint64_t pe = *lfanew;
  if (f.Le(pe, 4) != std::optional<std::uint64_t>(0x00004550)) return std::nullopt;
  const auto section_count = f.Le(pe + 6, 2), optional_size = f.Le(pe + 20, 2);
  if (!section_count || !optional_size) return std::nullopt;
  const std::uint64_t opt = pe + 24;
  const auto magic = f.Le(opt, 2);
  if (!magic) return std::nullopt;
  std::uint64_t count_at = 0;
  if (*magic == 0x10B) {
    count_at = opt + 92;
  } else if (*magic == 0x20B) {
    count_at = opt + 108;
  } else {
    return std::nullopt;
  }
  const auto dir_count = f.Le(count_at, 4);
  if (!dir_count || *dir_count < 3) return std::nullopt;
  const std::uint64_t resource_dir = count_at + 4 + 2 * 8;
  if (resource_dir + 8 > opt + *optional_size) return std::nullopt;
  const auto rva = f.Le(resource_dir, 4);
  if (!rva || *rva == 0) return std::nullopt;
  const std::uint64_t sections = opt + *optional_size;
  const auto base = RvaToOffset(f, sections, *section_count, *rva);
  if (!base) return std::nullopt;

  constexpr std::uint32_t kSubdirectory = 0x80000000u;
  constexpr long kVersionType = 16;  // RT_VERSION
  const auto type = DirectoryEntry(f, *base, 0, kVersionType);
  if (!type || (*type & kSubdirectory) == 0) return std::nullopt;
  auto name = DirectoryEntry(f, *base, *type & ~kSubdirectory, 1);
  if (!name) name = DirectoryEntry(f, *base, *type & ~kSubdirectory, -1);
  if (!name || (*name & kSubdirectory) == 0) return std::nullopt;
  const auto language = DirectoryEntry(f, *base, *name & ~kSubdirectory, -1);
  if (!language || (*language & kSubdirectory) != 0) return std::nullopt;
  const auto data_rva = f.Le(*base + *language, 4), data_size = f.Le(*base + *language + 4, 4);
  if (!data_rva || !data_size) return std::nullopt;
  const auto data = RvaToOffset(f, sections, *section_count, *data_rva);
  if (!data) return std::nullopt;
  std::vector<std::uint8_t> block;
  if (!f.Bytes(*data, static_cast<std::size_t>(std::min<std::uint64_t>(*data_size, kMaxBlock)), block)) {
    return std::nullopt;
  }
  return block;
}

// --- ELF ------------------------------------------------------------------

std::optional<std::vector<std::uint8_t>> ElfVersionBlock(const ByteSource& f) {
  const auto elf_class = f.Le(4, 1), data = f.Le(5, 1);
  if (!elf_class || !data || (*data != 1 && *data != 2)) return std::nullopt;
  const bool big = *data == 2;
  const bool wide = *elf_class == 2;
  if (*elf_class != 1 && !wide) return std::nullopt;
  const auto shoff = wide ? f.Le(0x28, 8, big) : f.Le(0x20, 4, big);
  const auto shentsize = f.Le(wide ? 0x3A : 0x2E, 2, big);
  const auto shnum = f.Le(wide ? 0x3C : 0x30, 2, big);
  const auto shstrndx = f.Le(wide ? 0x3E : 0x32, 2, big);
  if (!shoff || !shentsize || !shnum || !shstrndx || *shstrndx >= *shnum) return std::nullopt;
  if (*shentsize < (wide ? 64u : 40u)) return std::nullopt;
  struct Section {
    std::uint64_t name, type, offset, size;
  };
  const auto section = [&](std::uint64_t i) -> std::optional<Section> {
    const std::uint64_t h = *shoff + i * *shentsize;
    const auto name = f.Le(h, 4, big), type = f.Le(h + 4, 4, big);
    const auto offset = wide ? f.Le(h + 24, 8, big) : f.Le(h + 16, 4, big);
    const auto size = wide ? f.Le(h + 32, 8, big) : f.Le(h + 20, 4, big);
    if (!name || !type || !offset || !size) return std::nullopt;
    return Section{*name, *type, *offset, *size};
  };
  const auto names = section(*shstrndx);
  if (!names) return std::nullopt;
  const std::string_view wanted = kVersionSectionName;
  std::vector<std::uint8_t> name;
  for (std::uint64_t i = 0; i < *shnum; ++i) {
    const auto s = section(i);
    if (!s) return std::nullopt;
    constexpr std::uint64_t kNoBits = 8;
    if (s->type == kNoBits || s->name >= names->size) continue;
    const std::size_t n = static_cast<std::size_t>(
        std::min<std::uint64_t>(wanted.size() + 1, names->size - s->name));
    if (!f.Bytes(names->offset + s->name, n, name)) continue;
    if (n != wanted.size() + 1 || name.back() != 0 ||
        std::string_view(reinterpret_cast<const char*>(name.data()), wanted.size()) != wanted) {
      continue;
    }
    std::vector<std::uint8_t> block;
    if (!f.Bytes(s->offset, static_cast<std::size_t>(std::min<std::uint64_t>(s->size, kMaxBlock)),
                 block)) {
      return std::nullopt;
    }
    return block;
  }
  return std::nullopt;
}

TVersion FromImage(const ByteSource& f) {
  std::optional<std::vector<std::uint8_t>> block;
  if (f.Le(0, 2) == std::optional<std::uint64_t>(0x5A4D)) {  // "MZ"
    block = PeVersionBlock(f);
  } else if (f.Le(0, 4) == std::optional<std::uint64_t>(0x464C457F)) {  // "\x7fELF"
    block = ElfVersionBlock(f);
  }
  if (!block) return {};
  return ReadVersionBlock(*block);
}

}  // namespace

std::span<const VersionField, 11> VersionFields() {
  static constexpr std::array<VersionField, 11> fields = {{
      {"CompanyName", "CompanyName", &TVersion::CompanyName},
      {"FileDescription", "FileDescription", &TVersion::FileDescription},
      {"FileVersion", "FileVersion", &TVersion::FileVersion},
      {"InternalName", "InternalName", &TVersion::InternalName},
      {"LegalCopyright", "LegalCopyright", &TVersion::LegalCopyright},
      {"LegalTrademarks", "LegalTrademarks", &TVersion::LegalTrademarks},
      {"OriginalFileName", "OriginalFileName", &TVersion::OriginalFileName},
      {"ProductName", "ProductName", &TVersion::ProductName},
      {"ProductVersion", "ProductVersion", &TVersion::ProductVersion},
      {"Comments", "Comments", &TVersion::Comments},
      {"ScrnSave", "SCRNSAVE", &TVersion::ScrnSave},
  }};
  return fields;
}

TVersion ReadVersionBlock(std::span<const std::uint8_t> block) {
  TVersion version;
  const std::optional<Node> root = ParseNode(block, 0, block.size());
  if (!root) return version;
  const std::optional<Node> translation = Query(block, *root, {u"VarFileInfo", u"Translation"});
  if (!translation || translation->value + 4 > translation->end) return version;
  const std::uint16_t language = WordAt(block, translation->value);
  const std::uint16_t code_page = WordAt(block, translation->value + 2);
  const std::u16string table = HexWord(language) + HexWord(code_page);
  for (const VersionField& field : VersionFields()) {
    const std::u16string key = Widen(field.key);
    const std::optional<Node> entry = Query(block, *root, {u"StringFileInfo", table, key});
    if (entry) version.*field.member = TextValue(block, *entry);
  }
  return version;
}

TVersion ReadVersionFromImage(std::span<const std::uint8_t> image) {
  return FromImage(SpanSource(image));
}

TVersion ReadVersion(const std::string& file) {
  // The extension from the last dot, in lower case, must occur in the list;
  // program files here have none.
  const std::string_view name = FileNameOf(file);
  const std::size_t dot = name.rfind('.');
  std::string extension(dot == std::string_view::npos ? std::string_view() : name.substr(dot));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (!extension.empty() && std::string_view(".exe.dll.scr.ocx.jpn").find(extension) ==
                                std::string_view::npos) {
    return {};
  }
  const FileSource source(file);
  if (source.Size() == 0) return {};
  return FromImage(source);
}

}  // namespace mimozabs
