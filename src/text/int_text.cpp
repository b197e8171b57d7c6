#include "text/int_text.h"

#include <algorithm>

namespace mimozabs {
namespace {

struct Scanned {
  enum class Kind { kNone, kValue, kAbove, kBelow } kind = Kind::kNone;
  std::int32_t value = 0;
};

// The one grammar: leading ASCII spaces, an optional sign, digits to the end.
// A number outside the 32-bit range says on which side it lies.
Scanned Scan(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  if (at == text.size()) return {};
  const std::int64_t limit = negative ? std::int64_t{INT32_MAX} + 1 : INT32_MAX;
  std::int64_t value = 0;
  bool outside = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c < '0' || c > '9') return {};
    if (!outside) {
      value = value * 10 + (c - '0');
      outside = value > limit;
    }
  }
  if (outside) return {negative ? Scanned::Kind::kBelow : Scanned::Kind::kAbove, 0};
  return {Scanned::Kind::kValue, static_cast<std::int32_t>(negative ? -value : value)};
}

}  // namespace

std::optional<std::int32_t> ReadDecimalInt(std::string_view text) {
  const Scanned scanned = Scan(text);
  if (scanned.kind != Scanned::Kind::kValue) return std::nullopt;
  return scanned.value;
}

int TextToIntDef(std::string_view text, int fallback) { return ReadDecimalInt(text).value_or(fallback); }

int ReadCountSetting(std::string_view text, int maximum) {
  maximum = std::max(maximum, 0);
  const Scanned scanned = Scan(text);
  switch (scanned.kind) {
    case Scanned::Kind::kValue: return std::clamp(scanned.value, 0, maximum);
    case Scanned::Kind::kAbove: return maximum;
    case Scanned::Kind::kBelow:
    case Scanned::Kind::kNone: break;
  }
  return 0;
}

}  // namespace mimozabs
