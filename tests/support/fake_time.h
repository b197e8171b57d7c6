// A clock that only moves when the pass sleeps: waits take no real time, and
// every time the pass reads follows from the script of the test.
#pragma once

#include "platform/clock.h"
#include "platform/sleeper.h"

namespace mimozabs::testing {

class SteppingSleeper : public Sleeper {
 public:
  explicit SteppingSleeper(FixedClock& clock) : clock_(clock) {}
  void Sleep(std::chrono::milliseconds duration) override {
    clock_.Advance(duration);
    slept += duration;
  }
  std::chrono::milliseconds slept{0};

 private:
  FixedClock& clock_;
};

}  // namespace mimozabs::testing
