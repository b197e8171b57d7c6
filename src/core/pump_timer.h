// Lets the window's messages run from a loop whose steps are small and many:
// the pump runs when a few milliseconds have passed since it last ran, and the
// clock is read only every few steps, so that asking costs next to nothing.
#pragma once

#include <chrono>

#include "core/pass_view.h"

namespace mimozabs {

class PumpTimer {
 public:
  explicit PumpTimer(PassView& view,
                     std::chrono::steady_clock::duration interval = std::chrono::milliseconds(5))
      : view_(view), interval_(interval), last_(std::chrono::steady_clock::now()) {}

  // One step of the loop.
  void Tick() {
    if (++steps_ % kStepsPerClockRead != 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < interval_) return;
    Pump();
  }

  // Pumps now.
  void Pump() {
    view_.ProcessPendingMessages();
    last_ = std::chrono::steady_clock::now();
  }

 private:
  static constexpr unsigned kStepsPerClockRead = 16;

  PassView& view_;
  std::chrono::steady_clock::duration interval_;
  std::chrono::steady_clock::time_point last_;
  unsigned steps_ = 0;
};

}  // namespace mimozabs
