#include "platform/sleeper.h"

#include "platform/win32/windows_api.h"

namespace mimozabs {
namespace {

class WindowsSleeper : public Sleeper {
 public:
  void Sleep(std::chrono::milliseconds duration) override {
    if (duration.count() < 0) return;
    // Sleep(0) still gives up the rest of the time slice. Long waits go in
    // steps below INFINITE.
    auto left = duration.count();
    do {
      const auto step = left > 0x7FFFFFFF ? 0x7FFFFFFF : left;
      ::Sleep(static_cast<DWORD>(step));
      left -= step;
    } while (left > 0);
  }
};

}  // namespace

Sleeper& SystemSleeper() {
  static WindowsSleeper sleeper;
  return sleeper;
}

}  // namespace mimozabs
