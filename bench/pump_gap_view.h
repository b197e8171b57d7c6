// A view that records the largest time between two pumps, for the figures of
// how long the window would go without its messages.
#pragma once

#include <algorithm>
#include <chrono>

#include "core/quiet_view.h"

namespace mimozabs {

class PumpGapView : public QuietView {
 public:
  using Steady = std::chrono::steady_clock;

  void ProcessPendingMessages() override {
    const auto now = Steady::now();
    largest_ = std::max(largest_, now - last_);
    last_ = now;
  }
  // Starts a stage: the gaps before it do not count.
  void Start() {
    last_ = Steady::now();
    largest_ = Steady::duration::zero();
  }
  // The gap up to the stage's end counts too.
  double LargestGapMs() {
    ProcessPendingMessages();
    return std::chrono::duration<double, std::milli>(largest_).count();
  }

 private:
  Steady::time_point last_ = Steady::now();
  Steady::duration largest_{};
};

}  // namespace mimozabs
