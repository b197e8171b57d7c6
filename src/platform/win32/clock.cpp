/*
 * Reads the local wall-clock time from Windows, to the millisecond, through one clock object that
 * every caller shares.
 */
#include "platform/clock.h"

#include "platform/win32/windows_api.h"

namespace mimozabs {
namespace {

class WindowsClock : public Clock {
 public:
  LocalMillis Now() const override {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    using namespace std::chrono;
    const local_days day{year{now.wYear} / month{now.wMonth} / now.wDay};
    // A time of 13:05:02.007 adds 47,102,007 ms to the day's midnight.
    return LocalMillis(day) + hours(now.wHour) + minutes(now.wMinute) + seconds(now.wSecond) +
           milliseconds(now.wMilliseconds);
  }
};

}  // namespace

const Clock& SystemClock() {
  static const WindowsClock clock;
  return clock;
}

}  // namespace mimozabs
