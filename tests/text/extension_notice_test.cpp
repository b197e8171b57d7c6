#include "text/extension_notice.h"

#include <gtest/gtest.h>

#include "platform/codec.h"

namespace mimozabs {
namespace {

using namespace std::chrono;

const Date kDay{2024y / December / 20};

struct NoticeCase {
  const char8_t* memo;
  seconds end;            // the programme's end as a time of day
  const char8_t* added;   // what the memo gains
};

void ExpectCases(std::initializer_list<NoticeCase> cases) {
  for (const auto& c : cases) {
    const std::string memo = Sj(c.memo);
    EXPECT_EQ(AddExtensionNotice(memo, kDay + c.end), memo + Sj(c.added))
        << SjisToUtf8(memo) << " ending at " << c.end.count() << " s";
  }
}

TEST(AddExtensionNoticeTest, WorkedExamples) {
  ExpectCases({
      {u8"サッカー中継。最大延長9:54まで", 21h, u8"【延長注意54分】"},
      {u8"最大延長23時30分まで", 22h, u8"【延長注意90分以上】"},
      {u8"延長の場合あり", 21h, u8" 延長注意"},
      {u8"最大延長の可能性があります", 21h, u8""},
  });
}

TEST(AddExtensionNoticeTest, ReadsEachSeparatorForm) {
  ExpectCases({
      {u8"最大延長9・15まで", 21h, u8"【延長注意15分】"},
      {u8"最大延長9：15まで", 21h, u8"【延長注意15分】"},
      {u8"最大延長21:15まで", 21h, u8"【延長注意15分】"},
      {u8"最大延長9時15分まで", 21h, u8"【延長注意15分】"},
      {u8"最大延長9時15分", 21h, u8"【延長注意15分】"},
      // A "分" before the note: the note runs to "まで" instead.
      {u8"30分拡大！最大延長9:54まで", 21h, u8"【延長注意54分】"},
      // The minutes of ":" end at "まで"; a note cut at "分" has none.
      {u8"最大延長9:54分まで", 21h, u8""},
      // "・" first in the note does not count; ":" then finds hour text "・9".
      {u8"最大延長・9:15まで", 12h, u8"【延長注意15分】"},
  });
}

TEST(AddExtensionNoticeTest, MinuteCountsAndTheNinetyMinuteForm) {
  ExpectCases({
      {u8"最大延長22時29分まで", 21h, u8"【延長注意89分】"},
      {u8"最大延長22時30分まで", 21h, u8"【延長注意90分以上】"},
      {u8"最大延長21時00分まで", 21h, u8"【延長注意0分】"},
      // Halves round up: 53.5 minutes give 54, 53 minutes 29 seconds give 53.
      {u8"最大延長9:54まで", 21h + 30s, u8"【延長注意54分】"},
      {u8"最大延長9:54まで", 21h + 31s, u8"【延長注意53分】"},
      // Morning programmes: an hour at or after the end hour stays.
      {u8"最大延長11:30まで", 11h, u8"【延長注意30分】"},
  });
}

TEST(AddExtensionNoticeTest, UnreadableTimesGiveNoTimedNotice) {
  ExpectCases({
      {u8"ドラマ第1話", 21h, u8""},
      {u8"", 21h, u8""},
      // Hour text that is not a number reads 0, made 12 after noon.
      {u8"最大延長ひる:30まで", 12h, u8"【延長注意30分】"},
      {u8"最大延長25:10まで", 23h, u8""},
      {u8"最大延長25:10まで。延長の場合あり", 23h, u8" 延長注意"},
      {u8"最大延長9:半まで", 21h, u8""},
      {u8"最大延長９:５４まで", 21h, u8""},  // 0 and a non-number: no time
      {u8"最大延長9:54", 21h, u8""},          // neither "分" nor "まで": no note
      // Midnight counts as no time; "(最大延長" then calls for the bare notice.
      {u8"(最大延長0:00まで)", 0h, u8" 延長注意"},
      {u8"最大延長0:00まで", 0h, u8""},
  });
}

TEST(AddExtensionNoticeTest, BareNoticeForEachPhraseOnce) {
  ExpectCases({
      {u8"以降の番組繰り下げ", 21h, u8" 延長注意"},
      {u8"試合終了まで(最大延長あり)", 21h, u8" 延長注意"},
      {u8"以降変更あり", 21h, u8" 延長注意"},
      {u8"延長時、以降変更あり", 21h, u8" 延長注意"},
      {u8"※延長の場合あり", 21h, u8" 延長注意"},
      {u8"延長の場合あり 延長注意", 21h, u8""},
      {u8"延長の場合あり【延長注意30分】", 21h, u8""},
      // A full-width parenthesis is not "(最大延長".
      {u8"（最大延長あり）", 21h, u8""},
      // A readable time gives the timed notice only.
      {u8"(最大延長9:54まで)", 21h, u8"【延長注意54分】"},
  });
}

TEST(AddExtensionNoticeTest, AnExtensionEndEarlierInTheDayAppendsNothing) {
  ExpectCases({
      // 0:30 becomes 12:30 by the twelve-hour rule, before the 23:00 end.
      {u8"最大延長0時30分まで", 23h, u8""},
      {u8"最大延長1:00まで", 23h + 30min, u8""},
      {u8"最大延長20:00まで", 21h, u8""},
      // The end was read, so the phrase adds no bare notice either.
      {u8"最大延長1:00まで。延長の場合あり", 23h + 30min, u8""},
  });
}

TEST(AddExtensionNoticeTest, ARepeatedCallAddsASecondTimedNotice) {
  const std::string memo = Sj(u8"最大延長9:54まで");
  const DateTime end = kDay + 21h;
  const std::string once = AddExtensionNotice(memo, end);
  EXPECT_EQ(once, memo + Sj(u8"【延長注意54分】"));
  EXPECT_EQ(AddExtensionNotice(once, end), once + Sj(u8"【延長注意54分】"));
  // Only the time of day of the end counts, not its date.
  EXPECT_EQ(AddExtensionNotice(memo, kDay + days{3} + 21h), once);
}

}  // namespace
}  // namespace mimozabs
