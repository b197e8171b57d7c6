#include "platform/clock.h"

#include <ctime>

namespace mimozabs {
namespace {

class PosixClock : public Clock {
 public:
  LocalMillis Now() const override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    localtime_r(&ts.tv_sec, &local);
    // Local time = UTC seconds shifted by the zone's offset at that moment.
    const auto seconds = std::chrono::seconds(ts.tv_sec + local.tm_gmtoff);
    const auto millis = std::chrono::milliseconds(ts.tv_nsec / 1000000);
    return LocalMillis(std::chrono::duration_cast<std::chrono::milliseconds>(seconds) + millis);
  }
};

}  // namespace

const Clock& SystemClock() {
  static const PosixClock clock;
  return clock;
}

}  // namespace mimozabs
