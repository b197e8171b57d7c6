#include "text/date_text.h"

#include <gtest/gtest.h>

#include "platform/codec.h"

namespace mimozabs {
namespace {

using namespace std::chrono;

struct DateCase {
  std::string text;
  year_month_day expected;
};

// Today is a December day, so that "m/d" shows that no roll-over is made.
const FixedClock kDecember{local_days{2024y / December / 20} + 10h};

TEST(ParseDateTextTest, ReadsEveryWrittenForm) {
  const DateCase cases[] = {
      {"20090713", 2009y / July / 13},
      {"090713", 2009y / July / 13},
      {"990713", 1999y / July / 13},
      {"190101", 2019y / January / 1},
      {"200907", 1920y / September / 7},  // six bytes are yymmdd
      {"7/13", 2024y / July / 13},
      {Sj(u8"7/13(月)"), 2024y / July / 13},
      {"1/5", 2024y / January / 5},  // no roll-over into the next year
      {"2009/7/13", 2009y / July / 13},
      {Sj(u8"2009/7/13(月)"), 2009y / July / 13},
      {"7/13/2009", 2009y / July / 13},
      {"09/07/13", year{9} / July / 13},  // a two-digit year stays as written
      {"2009/ 7/13", 2009y / July / 13},  // leading blanks are allowed
      {"2009-07-13", 2009y / July / 13},
      {"07-13-2009", 2009y / July / 13},
      {"2009-07", 2009y / July / 1},
      {"2009:07:13", 2009y / July / 13},
      {"9999/12/31", year{9999} / December / 31},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(year_month_day{ParseDateText(c.text, kDecember)}, c.expected) << SjisToUtf8(c.text);
  }
}

TEST(ParseDateTextTest, FallsBackOnFieldsThatCannotBeRead) {
  const DateCase cases[] = {
      // A field that is not a number reads 0, and a zero month or day sets
      // both to 1.
      {Sj(u8"2009-07(月)"), 2009y / January / 1},
      {"7/0", 2024y / January / 1},
      {Sj(u8"７/13"), 2024y / January / 1},
      {"2009/7 /13", 2009y / January / 1},  // a trailing blank spoils the field
      // Impossible dates give 1970-01-01.
      {"2/30", 1970y / January / 1},
      {"", 1970y / January / 1},
      {"abc", 1970y / January / 1},
      {"2009713", 1970y / January / 1},
      {"13/13/13", 1970y / January / 1},
      {"10000/1/1", 1970y / January / 1},
      {"0/1/1", 1970y / January / 1},
      {"-1/5", 1970y / January / 1},  // a negative field reads as a very large one
      {"2009/65549/1", 1970y / January / 1},
      // The six bytes are cut before trimming: "  " reads as the default 70.
      {"  090713", 1970y / September / 7},
      // A day above 31 with a year below 13: the three take another order.
      {"00120540", year{40} / December / 5},
      // "12:34" is first 12, second 0, third 34: 34/12/0, then day and month 1.
      {"12:34", year{34} / January / 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(year_month_day{ParseDateText(c.text, kDecember)}, c.expected) << SjisToUtf8(c.text);
  }
}

TEST(ParseDateTextTest, MonthAndDayTakeTheYearOfTheClock) {
  const FixedClock next_year{local_days{2025y / January / 2}};
  EXPECT_EQ(ParseDateText("12/31", next_year), local_days{2025y / December / 31});
  EXPECT_EQ(ParseDateText("12/31", kDecember), local_days{2024y / December / 31});
}

struct TimeCase {
  std::string text;
  seconds expected;
};

TEST(ParseTimeTextTest, ReadsDigitsAndColonsWithBroadcastHours) {
  const TimeCase cases[] = {
      {"2330", 23h + 30min},
      {"0000", 0s},
      {"2400", 24h},
      {"2530", 24h + 1h + 30min},
      {"25:30", 24h + 1h + 30min},
      {"3559", 24h + 11h + 59min},
      {"093015", 9h + 30min + 15s},
      {"5:07", 5h + 7min},
      {"5:07:30", 5h + 7min + 30s},
      {"12:", 12h},
      {"12:30:", 12h + 30min},
      {" 5: 07", 5h + 7min},
      {"35:59:59", 35h + 59min + 59s},
      {"1:2:3:4", 1h + 2min},  // the seconds "3:4" are no number and read 0
  };
  for (const auto& c : cases) EXPECT_EQ(ParseTimeText(c.text), c.expected) << c.text;
}

TEST(ParseTimeTextTest, GivesMidnightForWhatIsNoTime) {
  for (const char* text : {"3600", "36:00", "1:60", "1:00:60", "", "abc", "930", "12345",
                           " 0930",  // four bytes when trimmed, cut as " 0" and "93"
                           "-1:00"}) {
    EXPECT_EQ(ParseTimeText(text), 0s) << text;
  }
  // A spoiled field reads 0 and the rest still counts.
  EXPECT_EQ(ParseTimeText("09:30 "), 9h);
}

TEST(ExtractTest, YearAndMonthOfADateTime) {
  const DateTime late = local_days{2024y / December / 31} + 23h + 59min + 59s;
  EXPECT_EQ(ExtractYear(late), 2024);
  EXPECT_EQ(ExtractMonth(late), 12);
  EXPECT_EQ(ExtractYear(local_days{2009y / July / 13}), 2009);
  EXPECT_EQ(ExtractMonth(local_days{2009y / July / 13}), 7);
  const DateTime before_epoch = local_days{1969y / December / 31} + 23h;
  EXPECT_EQ(ExtractYear(before_epoch), 1969);
  EXPECT_EQ(ExtractMonth(before_epoch), 12);
  // A date and a broadcast-day time add up to the next calendar day.
  const DateTime late_show = local_days{2024y / December / 31} + ParseTimeText("2530");
  EXPECT_EQ(ExtractYear(late_show), 2025);
  EXPECT_EQ(ExtractMonth(late_show), 1);
}

}  // namespace
}  // namespace mimozabs
