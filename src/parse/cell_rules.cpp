#include "parse/cell_rules.h"

#include <array>

#include "parse/byte_text.h"
#include "platform/codec.h"
#include "platform/sjis_case.h"
#include "text/int_text.h"
#include "text/sjis_search.h"

namespace mimozabs {
namespace {

bool HasLeadByte(std::string_view text) {
  for (const char c : text) {
    if (IsSjisLeadByte(static_cast<unsigned char>(c))) return true;
  }
  return false;
}

// The first character-wise match: in a text without lead bytes every byte
// starts a character, so the plain byte search gives the same answer.
std::size_t FindInValue(std::string_view text, std::string_view needle, bool plain) {
  if (plain) {
    const std::size_t at = text.find(needle);
    return at == std::string_view::npos ? kSjisNpos : at;
  }
  return SjisFind(text, needle);
}

}  // namespace

int GenreCategory(std::string_view classValue) {
  struct Genre {
    std::string_view name;
    int category;
  };
  // Tested in this order; the first found gives the category.
  static constexpr std::array<Genre, 13> kGenres{{
      {"genre-101000", 4},
      {"genre-102105", 5},
      {"genre-102000", 9},
      {"genre-103000", 1},
      {"genre-104000", 3},
      {"genre-105000", 7},
      {"genre-106000", 2},
      {"genre-107000", 6},
      {"genre-108000", 11},
      {"genre-109000", 12},
      {"genre-110108", 16},
      {"genre-110000", 14},
      {"genre-100000", 10},
  }};
  if (classValue.find("genre-1") == std::string_view::npos) return 0;
  const bool plain = !HasLeadByte(classValue);
  for (const Genre& genre : kGenres) {
    if (FindInValue(classValue, genre.name, plain) != kSjisNpos) return genre.category;
  }
  return 0;
}

std::optional<int> DurationFromStyle(std::string_view style) {
  // One buffer for every style of the page: styles come in every cell.
  thread_local std::string lower;
  AssignSjisAsciiLower(lower, style);
  static constexpr std::string_view kHeight = "height:";
  const bool plain = !HasLeadByte(lower);
  const std::size_t height = FindInValue(lower, kHeight, plain);
  if (height == kSjisNpos) return std::nullopt;
  // Up to and including the ":" and the one byte after it.
  const std::size_t cut = height + kHeight.size() + 1;
  const std::string_view rest = cut < lower.size() ? std::string_view(lower).substr(cut) : "";
  // The rest starts where a character may not; it is searched as it stands.
  const std::size_t px = FindInValue(rest, "px", plain);
  if (px == kSjisNpos) return std::nullopt;
  const int pixels = TextToIntDef(TrimBytes(rest.substr(0, px)), 0);
  return static_cast<int>((static_cast<long long>(pixels) + 3) / 3);
}

std::optional<ChartLink> ReadChartLink(std::string_view href) {
  ChartLink link;
  std::size_t idAt = kSjisNpos;
  // A byte search first: without a byte-wise match there is no
  // character-wise one, and most links are neither kind.
  static constexpr std::string_view kClip = "/m/clipAdding.action?id=";
  static constexpr std::string_view kSchedule = "/schedule/";
  const bool clipBytes = href.find(kClip) != std::string_view::npos;
  if (!clipBytes && href.find(kSchedule) == std::string_view::npos) return std::nullopt;
  const bool plain = !HasLeadByte(href);
  if (clipBytes && FindInValue(href, kClip, plain) != kSjisNpos) {
    const std::size_t at = FindInValue(href, "id=", plain);
    idAt = at + 3;
  } else if (const std::size_t at = FindInValue(href, kSchedule, plain); at != kSjisNpos) {
    link.schedule = true;
    idAt = at + 10;
  } else {
    return std::nullopt;
  }
  const auto pos = static_cast<std::ptrdiff_t>(idAt) + 1;
  link.stationId = std::string(BytesFrom(href, pos, 6));
  link.date = std::string(BytesFrom(href, pos + 6, 8));
  link.time = std::string(BytesFrom(href, pos + 14, 4));
  return link;
}

}  // namespace mimozabs
