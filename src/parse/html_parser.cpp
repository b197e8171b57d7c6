#include "parse/html_parser.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "parse/byte_scan.h"
#include "platform/codec.h"

namespace mimozabs {
namespace {

// The named references sorted by name, each with the byte it decodes to, for
// a binary search.
struct NamedByte {
  std::string_view name;
  unsigned char byte;
};

constexpr int ReadDecimal(std::string_view digits) {
  int value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

constexpr auto kNamedBytes = [] {
  std::array<NamedByte, EntityNames.size()> table{};
  for (std::size_t i = 0; i < EntityNames.size(); ++i) {
    const std::string_view numeric = EntityNames[i].Numeric;  // "&#NNN;"
    table[i] = {EntityNames[i].Name,
                EntityChars[ReadDecimal(numeric.substr(2, numeric.size() - 3))]};
  }
  std::sort(table.begin(), table.end(),
            [](const NamedByte& a, const NamedByte& b) { return a.name < b.name; });
  return table;
}();

constexpr std::size_t kLongestName = [] {
  std::size_t longest = 0;
  for (const auto& entry : EntityNames) longest = std::max(longest, entry.Name.size());
  return longest;
}();

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the body of a numeric reference (the bytes between "&#" and the
// terminator, at most three): decimal with an optional sign, or "x"/"X" and
// hexadecimal digits. False when it is no number.
bool ReadNumber(std::string_view body, int& value) {
  int base = 10;
  bool negative = false;
  if (!body.empty() && (body[0] == 'x' || body[0] == 'X')) {
    base = 16;
    body.remove_prefix(1);
  } else if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (body.empty()) return false;
  value = 0;
  for (const char c : body) {
    const int digit = base == 16 ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (digit < 0) return false;
    value = value * base + digit;
  }
  if (negative) value = -value;
  return true;
}

// The byte that a whole reference ("&" up to and including its terminator)
// decodes to, or -1 when it stays as written. A numeric reference whose value
// lies outside 0 to 255 (a decimal above 255, a negative number) stays.
int DecodeReference(std::string_view ref) {
  if (ref.size() > 2 && ref[1] == '#') {
    const std::string_view body = ref.substr(2, ref.size() - 3);
    int value = 0;
    if (body.size() > 3 || !ReadNumber(body, value) || value < 0 || value > 255) return -1;
    return EntityChars[value];
  }
  // A named reference matches only with its ";" (never with a blank), and its
  // numeric form always decodes, so a match gives the byte at once.
  if (ref.size() > kLongestName || ref.back() != ';') return -1;
  const auto found = std::lower_bound(
      kNamedBytes.begin(), kNamedBytes.end(), ref,
      [](const NamedByte& entry, std::string_view key) { return entry.name < key; });
  if (found == kNamedBytes.end() || found->name != ref) return -1;
  return found->byte;
}

// Bytes that end the collection of a reference: its terminators, and "&",
// which starts the collection afresh.
constexpr auto kReferenceStop = [] {
  std::array<bool, 256> stop{};
  stop[';'] = stop[' '] = stop['&'] = true;
  return stop;
}();

// Decodes the character references of a text whose blanks are already folded,
// in place (a decoded reference is never longer than its text). One scan from
// first byte to last: a decoded byte is never read again, and a reference that
// stays as written is copied whole, its bytes holding no "&".
// Returns the new length.
std::size_t DecodeReferences(char* const s, const std::size_t n) {
  const std::string_view text(s, n);
  std::size_t r = byte_scan::Find(text, 0, '&');
  if (r == n) return n;
  std::size_t w = r;
  auto copy = [&](std::size_t from, std::size_t to) {
    if (w != from) std::memmove(s + w, s + from, to - from);
    w += to - from;
  };
  while (r < n) {  // s[r] is "&"
    std::size_t j = r + 1;
    while (j < n && !kReferenceStop[static_cast<unsigned char>(s[j])]) ++j;
    if (j == n) {  // never terminated: stays
      copy(r, n);
      break;
    }
    if (s[j] == '&') {  // a second "&" restarts the collection
      copy(r, j);
      r = j;
      continue;
    }
    const int byte = DecodeReference(std::string_view(s + r, j - r + 1));
    if (byte >= 0) {
      s[w++] = static_cast<char>(byte);
    } else {
      copy(r, j + 1);
    }
    r = j + 1;
    const std::size_t stop = byte_scan::Find(text, r, '&');
    copy(r, stop);
    r = stop;
  }
  return w;
}

// The clock is read only every this many bytes.
constexpr std::ptrdiff_t kBytesPerPumpCheck = 4096;

// Upper-cases, in place, the ASCII letters of a text copied into the arena,
// from `from` on; a double-byte character is left as it is, so that a trail
// byte in "a".."z" stays.
void UpperInPlace(char* s, std::size_t from, std::size_t n) {
  for (std::size_t i = from; i < n; ++i) {
    const auto byte = static_cast<unsigned char>(s[i]);
    if (byte >= 'a' && byte <= 'z') {
      s[i] = static_cast<char>(byte - 'a' + 'A');
    } else if (IsSjisLeadByte(byte)) {
      ++i;
    }
  }
}

// The text upper-cased: the text itself when it has no lower-case letter
// outside a double-byte character, else an upper-cased copy in the arena. The
// text lies in a text stored in the arena, so eight bytes can be read at its
// start (TNodeArena::Store).
std::string_view Upper(TNodeArena& arena, std::string_view text) {
  const std::size_t n = text.size();
  // An empty name ("<>") has no bytes behind it to read.
  if (n == 0) return text;
  if (std::endian::native == std::endian::little && n <= 8) {
    // A short name in one word: read, tested and upper-cased at once.
    std::uint64_t word;
    std::memcpy(&word, text.data(), 8);
    if (n < 8) word &= (std::uint64_t{1} << (8 * n)) - 1;
    if (!byte_scan::HasHighByte(word)) {
      const std::uint64_t upper = byte_scan::UpperAscii8(word);
      if (upper == word) return text;
      char* out = static_cast<char*>(arena.Allocate(8));
      std::memcpy(out, &upper, 8);
      return {out, n};
    }
  }
  std::size_t i = 0;
  for (; i < n; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 'a' && byte <= 'z') break;
    if (IsSjisLeadByte(byte)) ++i;
  }
  if (i >= n) return text;
  char* out = static_cast<char*>(arena.Allocate(n));
  std::memcpy(out, text.data(), n);
  UpperInPlace(out, i, n);
  return {out, n};
}

// Fills a parameter from a piece that already lives in the arena, given the
// place of its first "=" (npos when it has none).
void LoadParam(THTMLParam& param, std::string_view piece, std::size_t equals, TNodeArena& arena) {
  param.RawText = piece;
  param.Value = {};
  if (equals != std::string_view::npos) {
    std::string_view value = piece.substr(equals + 1);
    if (value.size() > 1 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    param.Value = value;
  }
  param.Name = Upper(arena, piece.substr(0, equals));
}

// CutParams by scanning from one blank, quote or "=" to the next.
template <typename Take>
void CutParamsByScans(std::string_view rest, Take&& take) {
  constexpr std::size_t npos = std::string_view::npos;
  const std::size_t n = rest.size();
  std::size_t start = 0;
  std::size_t equals = npos;
  bool quoted = false;
  std::size_t i = 0;
  while (i < n) {
    // Inside quotes only the closing quote counts, and an "=" while the
    // piece has none yet.
    i = quoted ? (equals == npos ? byte_scan::FindEither(rest, i, '"', '=')
                                 : byte_scan::Find(rest, i, '"'))
               : byte_scan::FindAny(rest, i, ' ', '"', '=');
    if (i == n) break;
    const char c = rest[i];
    if (c == ' ') {
      if (i > start) take(rest.substr(start, i - start), equals);
      start = i + 1;
      equals = npos;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (equals == npos) {
      equals = i - start;
    }
    ++i;
  }
  if (n > start) take(rest.substr(start), equals);
}

// Cuts the parameter text of a tag (what follows its name) at blanks outside
// double quotes; one blank goes with each cut, so a run of blanks gives empty
// pieces, which are skipped. Calls take(piece, place of its first "=") for
// every other piece. A quote left open takes the rest of the text into its
// piece.
template <typename Take>
void CutParams(std::string_view rest, Take&& take) {
#if defined(MIMOZABS_BYTE_SCAN_SSE2)
  // From masks of the blanks, quotes and "=" of 64 bytes at a time: a blank
  // cuts where the quotes before it are even in number, and an "=" counts
  // wherever it lies. The text is followed by TNodeArena::kPadding readable
  // bytes.
  constexpr std::size_t npos = std::string_view::npos;
  const std::size_t n = rest.size();
  const char* const s = rest.data();
  std::size_t start = 0;
  std::size_t equals = npos;
  std::uint64_t quoted = 0;  // all ones while a quote is open
  for (std::size_t base = 0; base < n; base += 64) {
    const std::size_t count = std::min<std::size_t>(64, n - base);
    std::uint64_t blanks, quotes, signs;
    byte_scan::Masks64(s + base, count, ' ', '"', '=', blanks, quotes, signs);
    const std::uint64_t inside = byte_scan::PrefixParity(quotes) ^ quoted;
    quoted = (inside >> 63) != 0 ? ~std::uint64_t{0} : 0;  // no quote bits above count
    // The first "=" of the piece that starts at `start`, before `end`, when
    // it has none yet; both in this block or past it.
    auto find_equals = [&](std::size_t end) {
      if (equals != npos) return;
      const std::size_t from = start > base ? start - base : 0;
      std::uint64_t candidates = from < 64 ? signs >> from << from : 0;
      if (end - base < 64) candidates &= (std::uint64_t{1} << (end - base)) - 1;
      if (candidates != 0) {
        equals = base + static_cast<std::size_t>(std::countr_zero(candidates)) - start;
      }
    };
    for (std::uint64_t cuts = blanks & ~inside; cuts != 0; cuts &= cuts - 1) {
      const std::size_t at = base + static_cast<std::size_t>(std::countr_zero(cuts));
      find_equals(at);
      if (at > start) take(rest.substr(start, at - start), equals);
      start = at + 1;
      equals = npos;
    }
    find_equals(base + count);
  }
  if (n > start) take(rest.substr(start), equals);
#else
  CutParamsByScans(rest, take);
#endif
}

}  // namespace

void THTMLParam::Load(std::string_view piece, TNodeArena& arena) {
  const std::string_view stored = arena.Store(piece);
  LoadParam(*this, stored, stored.find('='), arena);
}

namespace {
void LoadTag(THTMLTag& tag, std::string_view text, TNodeArena& arena);
void LoadText(THTMLText& node, std::string_view text, TNodeArena& arena);
}  // namespace

void THTMLTag::Load(std::string_view text, TNodeArena& arena) { LoadTag(*this, arena.Store(text), arena); }

void THTMLText::Load(std::string_view text, TNodeArena& arena) { LoadText(*this, arena.Store(text), arena); }

namespace {

// Fills a tag from its text, which stays where it is: it is followed by
// TNodeArena::kPadding readable bytes and lives as long as the tag.
void LoadTag(THTMLTag& tag, std::string_view text, TNodeArena& arena) {
  auto& RawText = tag.RawText;
  auto& Name = tag.Name;
  auto& Params = tag.Params;
  RawText = text;
  const std::size_t blank = byte_scan::FindPadded(RawText, 0, ' ');
  Name = Upper(arena, RawText.substr(0, blank));
  Params = {};
  if (blank == RawText.size()) return;
  // Parameters are plain views. They are gathered on the stack (in the arena
  // when a tag has many) and the list is then stored in the arena at its size.
  static_assert(std::is_trivially_copyable_v<THTMLParam> &&
                std::is_trivially_destructible_v<THTMLParam>);
  constexpr std::size_t kOnStack = 16;
  alignas(THTMLParam) std::byte storage[kOnStack * sizeof(THTMLParam)];  // left uninitialised
  auto* const on_stack = reinterpret_cast<THTMLParam*>(storage);
  THTMLParam* params = on_stack;
  std::size_t capacity = kOnStack;
  std::size_t count = 0;
  CutParams(RawText.substr(blank), [&](std::string_view piece, std::size_t equals) {
    if (count == capacity) {
      capacity *= 2;
      auto* grown = static_cast<THTMLParam*>(
          arena.Allocate(capacity * sizeof(THTMLParam), alignof(THTMLParam)));
      std::memcpy(static_cast<void*>(grown), params, count * sizeof(THTMLParam));
      params = grown;
    }
    LoadParam(*new (params + count++) THTMLParam, piece, equals, arena);
  });
  if (count == 0) return;
  if (params == on_stack) {
    params = static_cast<THTMLParam*>(
        arena.Allocate(count * sizeof(THTMLParam), alignof(THTMLParam)));
    std::memcpy(static_cast<void*>(params), on_stack, count * sizeof(THTMLParam));
  }
  Params = {params, count};
}

// Fills a text node from its text, which stays where it is and lives as long
// as the node.
void LoadText(THTMLText& node, std::string_view text, TNodeArena& arena) {
  auto& RawText = node.RawText;
  auto& Text = node.Text;
  RawText = text;
  const std::size_t n = RawText.size();
  // Line breaks become blanks and every run of blanks one blank. Up to the
  // first line break or second blank in a row the text stays as it is; from
  // there it is folded into a copy.
  std::size_t i = 0;
  for (;;) {
    i = byte_scan::FindEitherPadded(RawText, i, ' ', '\n');
    if (i == n || RawText[i] == '\n' || i + 1 == n) break;
    if (RawText[i + 1] == ' ' || RawText[i + 1] == '\n') break;
    i = std::min(i + 2, n);  // a single blank, and the byte after it, which is no blank
  }
  if (i == n && byte_scan::FindPadded(RawText, 0, '&') == n) {
    Text = RawText;  // nothing to fold or decode
    return;
  }
  char* const begin = static_cast<char*>(arena.Allocate(n));
  std::memcpy(begin, RawText.data(), i);
  char* out = begin + i;
  while (i < n) {
    const std::size_t stop = byte_scan::FindEitherPadded(RawText, i, ' ', '\n');
    std::memcpy(out, RawText.data() + i, stop - i);
    out += stop - i;
    if (stop == n) break;
    if (out == begin || out[-1] != ' ') *out++ = ' ';
    i = stop + 1;
    while (i < n && (RawText[i] == ' ' || RawText[i] == '\n')) ++i;
  }
  // References are decoded in place.
  Text = {begin, DecodeReferences(begin, static_cast<std::size_t>(out - begin))};
}

}  // namespace

namespace {

// The node list of the last parser destroyed on this thread, emptied, so that
// the next page reuses its memory (see TNodeArena).
std::vector<THTMLNode>& SpareNodes() {
  thread_local std::vector<THTMLNode> spare;
  return spare;
}

constexpr std::size_t kMostSpareNodes = std::size_t{1} << 18;

}  // namespace

THTMLParser::THTMLParser() : Nodes(std::move(SpareNodes())), arena_(std::make_unique<TNodeArena>()) {
  Nodes.clear();
}

THTMLParser::~THTMLParser() {
  if (kReuseNodeMemory && Nodes.capacity() > SpareNodes().capacity() &&
      Nodes.capacity() <= kMostSpareNodes) {
    Nodes.clear();
    SpareNodes() = std::move(Nodes);
  }
}

void THTMLParser::LoadLines(std::string_view document) {
  std::size_t start = 0;
  const std::size_t n = document.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = document[i];
    if (c != '\r' && c != '\n') continue;
    Lines.emplace_back(document.substr(start, i - start));
    if (c == '\r' && i + 1 < n && document[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < n) Lines.emplace_back(document.substr(start));
}

THTMLNodeStream::THTMLNodeStream(TNodeArena& arena, THTMLNodeSink* sink, Keep keep,
                                 const std::function<void()>& pump,
                                 std::chrono::steady_clock::duration interval)
    : arena_(arena),
      sink_(sink),
      keep_(keep),
      pump_(pump),
      interval_(interval),
      last_pump_(std::chrono::steady_clock::now()),
      pump_budget_(kBytesPerPumpCheck) {}

// Calls the pump when its interval has passed, reading the clock only every
// kBytesPerPumpCheck bytes.
MIMOZABS_ALWAYS_INLINE bool THTMLNodeStream::Pumped(std::size_t bytes) {
  if (!pump_) return false;
  pump_budget_ -= static_cast<std::ptrdiff_t>(bytes);
  if (pump_budget_ > 0) return false;
  return PumpIfDue();
}

bool THTMLNodeStream::PumpIfDue() {
  pump_budget_ = kBytesPerPumpCheck;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_pump_ < interval_) return false;
  pump_();
  last_pump_ = std::chrono::steady_clock::now();
  return true;
}

void THTMLNodeStream::Emit() {
  if (!sink_->Node(node_)) stopped_ = true;
  if (keep_ == Keep::kCurrentNode) arena_.Reset();
}

void THTMLNodeStream::EmitText(std::string_view text, bool inLine) {
  ++count_;
  if (sink_ == nullptr) return;
  LoadText(node_.emplace<THTMLText>(), inLine && in_place_ ? text : arena_.Store(text), arena_);
  Emit();
}

void THTMLNodeStream::EmitTag(std::string_view text, bool inLine) {
  ++count_;
  if (sink_ == nullptr) return;
  LoadTag(node_.emplace<THTMLTag>(), inLine && in_place_ ? text : arena_.Store(text), arena_);
  Emit();
}

// One piece of a line: the bytes before a "<" or ">" (`bracket`). The bytes
// of a text or tag are collected in its pending buffer; one that lies within
// the piece is loaded from the piece itself, which saves a copy.
MIMOZABS_ALWAYS_INLINE void THTMLNodeStream::Cut(std::string_view piece, char bracket) {
  std::string& pending = in_tag_ ? pending_tag_ : pending_text_;
  if (in_tag_) {
    if (bracket == '<') {  // a "<" inside a tag is dropped
      pending.append(piece);
      return;
    }
    in_tag_ = false;
    if (pending.empty()) {
      EmitTag(piece, true);
    } else {
      pending.append(piece);
      EmitTag(pending, false);
      pending.clear();
    }
  } else if (bracket == '>') {
    // A stray ">" makes a tag with an empty name; the text goes on.
    pending.append(piece);
    EmitTag({}, false);
  } else {
    in_tag_ = true;
    if (pending.empty()) {
      if (!piece.empty()) EmitText(piece, true);
    } else {
      pending.append(piece);
      EmitText(pending, false);
      pending.clear();
    }
  }
}

// A line break joins the lines of a text; the lines of a tag join without one.
void THTMLNodeStream::EndLine() {
  if (!in_tag_ && !pending_text_.empty()) pending_text_ += '\n';
}

// The place after the line end at `end` (a CR, an LF or CR LF); a CR that
// ends the bytes leaves an LF at the start of the next bytes to skip.
std::size_t THTMLNodeStream::AfterLineEnd(std::string_view bytes, std::size_t end) {
  if (bytes[end] == '\r') {
    if (end + 1 == bytes.size()) {
      skip_lf_ = true;
    } else if (bytes[end + 1] == '\n') {
      ++end;
    }
  }
  return end + 1;
}

// The lines are cut in the same scan as their pieces: a piece ends at a
// bracket or at the line's end. A line that goes on past the bytes waits,
// from its last piece on, for the next bytes.
void THTMLNodeStream::Feed(std::string_view bytes, bool padded) {
  const std::size_t n = bytes.size();
  std::size_t p = 0;
  if (skip_lf_ && n > 0) {
    skip_lf_ = false;
    if (bytes[0] == '\n') p = 1;
  }
  if (carrying_ && p < n && !stopped_) {
    const std::size_t end = byte_scan::FindEither(bytes, p, '\r', '\n');
    if (end == n) {
      carry_.append(bytes, p, n - p);
      return;
    }
    carry_.append(bytes, p, end - p);
    Line(carry_);
    carry_.clear();
    carrying_ = false;
    p = AfterLineEnd(bytes, end);
  }
  in_place_ = padded && keep_ == Keep::kCurrentNode;
  while (p < n && !stopped_) {
    const std::size_t q = byte_scan::FindAny(bytes, p, '<', '>', '\r', '\n');
    if (q == n) {
      carry_.assign(bytes, p, n - p);
      carrying_ = true;
      break;
    }
    const char c = bytes[q];
    if (c == '<' || c == '>') {
      Pumped(q - p + 1);
      Cut(bytes.substr(p, q - p), c);
      p = q + 1;
      if (p == n) {  // the line goes on in the next bytes
        carry_.clear();
        carrying_ = true;
      }
      continue;
    }
    if (q > p) {
      Pumped(q - p + 1);
      (in_tag_ ? pending_tag_ : pending_text_).append(bytes, p, q - p);
    }
    EndLine();
    p = AfterLineEnd(bytes, q);
  }
  in_place_ = false;
}

void THTMLNodeStream::Line(std::string_view rest) {
  const std::size_t n = rest.size();
  std::size_t p = 0;
  while (p < n && !stopped_) {
    const std::size_t q = byte_scan::FindEither(rest, p, '<', '>');
    Pumped(q - p + 1);
    if (q == n) {
      (in_tag_ ? pending_tag_ : pending_text_).append(rest, p, n - p);
      break;
    }
    Cut(rest.substr(p, q - p), rest[q]);
    p = q + 1;
  }
  EndLine();
}

void THTMLNodeStream::Finish() {
  if (carrying_) {
    carrying_ = false;
    Line(carry_);
    carry_.clear();
  }
  if (stopped_) return;
  if (in_tag_ && !pending_tag_.empty()) {
    in_tag_ = false;
    EmitTag(pending_tag_, false);
    pending_tag_.clear();
  }
  if (!stopped_ && !in_tag_ && !pending_text_.empty()) {
    EmitText(pending_text_, false);
    pending_text_.clear();
  }
}

namespace {

// Appends every node to the parser's list.
class CollectNodes : public THTMLNodeSink {
 public:
  explicit CollectNodes(std::vector<THTMLNode>& nodes) : nodes_(nodes) {}
  bool Node(const THTMLNode& node) override {
    nodes_.push_back(node);
    return true;
  }

 private:
  std::vector<THTMLNode>& nodes_;
};

}  // namespace

void THTMLParser::Parse() {
  std::size_t bytes = 0;
  for (const std::string& line : Lines) bytes += line.size() + 1;
  Nodes.reserve(Nodes.size() + bytes / 16);
  CollectNodes collect(Nodes);
  THTMLNodeStream stream(*arena_, &collect, THTMLNodeStream::Keep::kNodes, Pump, PumpInterval);
  for (const std::string& line : Lines) stream.Line(line);
  stream.Finish();
}

}  // namespace mimozabs
