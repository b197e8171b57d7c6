#include "parse/dash_rules.h"

#include "platform/codec.h"
#include "text/sjis_search.h"

namespace mimozabs {
namespace {

// Byte-string order: unsigned bytes, a string that begins another is smaller.
int CompareBytes(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool InRange(std::string_view bytes, std::string_view low, std::string_view high) {
  return CompareBytes(bytes, low) >= 0 && CompareBytes(bytes, high) <= 0;
}

struct Literals {
  std::string bar = Sj(u8"―");
  std::string kanaLow = Sj(u8"ぁ");
  std::string kanaHigh = Sj(u8"ヶ");
  std::string wideLow = Sj(u8"０");
  std::string wideHigh = Sj(u8"ｚ");
  std::string longVowel = Sj(u8"ー");
  std::string wideMinus = Sj(u8"－");
};

const Literals& L() {
  static const Literals literals;
  return literals;
}

// The replacement for a bar with `before` (up to two bytes) in front of it and
// `after` (up to two bytes) behind it, or nullptr when no rule fits.
const std::string* Replacement(std::string_view before2, std::string_view after2) {
  static const std::string hyphen = "-";
  const Literals& l = L();
  const bool kanaBefore = InRange(before2, l.kanaLow, l.kanaHigh);
  if (kanaBefore && InRange(after2, l.kanaLow, l.kanaHigh)) return &l.longVowel;
  if (InRange(before2, l.wideLow, l.wideHigh) && InRange(after2, l.wideLow, l.wideHigh)) {
    return &l.wideMinus;
  }
  const std::string_view before1 = before2.empty() ? before2 : before2.substr(before2.size() - 1);
  const std::string_view after1 = after2.substr(0, 1);
  if (InRange(before1, "0", "z") && InRange(after1, "0", "z")) return &hyphen;
  if (kanaBefore) return &l.longVowel;
  return nullptr;
}

}  // namespace

std::string ApplyDashRules(std::string_view text) {
  const std::string& bar = L().bar;
  std::size_t bar_at = SjisFind(text, bar);
  if (bar_at == kSjisNpos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  while (bar_at != kSjisNpos) {
    out.append(text, copied, bar_at - copied);
    // The text before the bar is the result so far: earlier replacements
    // count as the repeated search would see them.
    const std::string_view before =
        std::string_view(out).substr(out.size() >= 2 ? out.size() - 2 : 0);
    const std::string_view after = text.substr(bar_at + bar.size(), 2);
    const std::string* replacement = Replacement(before, after);
    if (replacement == nullptr) {
      out.append(text, bar_at);
      return out;
    }
    out.append(*replacement);
    copied = bar_at + bar.size();
    // The bar is a whole character, so the search may go on right behind it.
    bar_at = SjisFind(text, bar, copied);
  }
  out.append(text, copied);
  return out;
}

}  // namespace mimozabs
