#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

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

// The system clock's local time less the UTC clock's time, sampled between
// two readings of the UTC clock: `spread` is how far the two readings lie
// apart (plus the millisecond the local time is cut to).
struct ZoneOffset {
  milliseconds offset;
  milliseconds spread;
};
ZoneOffset MeasureZoneOffset() {
  const auto before = duration_cast<milliseconds>(system_clock::now().time_since_epoch());
  const auto local = SystemClock().Now().time_since_epoch();
  const auto after = duration_cast<milliseconds>(system_clock::now().time_since_epoch());
  return {local - before, after - before + milliseconds(1)};
}

// Every zone's offset from UTC is a whole number of quarter hours within
// 14 hours: a clock off by anything else, or wrong by a day, fails.
TEST(ClockTest, SystemClockIsTheUtcClockShiftedByWholeQuarterHours) {
  const ZoneOffset zone = MeasureZoneOffset();
  EXPECT_LE(abs(zone.offset), hours(14));
  const auto quarters = round<minutes>(zone.offset) / 15min;
  const milliseconds off_the_quarter = zone.offset - quarters * minutes(15);
  EXPECT_LE(abs(off_the_quarter), zone.spread + milliseconds(1))
      << zone.offset.count() << " ms from UTC";
}

#ifndef _WIN32
// With the zone given through TZ, the local time is the UTC time shifted by
// exactly that zone's offset (POSIX TZ offsets count west of Greenwich).
TEST(ClockTest, SystemClockFollowsTheZoneItIsGiven) {
  const char* const saved = std::getenv("TZ");
  const std::string kept = saved != nullptr ? saved : "";
  const struct {
    const char* tz;
    milliseconds offset;
  } cases[] = {
      {"UTC0", 0h},
      {"JST-9", 9h},
      {"NST+3:30", -(3h + 30min)},
      {"NPT-5:45", 5h + 45min},
      {"XXX+12", -12h},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(setenv("TZ", c.tz, 1), 0);
    tzset();
    const ZoneOffset zone = MeasureZoneOffset();
    EXPECT_GE(zone.offset, c.offset - milliseconds(1)) << c.tz;
    EXPECT_LE(zone.offset, c.offset + zone.spread) << c.tz;
  }
  if (saved != nullptr) {
    setenv("TZ", kept.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}
#endif

}  // namespace
}  // namespace mimozabs
