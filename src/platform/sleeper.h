// Waiting for a while. The pass takes its sleeper as an input so that tests can
// run waits in no time.
#pragma once

#include <chrono>

namespace mimozabs {

class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual void Sleep(std::chrono::milliseconds duration) = 0;
};

// Sleeps for real.
Sleeper& SystemSleeper();

}  // namespace mimozabs
