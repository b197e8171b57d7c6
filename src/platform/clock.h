// Local wall-clock time for the engine. The pass takes its clock as an input so
// that tests can fix "now"; the program uses SystemClock().
#pragma once

#include <chrono>

namespace mimozabs {

// A local date-time in whole seconds, and a local calendar day.
using DateTime = std::chrono::local_seconds;
using Date = std::chrono::local_days;
using LocalMillis = std::chrono::local_time<std::chrono::milliseconds>;

class Clock {
 public:
  virtual ~Clock() = default;
  // The current local time, to the millisecond.
  virtual LocalMillis Now() const = 0;

  DateTime NowSeconds() const { return std::chrono::floor<std::chrono::seconds>(Now()); }
  Date Today() const { return std::chrono::floor<std::chrono::days>(Now()); }
};

// The machine's clock in the local time zone.
const Clock& SystemClock();

// A clock that shows a set time until it is moved; for tests and tools.
class FixedClock : public Clock {
 public:
  explicit FixedClock(LocalMillis now) : now_(now) {}
  LocalMillis Now() const override { return now_; }
  void Set(LocalMillis now) { now_ = now; }
  void Advance(std::chrono::milliseconds by) { now_ += by; }

 private:
  LocalMillis now_;
};

}  // namespace mimozabs
