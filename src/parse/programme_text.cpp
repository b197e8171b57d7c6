#include "parse/programme_text.h"

#include <array>
#include <utility>

#include "parse/byte_text.h"
#include "platform/codec.h"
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
};

const Literals& L() {
  static const Literals literals;
  return literals;
}

// Every character-wise match of `from` in `text` replaced; a byte search
// first skips the work when there is none.
void Replace(std::string& text, std::string_view from, std::string_view to) {
  if (text.find(from) == std::string::npos) return;
  text = SjisReplaceAll(text, from, to);
}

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
  const Literals& l = L();
  Replace(title, l.endParen, l.endMark);
  Replace(title, l.subtitleBracket, l.subtitleMark);
  Replace(title, l.wideOpenSquare, l.open);
  Replace(title, l.wideCloseSquare, l.close);
  Replace(title, l.wideOpenParen, l.open);
  Replace(title, l.wideCloseParen, l.close);
  Replace(title, "[", l.open);
  Replace(title, "]", l.close);
  return title;
}

std::string FoldMemoBrackets(std::string memo) {
  const Literals& l = L();
  Replace(memo, l.wideOpenSquare, l.open);
  Replace(memo, l.wideCloseSquare, l.close);
  Replace(memo, "[", l.open);
  Replace(memo, "]", l.close);
  return memo;
}

void AddMaximumExtensionWarning(std::string& memo) {
  const Literals& l = L();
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
  MoveMarker(title, memo, l.newMark, [](std::string& t, const std::string& m) { t.insert(0, m); });
  MoveMarker(title, memo, l.endMark, [](std::string& t, const std::string& m) { t += m; });
  MoveMarker(title, memo, l.repeatMark, [](std::string& t, const std::string& m) { t += m; });
}

}  // namespace mimozabs
