#include "text/extension_notice.h"

#include <array>
#include <chrono>
#include <cstdint>

#include "platform/codec.h"
#include "text/int_text.h"
#include "text/sjis_search.h"

namespace mimozabs {
namespace {

using std::string_view;
using Pos = std::int64_t;  // 1-based byte position; 0 for "not found"

struct Literals {
  std::string max_extension = Sj(u8"最大延長");
  std::string minute = Sj(u8"分");
  std::string until = Sj(u8"まで");
  std::string middle_dot = Sj(u8"・");
  std::string wide_colon = Sj(u8"：");
  std::string hour = Sj(u8"時");
  std::string open = Sj(u8"【");
  std::string caution = Sj(u8"延長注意");
  std::string minute_close = Sj(u8"分】");
  std::string over_90 = Sj(u8"90分以上】");
  // Every phrase that the rules look for holds the bytes of one of these; a
  // phrase cannot be in a memo that lacks those bytes.
  std::string extension = Sj(u8"延長");
  std::string later = Sj(u8"以降");
  std::array<bool, 5> phrase_has_extension = Holding(bare_phrases, extension);
  std::array<bool, 5> phrase_has_later = Holding(bare_phrases, later);

  static std::array<bool, 5> Holding(const std::array<std::string, 5>& phrases,
                                     const std::string& part) {
    std::array<bool, 5> holds{};
    for (std::size_t i = 0; i < phrases.size(); ++i) {
      holds[i] = phrases[i].find(part) != std::string::npos;
    }
    return holds;
  }
  std::array<std::string, 5> bare_phrases = {
      Sj(u8"以降の番組繰り下げ"), Sj(u8"(最大延長"), Sj(u8"以降変更あり"),
      Sj(u8"延長時、以降変更あり"), Sj(u8"延長の場合あり")};
};

const Literals& L() {
  static const Literals literals;
  return literals;
}

Pos PosOf(string_view needle, string_view text) { return static_cast<Pos>(SjisPos(text, needle)); }

// The `count` bytes of `text` from 1-based position `from`, cut short at the
// end; empty for a count of 0 or less.
string_view BytesFrom(string_view text, Pos from, Pos count) {
  if (count <= 0 || from < 1 || from > static_cast<Pos>(text.size())) return {};
  return text.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(count));
}

// The note behind "最大延長": up to and including the first "分" of the
// memo, else up to and including its first "まで".
string_view NoteText(string_view memo, Pos note) {
  const Literals& l = L();
  string_view text = BytesFrom(memo, note + 8, PosOf(l.minute, memo) - note - 6);
  if (text.empty()) text = BytesFrom(memo, note + 8, PosOf(l.until, memo) - note - 4);
  return text;
}

struct HourMinute {
  int hour = -1;
  int minute = -1;
};

// Hour and minute of the note, by the first separator that it uses.
HourMinute ReadNoteTime(string_view note) {
  const Literals& l = L();
  const Pos until = PosOf(l.until, note);
  for (const std::string* wide : {&l.middle_dot, &l.wide_colon}) {
    const Pos k = PosOf(*wide, note);
    if (k >= 2) {
      return {TextToIntDef(BytesFrom(note, 1, k - 1), 0),
              TextToIntDef(BytesFrom(note, k + 2, until - k - 2), -1)};
    }
  }
  if (const Pos k = PosOf(":", note); k >= 1) {
    return {TextToIntDef(BytesFrom(note, 1, k - 1), 0),
            TextToIntDef(BytesFrom(note, k + 1, until - k - 1), -1)};
  }
  if (const Pos k = PosOf(l.hour, note); k >= 1) {
    const Pos minute_sign = PosOf(l.minute, note);
    return {TextToIntDef(BytesFrom(note, 1, k - 1), 0),
            TextToIntDef(BytesFrom(note, k + 2, minute_sign - k - 2), -1)};
  }
  return {};
}

}  // namespace

std::string AddExtensionNotice(string_view memo, DateTime end_time) {
  std::string out(memo);
  AppendExtensionNotice(out, end_time);
  return out;
}

void AppendExtensionNotice(std::string& memo, DateTime end_time) {
  using namespace std::chrono;
  const Literals& l = L();
  // "最大延長", "延長注意" and the bare phrases each hold "延長" or "以降":
  // a memo with the bytes of neither (most memos) gains nothing, and only
  // the phrases whose part is there are looked for.
  const bool has_extension = FindBytes(memo, l.extension) != kSjisNpos;
  const bool has_later = FindBytes(memo, l.later) != kSjisNpos;
  if (!has_extension && !has_later) return;
  const seconds end_of_day = end_time - floor<days>(end_time);
  const auto end_hour = duration_cast<hours>(end_of_day).count();

  // The extension end as a time of day; zero when none was read.
  seconds extension_end{0};
  if (const Pos note = has_extension ? PosOf(l.max_extension, memo) : 0; note > 0) {
    HourMinute time = ReadNoteTime(NoteText(memo, note));
    // The note writes a twelve-hour clock in the afternoon.
    if (time.hour != -1 && time.hour < end_hour) time.hour += 12;
    if (time.hour >= 0 && time.hour <= 23 && time.minute >= 0 && time.minute <= 59) {
      extension_end = hours{time.hour} + minutes{time.minute};
    }
  }
  if (extension_end != seconds{0}) {
    const seconds overrun = extension_end - end_of_day;
    if (overrun >= minutes{90}) {
      memo.append(l.open).append(l.caution).append(l.over_90);
    } else if (overrun >= seconds{0}) {
      // Whole minutes, halves rounded up.
      const auto whole = (overrun + seconds{30}) / minutes{1};
      memo.append(l.open).append(l.caution).append(std::to_string(whole)).append(l.minute_close);
    }
    // An end earlier in the day (past midnight, or the wrong half of the
    // day) gives no minute count worth showing; nothing is appended.
    return;
  }
  // Nothing was appended above, so the memo is searched as it came.
  if (has_extension && SjisContains(memo, l.caution)) return;
  for (std::size_t i = 0; i < l.bare_phrases.size(); ++i) {
    if (l.phrase_has_extension[i] && !has_extension) continue;
    if (l.phrase_has_later[i] && !has_later) continue;
    if (SjisContains(memo, l.bare_phrases[i])) {
      memo.append(" ").append(l.caution);
      return;
    }
  }
}

}  // namespace mimozabs
