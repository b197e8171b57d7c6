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

}  // namespace mimozabs
