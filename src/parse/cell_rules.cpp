#include "parse/cell_rules.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "parse/byte_text.h"
#include "platform/codec.h"
#include "platform/sjis_case.h"
#include "text/int_text.h"
#include "text/sjis_search.h"

namespace mimozabs {
namespace {

bool HasLeadByte(std::string_view text) {
  // Every lead byte has its high bit set, and most values are ASCII
  // throughout: eight bytes at a time tell that first.
  std::uint64_t high = 0;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    high |= word;
  }
  for (; i < text.size(); ++i) high |= static_cast<unsigned char>(text[i]);
  if ((high & 0x8080808080808080ull) == 0) return false;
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

// The number that ASCII digits write, -1 for anything else.
constexpr int Digits(std::string_view text) {
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The number that five ASCII digits write, -1 for anything else.
constexpr int FiveDigits(std::string_view text) { return text.size() == 5 ? Digits(text) : -1; }

}  // namespace

bool IsLinkDate(std::string_view text) {
  if (text.size() != 8) return false;
  const int year = Digits(text.substr(0, 4));
  const int month = Digits(text.substr(4, 2));
  const int day = Digits(text.substr(6, 2));
  if (year < 0 || month < 0 || day < 0) return false;
  return std::chrono::year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                     std::chrono::day{static_cast<unsigned>(day)}}
      .ok();
}

bool IsLinkTime(std::string_view text) {
  if (text.size() != 4) return false;
  const int hour = Digits(text.substr(0, 2));
  const int minute = Digits(text.substr(2, 2));
  return hour >= 0 && hour < 36 && minute >= 0 && minute < 60;
}

void AssignProgrammeUrl(std::string& url, std::string_view base, std::string_view path) {
  const auto startsNoCase = [&](std::string_view prefix) {
    return path.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), path.begin(), [](char p, char c) { return AsciiLower(c) == p; });
  };
  if (startsNoCase("http://") || startsNoCase("https://")) {
    url.assign(path);
  } else if (path.starts_with("//")) {
    const std::size_t colon = base.find("://");
    url.assign(base.substr(0, colon == std::string_view::npos ? 0 : colon + 1)).append(path);
  } else {
    url.assign(base).append(path);
  }
}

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
  static constexpr std::string_view kPrefix = "genre-1";
  std::size_t at = classValue.find(kPrefix);
  if (at == std::string_view::npos) return 0;
  if (HasLeadByte(classValue)) {
    for (const Genre& genre : kGenres) {
      if (SjisFind(classValue, genre.name) != kSjisNpos) return genre.category;
    }
    return 0;
  }
  // Every byte starts a character: each "genre-1" of the value names at most
  // one genre, by the five digits behind it, and the one first in the table
  // wins.
  static constexpr auto kCodes = [] {
    std::array<int, kGenres.size()> codes{};
    for (std::size_t i = 0; i < kGenres.size(); ++i) {
      codes[i] = FiveDigits(kGenres[i].name.substr(kPrefix.size()));
    }
    return codes;
  }();
  std::size_t best = kGenres.size();
  for (; at != std::string_view::npos; at = classValue.find(kPrefix, at + 1)) {
    const int code = FiveDigits(classValue.substr(at + kPrefix.size(), 5));
    if (code < 0) continue;
    for (std::size_t i = 0; i < best; ++i) {
      if (kCodes[i] == code) {
        best = i;
        break;
      }
    }
  }
  return best < kGenres.size() ? kGenres[best].category : 0;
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
  // A byte search first: without a byte-wise match there is no
  // character-wise one, and most links are neither kind. In a link without
  // lead bytes (every link of the site) the byte-wise match is the one.
  static constexpr std::string_view kClip = "/m/clipAdding.action?id=";
  static constexpr std::string_view kSchedule = "/schedule/";
  static constexpr std::string_view kId = "id=";
  const std::size_t clipBytes = FindBytes(href, kClip);
  const std::size_t scheduleBytes =
      clipBytes == kSjisNpos ? FindBytes(href, kSchedule) : kSjisNpos;
  if (clipBytes == kSjisNpos && scheduleBytes == kSjisNpos) return std::nullopt;
  const bool plain = !HasLeadByte(href);
  std::optional<ChartLink> link(std::in_place);
  std::size_t idAt = kSjisNpos;
  if (clipBytes != kSjisNpos && (plain ? clipBytes : SjisFind(href, kClip)) != kSjisNpos) {
    idAt = FindInValue(href, kId, plain) + kId.size();
  } else if (const std::size_t at = plain && scheduleBytes != kSjisNpos
                                        ? scheduleBytes
                                        : FindInValue(href, kSchedule, plain);
             at != kSjisNpos) {
    link->schedule = true;
    idAt = at + kSchedule.size();
  } else {
    return std::nullopt;
  }
  const auto pos = static_cast<std::ptrdiff_t>(idAt) + 1;
  link->stationId.assign(BytesFrom(href, pos, 6));
  link->date.assign(BytesFrom(href, pos + 6, 8));
  link->time.assign(BytesFrom(href, pos + 14, 4));
  return link;
}

}  // namespace mimozabs
