#include "parse/html_parser.h"

#include <algorithm>
#include <cstring>

#include "platform/codec.h"

namespace mimozabs {
namespace {

// Upper-cases the ASCII letters of a Shift-JIS text; a double-byte character
// is copied as it is, so that a trail byte in "a".."z" stays untouched.
void AssignUpper(std::string& out, std::string_view text) {
  out.resize(text.size());
  char* dst = out.data();
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (IsSjisLeadByte(byte) && i + 1 < n) {
      dst[i] = text[i];
      dst[i + 1] = text[i + 1];
      ++i;
    } else {
      dst[i] = (byte >= 'a' && byte <= 'z') ? static_cast<char>(byte - 'a' + 'A') : text[i];
    }
  }
}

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
void DecodeReferences(std::string& text) {
  char* const s = text.data();
  const std::size_t n = text.size();
  const void* first = std::memchr(s, '&', n);
  if (first == nullptr) return;
  std::size_t r = static_cast<const char*>(first) - s;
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
    const void* next = std::memchr(s + r, '&', n - r);
    const std::size_t stop = next ? static_cast<std::size_t>(static_cast<const char*>(next) - s) : n;
    copy(r, stop);
    r = stop;
  }
  text.resize(w);
}

// Calls the parser's pump when its interval has passed, reading the clock only
// every kBytesPerCheck bytes.
class Pumper {
 public:
  Pumper(const std::function<void()>& pump, std::chrono::steady_clock::duration interval)
      : pump_(pump), interval_(interval), last_(std::chrono::steady_clock::now()) {}

  void Count(std::size_t bytes) {
    if (!pump_) return;
    budget_ -= static_cast<std::ptrdiff_t>(bytes);
    if (budget_ > 0) return;
    budget_ = kBytesPerCheck;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < interval_) return;
    pump_();
    last_ = std::chrono::steady_clock::now();
  }

 private:
  static constexpr std::ptrdiff_t kBytesPerCheck = 4096;
  const std::function<void()>& pump_;
  std::chrono::steady_clock::duration interval_;
  std::chrono::steady_clock::time_point last_;
  std::ptrdiff_t budget_ = kBytesPerCheck;
};

}  // namespace

void THTMLParam::Load(std::string_view piece) {
  RawText.assign(piece);
  Value.clear();
  const std::size_t equals = piece.find('=');
  if (equals != std::string_view::npos) {
    std::string_view value = piece.substr(equals + 1);
    if (value.size() > 1 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    Value.assign(value);
  }
  AssignUpper(Name, piece.substr(0, equals));
}

void THTMLTag::Load(std::string_view text) {
  RawText.assign(text);
  Params.clear();
  std::size_t i = text.find(' ');
  AssignUpper(Name, text.substr(0, i));
  if (i == std::string_view::npos) return;
  // The rest is cut at blanks outside double quotes; one blank goes with each
  // cut, so a run of blanks gives empty pieces, which are skipped.
  const std::size_t n = text.size();
  while (i < n) {
    const std::size_t start = i;
    bool quoted = false;
    while (i < n && (quoted || text[i] != ' ')) {
      if (text[i] == '"') quoted = !quoted;
      ++i;
    }
    const std::string_view piece = text.substr(start, i - start);
    if (i < n) ++i;
    if (!piece.empty()) Params.emplace_back().Load(piece);
  }
}

void THTMLText::Load(std::string_view text) {
  RawText.assign(text);
  // Line breaks become blanks and every run of blanks one blank.
  Text.resize(text.size());
  char* out = Text.data();
  char previous = 0;
  for (char c : text) {
    if (c == '\n') c = ' ';
    if (c == ' ' && previous == ' ') continue;
    *out++ = c;
    previous = c;
  }
  Text.resize(static_cast<std::size_t>(out - Text.data()));
  DecodeReferences(Text);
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

void THTMLParser::EmitText() {
  if (in_tag_ || pending_text_.empty()) return;
  std::get<THTMLText>(Nodes.emplace_back(std::in_place_type<THTMLText>)).Load(pending_text_);
  pending_text_.clear();
}

void THTMLParser::EmitTag() {
  in_tag_ = false;
  std::get<THTMLTag>(Nodes.emplace_back(std::in_place_type<THTMLTag>)).Load(pending_tag_);
  pending_tag_.clear();
}

void THTMLParser::Parse() {
  pending_text_.clear();
  pending_tag_.clear();
  in_tag_ = false;
  Pumper pumper(Pump, PumpInterval);
  for (const std::string& line : Lines) {
    const char* p = line.data();
    const char* const end = p + line.size();
    while (p < end) {
      const char* q = p;
      while (q < end && *q != '<' && *q != '>') ++q;
      (in_tag_ ? pending_tag_ : pending_text_).append(p, q);
      pumper.Count(static_cast<std::size_t>(q - p) + 1);
      if (q == end) break;
      if (*q == '<') {
        EmitText();  // a "<" inside a tag is dropped
        in_tag_ = true;
      } else {
        EmitTag();  // outside a tag this makes an empty-named tag; the text goes on
      }
      p = q + 1;
    }
    // A line break joins the lines of a text; the lines of a tag join without one.
    if (!in_tag_ && !pending_text_.empty()) pending_text_ += '\n';
  }
  if (in_tag_ && !pending_tag_.empty()) EmitTag();
  EmitText();
}

}  // namespace mimozabs
