// The rules that turn the attributes of a programme cell into values: the
// genre class, the style height and the programme link.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mimozabs {

// The category code of a genre class value (as written), 0 when none of the
// genre classes is in it. Called only for values that contain "genre".
int GenreCategory(std::string_view classValue);

// The duration in minutes that a style value gives (3 pixels a minute), or
// nothing when it holds no "height:" with a "px" after it. The byte right
// behind "height:" is skipped (the site writes a blank there), so
// "height:87px" reads 7 pixels.
std::optional<int> DurationFromStyle(std::string_view style);

// What a programme link holds.
struct ChartLink {
  bool schedule = false;  // a "/schedule/" link: the URL path is the value
  std::string stationId;  // 6 bytes
  std::string date;       // 8 bytes
  std::string time;       // 4 bytes
};

// The station id, date and time of a "/m/clipAdding.action?id=" or
// "/schedule/" link; nothing for any other value.
std::optional<ChartLink> ReadChartLink(std::string_view href);

// The date and time readers are forgiving (odd bytes read as some other day,
// or as midnight), so a link's date and time are read only in the form the
// site writes them: eight digits of a calendar day, four digits of an hour up
// to 35 and its minutes.
bool IsLinkDate(std::string_view text);
bool IsLinkTime(std::string_view text);

// The programme page's address for a row: `base` followed by the link's
// path, or, for a whole address ("https://host/schedule/..."), that address
// once ("//host/..." takes the base's scheme).
void AssignProgrammeUrl(std::string& url, std::string_view base, std::string_view path);

}  // namespace mimozabs
