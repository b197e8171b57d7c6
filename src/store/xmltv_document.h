// The programme rows of a pass as an XMLTV document, the interchange form of
// TV listings that other guides and media centres read.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "store/station_tables.h"
#include "store/table.h"

namespace mimozabs {

// "mimozabs " and the program's version: the document's generator-info-name.
std::string XmltvGeneratorName();

struct XmltvSource {
  std::string generatorName = XmltvGeneratorName();
  // The listings site's base address: the source-info-url; a row whose url
  // is this base alone has no programme page, and so no <url>.
  std::string siteBase;
  // The site's station code of each station name (from the pass's pages).
  const StationCodes* stationCodes = nullptr;
};

// A channel id for each of `stations` (names after conversion, Shift-JIS),
// unique among them and stable from pass to pass: "bs" and the station's
// channel number (characters 4 to 6 of its code, as the station data table
// numbers it) and ".mimozabs", "bs191.mimozabs"; when another station has
// that number already, "bs" and the whole code; when the code is unknown or
// holds anything but ASCII letters, digits and "-" (or both forms are
// taken), "st", 16 hex digits of a hash of the name, ".mimozabs". Stations
// are given their ids in the order of `stations`.
std::map<std::string, std::string> XmltvChannelIds(const std::vector<std::string>& stations,
                                                   const StationCodes& codes);

// What the title's markers say about a programme, and the title without them.
struct TitleMarkers {
  std::string title;  // UTF-8, the markers and the blanks around them gone
  bool isNew = false;              // 【新】
  bool previouslyShown = false;    // 【再】
  bool premiere = false;           // 【初】
  bool lastChance = false;         // 【終】
  bool subtitles = false;          // 【文字】, 【字】
  bool bilingual = false;          // 【二】
};
// Reads the markers out of a title (UTF-8). Markers without an XMLTV element
// (【多】, 【解】, 【無料】) are dropped as well. A title that is nothing but
// markers keeps its text.
TitleMarkers ReadTitleMarkers(std::string_view title);

// The category code's genre in Japanese and English (UTF-8); empty for code 0
// and for codes that no genre class gives.
struct Genre {
  std::string_view ja;
  std::string_view en;
};
Genre GenreOfCategory(int code);

// The XMLTV document (UTF-8) of the rows of an open programme table: one
// <channel> per station, one <programme> per station and start (of rows
// with the same station and start, as overlapping pages give them, the last
// in table order, which the gap closing measured against the next
// programme), in order of station and start. Times are Japan time (+0900).
// `tick` runs once a row, to keep the window alive.
std::string XmltvDocument(const TMemTable& tableMas, const XmltvSource& source,
                          const std::function<void()>& tick = {});

}  // namespace mimozabs
