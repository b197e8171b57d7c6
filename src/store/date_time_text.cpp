/*
 * Turns DateTime values into the two text forms and reads the file form back. The writers share
 * Split, which breaks a value into calendar and clock parts and marks exact midnight, where the
 * time is left out. ParseCsvDateTime walks the text with one position that ReadNumber and Expect
 * move forward, and takes a missing time as midnight, so a date written alone reads back as the
 * same value.
 */
#include "store/date_time_text.h"

#include <charconv>
#include <cstdio>

namespace mimozabs {
namespace {

struct Parts {
  int year, month, day, hour, minute, second;
  bool midnight;
};

Parts Split(DateTime value) {
  using namespace std::chrono;
  // floor rounds towards the past, so the time of day is not negative before 1970 either: one
  // second before 1970-01-01 gives 1969-12-31 23:59:59.
  const auto day = floor<days>(value);
  const year_month_day ymd{day};
  const hh_mm_ss<seconds> time{value - day};
  Parts p{};
  p.year = static_cast<int>(ymd.year());
  p.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  p.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  p.hour = static_cast<int>(time.hours().count());
  p.minute = static_cast<int>(time.minutes().count());
  p.second = static_cast<int>(time.seconds().count());
  p.midnight = value == day;
  return p;
}

// Reads 1..maxDigits decimal digits at `pos`; false when there are none.
bool ReadNumber(std::string_view text, std::size_t& pos, std::size_t maxDigits, int& out) {
  // The digit limit also keeps the number within an int. Digits beyond it stay unread for the next
  // step: "123" with a limit of 2 gives 12, and the "3" then fails the Expect that follows.
  const std::size_t start = pos;
  while (pos < text.size() && pos - start < maxDigits && text[pos] >= '0' && text[pos] <= '9') ++pos;
  if (pos == start) return false;
  std::from_chars(text.data() + start, text.data() + pos, out);
  return true;
}

bool Expect(std::string_view text, std::size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

namespace {

// Writes the last two decimal digits of a value that must not be negative: 7 becomes "07".
void Put2(char* at, int value) {
  at[0] = static_cast<char>('0' + value / 10 % 10);
  at[1] = static_cast<char>('0' + value % 10);
}

}  // namespace

// The limits match what ParseCsvDateTime accepts. AppendCsvDateTime would write year 0 as "0000",
// but that text is refused on reading.
bool FitsCsvDateTime(DateTime value) {
  const int year = Split(value).year;
  return year >= 1 && year <= 9999;
}

std::string FormatCsvDateTime(DateTime value) {
  std::string out;
  AppendCsvDateTime(out, value);
  return out;
}

void AppendCsvDateTime(std::string& out, DateTime value) {
  const Parts p = Split(value);
  // Years that do not fit the four fixed digits below take the slower snprintf way.
  if (p.year < 0 || p.year > 9999) {
    char buffer[48];
    const int n = std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d %02d:%02d:%02d", p.day, p.month,
                                p.year, p.hour, p.minute, p.second);
    // The 9 characters dropped at midnight are " hh:nn:ss", the space included.
    out.append(buffer, static_cast<std::size_t>(p.midnight ? n - 9 : n));
    return;
  }
  char buffer[19] = {'0', '0', '/', '0', '0', '/', '0', '0', '0', '0', ' ', '0', '0', ':', '0', '0', ':', '0', '0'};
  Put2(buffer, p.day);
  Put2(buffer + 3, p.month);
  // The year goes in as two pairs: 2024 as 20 and 24.
  Put2(buffer + 6, p.year / 100);
  Put2(buffer + 8, p.year % 100);
  if (p.midnight) {
    out.append(buffer, 10);
    return;
  }
  Put2(buffer + 11, p.hour);
  Put2(buffer + 14, p.minute);
  Put2(buffer + 17, p.second);
  out.append(buffer, 19);
}

std::string FormatStandardDateTime(DateTime value) {
  const Parts p = Split(value);
  char buffer[48];
  int n;
  if (p.midnight)
    n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", p.year, p.month, p.day);
  else
    n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day,
                      p.hour, p.minute, p.second);
  return std::string(buffer, static_cast<std::size_t>(n));
}

// Example: " 5/3/2024 7:05 " loses its outer blanks, gives day 5, month 3, year 2024, then hour 7
// and minute 5, and returns 5 March 2024 07:05:00.
std::optional<DateTime> ParseCsvDateTime(std::string_view text) {
  using namespace std::chrono;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::size_t pos = 0;
  int day = 0, month = 0, yearValue = 0;
  if (!ReadNumber(text, pos, 2, day) || !Expect(text, pos, '/') || !ReadNumber(text, pos, 2, month) ||
      !Expect(text, pos, '/') || !ReadNumber(text, pos, 4, yearValue))
    return std::nullopt;
  const year_month_day ymd{year{yearValue}, std::chrono::month{static_cast<unsigned>(month)},
                           std::chrono::day{static_cast<unsigned>(day)}};
  // ok() checks the day against its month and year, so 29/02/2024 passes and 29/02/2023 does not.
  if (yearValue < 1 || !ymd.ok()) return std::nullopt;
  int hour = 0, minute = 0, second = 0;
  if (pos < text.size()) {
    if (!Expect(text, pos, ' ')) return std::nullopt;
    while (pos < text.size() && text[pos] == ' ') ++pos;
    if (!ReadNumber(text, pos, 2, hour) || !Expect(text, pos, ':') || !ReadNumber(text, pos, 2, minute))
      return std::nullopt;
    if (pos < text.size() && (!Expect(text, pos, ':') || !ReadNumber(text, pos, 2, second)))
      return std::nullopt;
    // Text left after the time refuses the whole, and so does "24:00", which is not taken as the
    // next day's midnight.
    if (pos != text.size() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  }
  return DateTime{local_days{ymd}} + hours{hour} + minutes{minute} + seconds{second};
}

}  // namespace mimozabs
