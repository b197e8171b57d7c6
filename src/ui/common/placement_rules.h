// The rules of the window placement store that both builds follow: what is
// kept, and when a kept place is used. The stores themselves are the
// toolkit's (QSettings) and the registry's.
#pragma once

#include <vector>

namespace mimozabs {

// Key "Brenwick\ヨテイクス2", one section per window class.
inline constexpr const char* kPlacementOrganisation = "Brenwick";
inline constexpr const char* kPlacementApplication = "ヨテイクス2";
inline constexpr const char* kPlacementStateNormal = "Normal";
inline constexpr const char* kPlacementStateMaximized = "Maximized";

struct PlaceRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// A kept place is used only when the window would overlap the work area of
// some screen, so that it never opens out of sight.
inline bool PlaceIsVisible(const PlaceRect& wanted, const std::vector<PlaceRect>& workAreas) {
  for (const PlaceRect& area : workAreas) {
    if (wanted.left < area.left + area.width && area.left < wanted.left + wanted.width &&
        wanted.top < area.top + area.height && area.top < wanted.top + wanted.height) {
      return true;
    }
  }
  return false;
}

}  // namespace mimozabs
