#include "platform/sleeper.h"

#include <cerrno>
#include <ctime>

namespace mimozabs {
namespace {

class PosixSleeper : public Sleeper {
 public:
  void Sleep(std::chrono::milliseconds duration) override {
    if (duration.count() < 0) return;
    timespec left{static_cast<time_t>(duration.count() / 1000),
                  static_cast<long>((duration.count() % 1000) * 1000000)};
    // A zero-length sleep still gives up the rest of the time slice.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }
};

}  // namespace

Sleeper& SystemSleeper() {
  static PosixSleeper sleeper;
  return sleeper;
}

}  // namespace mimozabs
