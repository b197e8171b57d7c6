// The progress bar's rule, as both builds' windows show the bar:
// - an empty range (its maximum not above its minimum) shows an empty bar,
//   where the toolkits would show a busy one; a position stays inside the
//   range, as the system's bar keeps it;
// - the position the pass gives is kept, but the control is told only when
//   its drawn position moves by at least a pixel, and then at most once in
//   15 ms, the range's ends at once (a new range is told at once too; a move
//   held back is told at the next pump once its time has come). A page read
//   with fast mode off sets the position after every node, thousands a
//   page, and a control told each time paints each time: most of the pass's
//   time under Wine. So a bar of 425 pixels hears at most 425 moves a range
//   however many nodes there are, fewer when the range is run through in
//   less than 15 ms a pixel, and its end is always drawn.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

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
  // The last pixel column that `shown` fills of a bar `width` pixels wide
  // (0 to width).
  int Pixel(int shown, int width) const {
    if (Empty()) return 0;
    const std::int64_t span = static_cast<std::int64_t>(maximum) - minimum;
    return static_cast<int>((static_cast<std::int64_t>(shown) - minimum) * width / span);
  }
};

// The state of one bar: what the pass asked for, and what its control was
// last told. Times are the caller's (the window passes the steady clock).
class ProgressBarRule {
 public:
  using Clock = std::chrono::steady_clock;
  // The control is told no oftener than this, unless the range ends.
  static constexpr std::chrono::milliseconds kMinInterval{15};

  // `width`: the bar's width in pixels on the screen (at least the width
  // that its control fills).
  explicit ProgressBarRule(int width) : width_(std::max(width, 1)) {}

  void SetWidth(int width) { width_ = std::max(width, 1); }
  // A new range: the control is told the range and the kept position, at
  // once. The interval counts from the last move told, so that a position
  // given just after the range is not held back by it.
  void SetRange(int minimum, int maximum) {
    scale_ = {minimum, maximum};
    shown_ = scale_.Shown(shown_);
    drawn_ = scale_.Pixel(shown_, width_);
  }
  // Keeps `position`; true when the control must be told (Shown()) now: the
  // bar it draws moves, and either the interval since the last move told
  // has passed or the position is an end of the range.
  bool SetPosition(int position, Clock::time_point now) {
    shown_ = scale_.Shown(position);
    if (!Moved()) return false;
    const bool end = shown_ == scale_.minimum || shown_ == scale_.maximum;
    if (!end && now - told_ < kMinInterval) return false;
    Told(now);
    return true;
  }
  // True when a move held back by the interval is due now (the window asks
  // at every pump, so that the bar never stays behind for long).
  bool Due(Clock::time_point now) {
    if (!Moved() || now - told_ < kMinInterval) return false;
    Told(now);
    return true;
  }

  const ProgressScale& Scale() const { return scale_; }
  // The position kept, inside the range.
  int Shown() const { return shown_; }

 private:
  bool Moved() const { return scale_.Pixel(shown_, width_) != drawn_; }
  void Told(Clock::time_point now) {
    drawn_ = scale_.Pixel(shown_, width_);
    told_ = now;
  }

  ProgressScale scale_;
  int width_;
  int shown_ = 0;
  int drawn_ = 0;
  Clock::time_point told_{};
};

}  // namespace mimozabs
