#include "platform/clock.h"

#include <gtest/gtest.h>

namespace mimozabs {
namespace {

using namespace std::chrono;

TEST(ClockTest, FixedClockGivesDayAndSecondsOfItsTime) {
  FixedClock clock(local_days{2024y / January / 5} + 12h + 34min + 56s + 789ms);
  EXPECT_EQ(clock.Today(), local_days{2024y / January / 5});
  EXPECT_EQ(clock.NowSeconds(), local_days{2024y / January / 5} + 12h + 34min + 56s);
  clock.Advance(12h);
  EXPECT_EQ(clock.Today(), local_days{2024y / January / 6});
}

TEST(ClockTest, SystemClockIsCloseToTheUtcClockShiftedByTheZone) {
  const auto local = SystemClock().Now();
  // Every zone lies within 14 hours of UTC.
  const auto utc = duration_cast<milliseconds>(system_clock::now().time_since_epoch());
  EXPECT_LT(abs(local.time_since_epoch() - utc), hours(15));
}

}  // namespace
}  // namespace mimozabs
