/*
 * Checks that page names and their parts turn into each other without loss. Each row is written
 * from panel, date and hour, then read back and written again, and one page also gives its parts
 * as digit text. A second test lists near misses, which must read as nullopt.
 */
#include "text/cache_page_name.h"

#include <gtest/gtest.h>

#include <optional>

namespace mimozabs {
namespace {

using namespace std::chrono;

TEST(CachePageNameTest, FormatsAndParsesBack) {
  const struct {
    int panel;
    Date day;
    int hour;
    const char* name;
  } cases[] = {
      {2, local_days{2024y / January / 5}, 17, "mimozabs2010517.html"},
      {1, local_days{2023y / December / 31}, 5, "mimozabs1123105.html"},
      {4, local_days{2024y / February / 29}, 23, "mimozabs4022923.html"},
      {3, local_days{2024y / October / 10}, 11, "mimozabs3101011.html"},
  };
  for (const auto& c : cases) {
    const CachePageName name = CachePageName::Of(c.panel, c.day, c.hour);
    EXPECT_EQ(name.Format(), c.name);
    const year_month_day ymd{c.day};
    // The year is not in the name, so just the month and day are compared: panel 2, 5 January,
    // hour 17 give 2, 01, 05, 17.
    EXPECT_EQ(CachePageName::Parse(c.name),
              (CachePageName{c.panel, static_cast<unsigned>(ymd.month()),
                             static_cast<unsigned>(ymd.day()), c.hour}));
    EXPECT_EQ(CachePageName::Parse(c.name)->Format(), c.name);
  }
  const CachePageName page = *CachePageName::Parse("mimozabs2010517.html");
  EXPECT_EQ(page.MonthDigits(), "01");
  EXPECT_EQ(page.DayDigits(), "05");
  EXPECT_EQ(page.MonthDay(), "0105");
}

// Only the exact form is a page name: what else the listing pattern lets
// through (seven characters of any kind) is not.
TEST(CachePageNameTest, OtherNamesAreNoPageNames) {
  // The full-width zero is split from the digits after it, since the 1 would otherwise be read as
  // part of the \x90 escape.
  for (const char* name : {"", "mimozabs201051.html", "mimozabs20105170.html", "mimozabs2O10517.html",
                           "mimozabs2 10517.html", "mimozabs-010517.html", "Mimozabs2010517.html",
                           "mimozabs2010517.htm", "mimozabs2010517.HTML", "mimozabs2010517.htmlx",
                           "mimozabs2\xEF\xBC\x90" "10517.html", "xmimozabs2010517.html"}) {
    EXPECT_EQ(CachePageName::Parse(name), std::nullopt) << name;
  }
}

}  // namespace
}  // namespace mimozabs
