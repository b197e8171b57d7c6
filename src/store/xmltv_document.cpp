/*
 * Turns the rows of a programme table into an XMLTV document. XmltvDocument gathers the rows that
 * have a station and a start, sorts them, gets an id for each station from XmltvChannelIds, and
 * writes the channels and then the programmes, which refer to the channels by those ids. Table
 * text is converted from Shift-JIS just before it is written, and titles go through
 * ReadTitleMarkers after that, because the markers are compared as UTF-8. Station names stay in
 * Shift-JIS for sorting and for looking up codes and ids.
 */
#include "store/xmltv_document.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>

#include "platform/codec.h"
#include "store/xml_text.h"

#ifndef MIMOZABS_VERSION_TEXT
#define MIMOZABS_VERSION_TEXT "0"
#endif

namespace mimozabs {
namespace {

// char8_t text does not convert to char by itself in C++20. The bytes are viewed, not copied, so
// the text has to outlive the result, as literals do.
std::string_view U8(std::u8string_view text) {
  return {reinterpret_cast<const char*>(text.data()), text.size()};
}

enum class Mark { kNew, kPreviouslyShown, kPremiere, kLastChance, kSubtitles, kBilingual, kNone };

struct MarkerText {
  std::string_view text;
  Mark mark;
};

const std::array<MarkerText, 10>& Markers() {
  static const std::array<MarkerText, 10> markers = {{
      {U8(u8"【新】"), Mark::kNew},
      {U8(u8"【再】"), Mark::kPreviouslyShown},
      {U8(u8"【初】"), Mark::kPremiere},
      {U8(u8"【終】"), Mark::kLastChance},
      {U8(u8"【文字】"), Mark::kSubtitles},
      {U8(u8"【字】"), Mark::kSubtitles},
      {U8(u8"【二】"), Mark::kBilingual},
      {U8(u8"【多】"), Mark::kNone},
      {U8(u8"【解】"), Mark::kNone},
      {U8(u8"【無料】"), Mark::kNone},
  }};
  return markers;
}

// Blanks at the ends of a title: ASCII blanks and the ideographic space.
std::string_view TrimBlanks(std::string_view text) {
  static const std::string_view wide = U8(u8"\u3000");
  for (;;) {
    // Compared as unsigned, since the bytes of Japanese text in UTF-8 are 0x80 and above and would
    // count as blanks where char is signed.
    if (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') {
      text.remove_prefix(1);
    } else if (text.starts_with(wide)) {
      text.remove_prefix(wide.size());
    } else {
      break;
    }
  }
  for (;;) {
    if (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') {
      text.remove_suffix(1);
    } else if (text.ends_with(wide)) {
      text.remove_suffix(wide.size());
    } else {
      break;
    }
  }
  return text;
}

bool IsIdCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

bool IsIdText(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsIdCharacter);
}

// The same name bytes give the same id in every run, which keeps the ids of stations without a
// usable code stable. The 16 hex digits and the closing NUL fill the buffer exactly.
std::string NameHashId(std::string_view name) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a, 64 bits
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return std::string("st") + digits;
}

// "YYYYMMDDhhmmss +0900": the site's times are Japan time.
void AppendTime(std::string& out, DateTime time) {
  // floor rather than a cast, so that a time before 1970 also gets the day it falls in and a time
  // of day that is not negative.
  const auto day = std::chrono::floor<std::chrono::days>(time);
  const std::chrono::year_month_day ymd{day};
  const std::chrono::hh_mm_ss hms{time - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02u%02u%02d%02d%02d +0900", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  out += text;
}

// Only utf8 is escaped. name and attributes go out as they are, and attributes is either empty or
// brings its own leading space.
void AppendElement(std::string& out, std::string_view indent, std::string_view name,
                   std::string_view attributes, std::string_view utf8) {
  out += indent;
  out += '<';
  out += name;
  out += attributes;
  out += '>';
  AppendXmlText(out, utf8);
  out += "</";
  out += name;
  out += ">\n";
}

const std::string* TextOf(const Cell& cell) { return std::get_if<std::string>(&cell); }

}  // namespace

std::string XmltvGeneratorName() { return std::string("mimozabs ") + MIMOZABS_VERSION_TEXT; }

// Tries the candidates of a station in order of preference and takes the first whose full id is
// free, so earlier stations win: of two with the number 191, the first gets "bs191.mimozabs" and
// the second "bs" with its whole code. A name that comes again keeps its first id.
std::map<std::string, std::string> XmltvChannelIds(const std::vector<std::string>& stations,
                                                   const StationCodes& codes) {
  std::map<std::string, std::string> ids;
  std::set<std::string> taken;
  for (const std::string& station : stations) {
    if (ids.count(station)) continue;
    std::vector<std::string> candidates;
    const auto code = codes.find(station);
    if (code != codes.end() && IsIdText(code->second)) {
      const std::string_view number = ChannelNumberOfCode(code->second);
      if (!number.empty()) candidates.push_back("bs" + std::string(number));
      candidates.push_back("bs" + code->second);
    }
    const std::string hashed = NameHashId(station);
    candidates.push_back(hashed);
    std::string id;
    for (const std::string& candidate : candidates) {
      if (!taken.count(candidate + ".mimozabs")) {
        id = candidate + ".mimozabs";
        break;
      }
    }
    // Runs only when the hash form is taken too. It counts up from 2 to the first free number, so
    // every station ends up with an id.
    for (int n = 2; id.empty(); ++n) {
      const std::string candidate = hashed + "-" + std::to_string(n) + ".mimozabs";
      if (!taken.count(candidate)) id = candidate;
    }
    taken.insert(id);
    ids.emplace(station, std::move(id));
  }
  return ids;
}

// Each marker is looked for anywhere in the title and all its copies are taken out, the search
// restarting at the front after each one. "【新】【字】ABC" sets isNew and subtitles and leaves "ABC".
// The flags stay set even when the title falls back to its original text.
TitleMarkers ReadTitleMarkers(std::string_view title) {
  TitleMarkers result;
  std::string rest(title);
  for (const MarkerText& marker : Markers()) {
    bool found = false;
    for (std::size_t at; (at = rest.find(marker.text)) != std::string::npos;) {
      rest.erase(at, marker.text.size());
      found = true;
    }
    if (!found) continue;
    switch (marker.mark) {
      case Mark::kNew: result.isNew = true; break;
      case Mark::kPreviouslyShown: result.previouslyShown = true; break;
      case Mark::kPremiere: result.premiere = true; break;
      case Mark::kLastChance: result.lastChance = true; break;
      case Mark::kSubtitles: result.subtitles = true; break;
      case Mark::kBilingual: result.bilingual = true; break;
      case Mark::kNone: break;
    }
  }
  const std::string_view trimmed = TrimBlanks(rest);
  result.title = trimmed.empty() ? std::string(TrimBlanks(title)) : std::string(trimmed);
  if (result.title.empty()) result.title = std::string(title);
  return result;
}

// The views point at string literals and so stay valid. XmltvDocument tests for an empty ja to
// leave out both category elements.
Genre GenreOfCategory(int code) {
  switch (code) {
    case 1: return {U8(u8"ドラマ"), "Drama"};
    case 2: return {U8(u8"映画"), "Movie"};
    case 3: return {U8(u8"音楽"), "Music"};
    case 4: return {U8(u8"スポーツ"), "Sports"};
    case 5:
    case 9: return {U8(u8"情報／ワイドショー"), "Information"};
    case 6: return {U8(u8"アニメ／特撮"), "Anime"};
    case 7: return {U8(u8"バラエティ"), "Variety"};
    case 10: return {U8(u8"ニュース／報道"), "News"};
    case 11: return {U8(u8"ドキュメンタリー／教養"), "Documentary"};
    case 12: return {U8(u8"劇場／公演"), "Theatre"};
    case 14:
    case 16: return {U8(u8"趣味／教育"), "Hobby/Education"};
    default: return {};
  }
}

std::string XmltvDocument(const TMemTable& table, const XmltvSource& source,
                          const std::function<void()>& tick) {
  // The indexes are used unchecked, so the table must have all seven fields.
  const auto field = [&table](std::string_view name) {
    return static_cast<std::size_t>(table.FieldIndex(name));
  };
  const std::size_t startField = field("StartDateTime");
  const std::size_t stationField = field("TVChannel");
  const std::size_t endField = field("EndDateTime");
  const std::size_t titleField = field("Title");
  const std::size_t memoField = field("Memo");
  const std::size_t categoryField = field("Categorie");
  const std::size_t urlField = field("url");

  // Rows with a station and a start, in order of station and start; of rows
  // with the same station and start, the last.
  struct Entry {
    // Points into the table's own cell, so the table must not change until the document is done,
    // not even from within tick.
    const std::string* station;
    DateTime start;
    std::size_t row;
  };
  std::vector<Entry> entries;
  entries.reserve(table.RecordCount());
  for (std::size_t i = 0; i < table.RecordCount(); ++i) {
    const Row& row = table.RowAt(i);
    const std::string* station = TextOf(row[stationField]);
    const auto* start = std::get_if<DateTime>(&row[startField]);
    if (station == nullptr || start == nullptr) continue;
    entries.push_back({station, *start, i});
  }
  // Stable, so that rows with the same station and start keep their table order; the programme
  // loop relies on this to find the last of them.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (*a.station != *b.station) return *a.station < *b.station;
    return a.start < b.start;
  });
  const auto same = [](const Entry& a, const Entry& b) {
    return *a.station == *b.station && a.start == b.start;
  };

  std::vector<std::string> stations;
  for (const Entry& entry : entries) {
    // Equal names are neighbours after the sort, so comparing with the last one is enough. The
    // byte order of the names also settles which station is first to get an id.
    if (stations.empty() || stations.back() != *entry.station) stations.push_back(*entry.station);
  }
  static const StationCodes noCodes;
  const std::map<std::string, std::string> ids =
      XmltvChannelIds(stations, source.stationCodes ? *source.stationCodes : noCodes);

  std::string out;
  out.reserve(entries.size() * 600 + 1024);
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n";
  out += "<tv generator-info-name=\"";
  AppendXmlText(out, source.generatorName);
  out += '"';
  const std::string siteBase = SjisToUtf8(source.siteBase);
  if (!siteBase.empty()) {
    out += " source-info-url=\"";
    AppendXmlText(out, siteBase);
    out += '"';
  }
  out += ">\n";
  for (const std::string& station : stations) {
    out += "  <channel id=\"";
    AppendXmlText(out, ids.at(station));
    out += "\">\n";
    AppendElement(out, "    ", "display-name", " lang=\"ja\"", SjisToUtf8(station));
    out += "  </channel>\n";
  }

  for (std::size_t k = 0; k < entries.size(); ++k) {
    // Ahead of the skip below, so that rows left out as repeats also tick.
    if (tick) tick();
    // Drops a row that the next entry repeats: if rows 3 and 7 share station and start, row 3 is
    // passed over and row 7 is written.
    if (k + 1 < entries.size() && same(entries[k], entries[k + 1])) continue;
    const Entry& entry = entries[k];
    const Row& row = table.RowAt(entry.row);

    out += "  <programme start=\"";
    AppendTime(out, entry.start);
    // A programme without a real end (one that ends where it starts) has no stop.
    if (const auto* end = std::get_if<DateTime>(&row[endField]); end && *end > entry.start) {
      // Begins with the quote that closes the start attribute; without a stop, the channel
      // attribute below closes it.
      out += "\" stop=\"";
      AppendTime(out, *end);
    }
    out += "\" channel=\"";
    AppendXmlText(out, ids.at(*entry.station));
    out += "\">\n";

    const std::string* title = TextOf(row[titleField]);
    // A missing title still gives a title element, though an empty one, since the XMLTV DTD
    // requires one in each programme.
    const TitleMarkers marks = ReadTitleMarkers(title ? SjisToUtf8(*title) : std::string());
    AppendElement(out, "    ", "title", " lang=\"ja\"", marks.title);
    if (const std::string* memo = TextOf(row[memoField])) {
      const std::string desc = SjisToUtf8(*memo);
      // Trimming only decides whether there is a description at all; the text is written with its
      // blanks.
      if (!TrimBlanks(desc).empty()) AppendElement(out, "    ", "desc", " lang=\"ja\"", desc);
    }
    if (const auto* code = std::get_if<std::int32_t>(&row[categoryField])) {
      const Genre genre = GenreOfCategory(*code);
      if (!genre.ja.empty()) {
        AppendElement(out, "    ", "category", " lang=\"ja\"", genre.ja);
        AppendElement(out, "    ", "category", " lang=\"en\"", genre.en);
      }
    }
    if (const std::string* url = TextOf(row[urlField])) {
      const std::string link = SjisToUtf8(*url);
      if (!link.empty() && link != siteBase) AppendElement(out, "    ", "url", "", link);
    }
    // The XMLTV DTD fixes the order of the elements in a programme, so a new one has to go in its
    // proper place and not simply at the end.
    if (marks.bilingual) out += "    <audio>\n      <stereo>bilingual</stereo>\n    </audio>\n";
    if (marks.previouslyShown) out += "    <previously-shown />\n";
    if (marks.premiere) out += "    <premiere />\n";
    if (marks.lastChance) out += "    <last-chance />\n";
    if (marks.isNew) out += "    <new />\n";
    if (marks.subtitles) out += "    <subtitles type=\"teletext\" />\n";
    out += "  </programme>\n";
  }
  out += "</tv>\n";
  return out;
}

}  // namespace mimozabs
