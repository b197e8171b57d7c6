// The setup grid's first column widths, for both builds: each column as wide
// as its number of characters, all narrowed in their ratio where they would
// not fit the room the grid has (beside a vertical scroll bar), so that the
// grid shows no horizontal scroll bar at its first size.
#pragma once

#include <algorithm>
#include <vector>

namespace mimozabs {

// `characters`: each column's width in characters; `digit`: the width of a
// digit of the grid's font; `room`: the width the cells may take. Every
// width is at least 1.
inline std::vector<int> FitColumnWidths(const std::vector<int>& characters, int digit, int room) {
  std::vector<int> widths;
  int total = 0;
  for (const int count : characters) {
    widths.push_back(digit * count + 4);
    total += widths.back();
  }
  if (total > room && total > 0 && !widths.empty()) {
    // Narrowed in their ratio, the last one taking what rounding leaves.
    int left = std::max(room, 0);
    for (std::size_t i = 0; i + 1 < widths.size(); ++i) {
      widths[i] = widths[i] * std::max(room, 0) / total;
      left -= widths[i];
    }
    widths.back() = left;
  }
  for (int& width : widths) width = std::max(1, width);
  return widths;
}

}  // namespace mimozabs
