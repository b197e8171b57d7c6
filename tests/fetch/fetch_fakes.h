// Stand-ins for what the fetch layer is given: host settings, the log, a
// sleeper that moves a fixed clock, a page fetcher and a downloader.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/host_settings.h"
#include "core/log_sink.h"
#include "fetch/downloader.h"
#include "fetch/page_fetcher.h"
#include "platform/clock.h"
#include "platform/sleeper.h"

namespace mimozabs::testing {

// Builds a clock reading from plain numbers: midnight of the date plus the given parts, so
// At(2024, 1, 5, 9, 30, 15, 42) is 09:30:15.042. Seconds and milliseconds left out count as zero.
inline LocalMillis At(int year, unsigned month, unsigned day, int hour, int minute, int second = 0,
                      int millis = 0) {
  const Date date{std::chrono::year{year} / month / day};
  return LocalMillis(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
         std::chrono::seconds(second) + std::chrono::milliseconds(millis);
}

inline Date Day(int year, unsigned month, unsigned day) {
  return Date{std::chrono::year{year} / month / day};
}

// Answers from plain members that a test may change between calls. A key missing from values reads
// as an empty string; by default there is one data set, and only number 0 takes BS.
class FakeSettings : public HostSettings {
 public:
  std::string ReadHostSetting(const std::string& key) const override {
    auto found = values.find(key);
    return found == values.end() ? std::string() : found->second;
  }
  bool DataSetTakesBS(int n) const override { return bsSets.count(n) > 0; }
  int ReadDataSetCount() const override { return count; }

  std::map<std::string, std::string> values;
  std::set<int> bsSets{0};
  int count = 1;
};

// The defaulted equality lets tests compare whole logs, or count one exact line, with text and
// error mark taken together.
struct LogLine {
  std::string text;
  bool isError;
  bool operator==(const LogLine&) const = default;
};

class FakeLog : public LogSink {
 public:
  bool WriteLine(const std::string& text, bool isError) override {
    lines.push_back({text, isError});
    return true;
  }
  std::vector<LogLine> lines;
};

// Each sleep moves the clock on by its length, so waits take no real time.
class ClockSleeper : public Sleeper {
 public:
  explicit ClockSleeper(FixedClock& clock) : clock_(clock) {}
  void Sleep(std::chrono::milliseconds duration) override {
    // The hook runs before the clock moves, so it still sees the time at which the sleep began.
    sleeps.push_back(duration);
    if (onSleep) onSleep(duration);
    clock_.Advance(duration);
  }
  std::vector<std::chrono::milliseconds> sleeps;
  std::function<void(std::chrono::milliseconds)> onSleep;

 private:
  // Held by reference: the clock must outlive this sleeper, and whoever reads the same clock sees
  // the time move.
  FixedClock& clock_;
};

class FakeFetcher : public PageFetcher {
 public:
  std::uint64_t FetchPage(const std::string& address, const std::string& file) override {
    // The call is recorded first, then onFetch runs, and size is asked last, so its answer can
    // depend on what onFetch did. With no size set, a fetch reports 10000 bytes.
    calls.emplace_back(address, file);
    if (onFetch) onFetch(address, file);
    return size ? size(address, file) : 10000;
  }
  std::vector<std::pair<std::string, std::string>> calls;
  std::function<std::uint64_t(const std::string&, const std::string&)> size;
  std::function<void(const std::string&, const std::string&)> onFetch;
};

}  // namespace mimozabs::testing
