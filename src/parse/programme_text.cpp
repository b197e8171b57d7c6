#include "parse/programme_text.h"

#include <array>
#include <utility>

#include "parse/byte_text.h"
#include "platform/codec.h"
#include "text/extension_notice.h"
#include "text/int_text.h"
#include "text/sjis_search.h"

namespace mimozabs {
namespace {

struct Literals {
  std::string endParen = Sj(u8"(終)");
  std::string subtitleBracket = Sj(u8"[字]");
  std::string newMark = Sj(u8"【新】");
  std::string endMark = Sj(u8"【終】");
  std::string repeatMark = Sj(u8"【再】");
  std::string subtitleMark = Sj(u8"【文字】");
  std::string open = Sj(u8"【");
  std::string close = Sj(u8"】");
  std::string wideOpenSquare = Sj(u8"［");
  std::string wideCloseSquare = Sj(u8"］");
  std::string wideOpenParen = Sj(u8"（");
  std::string wideCloseParen = Sj(u8"）");
  std::string warning = Sj(u8"延長注意");
  std::string maximum = Sj(u8"最大延長");
  std::string extension = Sj(u8"延長");
};

const Literals& L() {
  static const Literals literals;
  return literals;
}

// Every character-wise match of `from` in `text` replaced.
void Replace(std::string& text, std::string_view from, std::string_view to) {
  SjisReplaceAllIn(text, from, to);
}

// The bracket rules of one text in a single walk over its characters. The
// passes that replace one needle after another give the same: every needle
// and every replacement is made of whole characters, so a replacement leaves
// the characters around it as they were; no replacement holds a character
// that a later pass looks for; and "(終)" and "[字]", tested before the single
// brackets at each character, cannot overlap themselves or each other.
class BracketFold {
 public:
  explicit BracketFold(bool title) : title_(title) {}

  void Apply(std::string& text) const {
    const std::string_view in = text;
    std::size_t at = 0;
    std::size_t length = 0;
    std::string_view to;
    if (!Next(in, at, length, to)) return;
    thread_local std::string out;
    out.clear();
    out.reserve(text.size() + 16);
    std::size_t copied = 0;
    do {
      out.append(in, copied, at - copied);
      out.append(to);
      copied = at + length;
      at = copied;
    } while (Next(in, at, length, to));
    out.append(in, copied);
    text.swap(out);
  }

 private:
  // From the character start `at` on, the first character start where a
  // rule fires: its offset, the length it replaces and the replacement.
  bool Next(std::string_view text, std::size_t& at, std::size_t& length, std::string_view& to) const {
    const Literals& l = L();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = at; i < size;) {
      const unsigned char c = bytes[i];
      switch (kByteKinds[c]) {
        case kOther:
          ++i;
          break;
        case kLead:
          i += 2;  // past the end for a lead byte that ends the text
          break;
        case kWideLead: {
          if (i + 1 >= size) return false;
          const char second = static_cast<char>(bytes[i + 1]);
          if (second == l.wideOpenSquare[1]) return Found(i, 2, l.open, at, length, to);
          if (second == l.wideCloseSquare[1]) return Found(i, 2, l.close, at, length, to);
          if (title_ && second == l.wideOpenParen[1]) return Found(i, 2, l.open, at, length, to);
          if (title_ && second == l.wideCloseParen[1]) return Found(i, 2, l.close, at, length, to);
          i += 2;
          break;
        }
        case kBracket: {
          if (title_ && i + 4 <= size) {
            const std::string_view four = text.substr(i, 4);
            if (four == l.endParen) return Found(i, 4, l.endMark, at, length, to);
            if (four == l.subtitleBracket) return Found(i, 4, l.subtitleMark, at, length, to);
          }
          if (c == '[') return Found(i, 1, l.open, at, length, to);
          if (c == ']') return Found(i, 1, l.close, at, length, to);
          ++i;
          break;
        }
      }
    }
    return false;
  }

  static bool Found(std::size_t i, std::size_t n, std::string_view with, std::size_t& at,
                    std::size_t& length, std::string_view& to) {
    at = i;
    length = n;
    to = with;
    return true;
  }

  // What a byte at a character start may begin: "(" "[" "]" (the first
  // bytes of every one-byte needle and of "(終)" and "[字]"), the lead byte
  // of the wide brackets and parentheses, another lead byte, or nothing.
  enum ByteKind : unsigned char { kOther, kLead, kWideLead, kBracket };
  static constexpr std::array<ByteKind, 256> kByteKinds = [] {
    std::array<ByteKind, 256> kinds{};
    for (int b = 0; b < 256; ++b) {
      if (IsSjisLeadByte(static_cast<unsigned char>(b))) kinds[b] = kLead;
    }
    kinds[0x81] = kWideLead;
    kinds['('] = kinds['['] = kinds[']'] = kBracket;
    return kinds;
  }();

  bool title_;
};

bool IsNumber(std::string_view bytes) { return TextToIntDef(bytes, -1) != -1; }

// Removes every "mark" from the memo; when there was one and the title lacks
// it, `place` puts it into the title.
template <class Place>
void MoveMarker(std::string& title, std::string& memo, const std::string& mark, Place place) {
  if (!SjisContains(memo, mark)) return;
  Replace(memo, mark, "");
  if (!SjisContains(title, mark)) place(title, mark);
}

}  // namespace

std::string FoldTitleBrackets(std::string title) {
  BracketFold(true).Apply(title);
  return title;
}

std::string FoldMemoBrackets(std::string memo) {
  BracketFold(false).Apply(memo);
  return memo;
}

void AddMaximumExtensionWarning(std::string& memo) {
  const Literals& l = L();
  // Both phrases hold "延長": without its bytes neither is there.
  if (FindBytes(memo, l.extension) == kSjisNpos) return;
  if (!SjisContains(memo, l.warning) && SjisContains(memo, l.maximum)) {
    memo += l.open;
    memo += l.warning;
    memo += l.close;
  }
}

void DropLeadingTime(std::string& title, std::string& memo) {
  const auto byteAt = [&title](std::size_t pos) { return pos <= title.size() ? title[pos - 1] : '\0'; };
  if (title.size() >= 3 && byteAt(3) == ' ' && IsNumber(BytesFrom(title, 1, 2))) {
    title.erase(0, 3);
  } else if (title.size() >= 6 && byteAt(3) == ':' && byteAt(6) == ' ') {
    title.erase(0, 6);
  } else if (title.size() == 2 && IsNumber(title)) {
    title = std::exchange(memo, std::string());
  } else if (title.size() == 5 && byteAt(3) == ':') {
    title = std::exchange(memo, std::string());
  }
}

void MoveMarkers(std::string& title, std::string& memo) {
  const Literals& l = L();
  // Every marker starts with "【": without its bytes there is none.
  if (FindBytes(memo, l.open) == kSjisNpos) return;
  MoveMarker(title, memo, l.newMark, [](std::string& t, const std::string& m) { t.insert(0, m); });
  MoveMarker(title, memo, l.endMark, [](std::string& t, const std::string& m) { t += m; });
  MoveMarker(title, memo, l.repeatMark, [](std::string& t, const std::string& m) { t += m; });
}

void CleanRowTexts(std::string& title, std::string& memo, DateTime end) {
  title = FoldTitleBrackets(std::move(title));
  memo = FoldMemoBrackets(std::move(memo));
  AddMaximumExtensionWarning(memo);
  DropLeadingTime(title, memo);
  MoveMarkers(title, memo);
  AppendExtensionNotice(memo, end);
}

}  // namespace mimozabs
