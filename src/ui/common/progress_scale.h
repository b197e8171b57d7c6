// The progress bar's range and position as both builds' windows show them:
// an empty range (its maximum not above its minimum) shows an empty bar, where
// the toolkits would show a busy one; a position stays inside the range, as
// the system's bar keeps it.
#pragma once

#include <algorithm>

namespace mimozabs {

struct ProgressScale {
  int minimum = 0;
  int maximum = 100;

  bool Empty() const { return maximum <= minimum; }
  // The range given to the bar: an empty one becomes 0 to 1.
  int BarMinimum() const { return Empty() ? 0 : minimum; }
  int BarMaximum() const { return Empty() ? 1 : maximum; }
  // The bar's position for `position`.
  int Shown(int position) const { return Empty() ? 0 : std::clamp(position, minimum, maximum); }
};

}  // namespace mimozabs
