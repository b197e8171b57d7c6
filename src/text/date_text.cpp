#include "text/date_text.h"

#include <cstdint>

#include "text/int_text.h"

namespace mimozabs {
namespace {

using std::string_view;

// Fields are used as unsigned 16-bit numbers, so that a negative field
// reads as a very large one and fails the range checks.
using Field = std::uint16_t;

Field Number(string_view text, int fallback = 0) {
  return static_cast<Field>(TextToIntDef(text, fallback));
}

// The text up to, not including, its first "(".
string_view UpToParen(string_view text) { return text.substr(0, text.find('(')); }

// The number before the first `separator`; the text loses everything up to
// and including it.
Field TakeField(string_view& text, char separator) {
  const std::size_t at = text.find(separator);
  const Field field = Number(text.substr(0, at));
  text.remove_prefix(at + 1);
  return field;
}

std::size_t TrimmedLength(string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
  return end - begin;
}

struct Fields {
  Field year = 0, month = 0, day = 0;
};

// Three fields in the order written: month/day/year when the last is above
// 31, else year/month/day.
Fields InWrittenOrder(Field first, Field second, Field third) {
  if (third > 31) return {third, first, second};
  return {first, second, third};
}

// Three separated fields, or two in the forms that have only two, read after
// the first separator has been found.
Fields SeparatedFields(string_view text, char separator, const Clock& clock) {
  const Field first = TakeField(text, separator);
  if (text.find(separator) != string_view::npos) {
    const Field second = TakeField(text, separator);
    return InWrittenOrder(first, second, Number(UpToParen(text)));
  }
  if (separator == '/') {
    return {static_cast<Field>(ExtractYear(clock.Today())), first, Number(UpToParen(text))};
  }
  return {first, Number(text), 1};  // year-month
}

Fields ColonFields(string_view text) {
  const Field first = TakeField(text, ':');
  Field second = 0;
  if (text.find(':') != string_view::npos) second = TakeField(text, ':');
  return InWrittenOrder(first, second, Number(UpToParen(text)));
}

// Digits by position; the length test is made on the trimmed text, the
// digits are cut from the text as it stands.
bool PositionalFields(string_view text, Fields& fields) {
  switch (TrimmedLength(text)) {
    case 6: {
      Field year = static_cast<Field>(Number(text.substr(0, 2), 70) + 1900);
      if (year < 1920) year = static_cast<Field>(year + 100);
      fields = {year, Number(text.substr(2, 2), 1), Number(text.substr(4, 2), 1)};
      return true;
    }
    case 8:
      fields = {Number(text.substr(0, 4), 1970), Number(text.substr(4, 2), 1),
                Number(text.substr(6, 2), 1)};
      return true;
    default:
      return false;
  }
}

}  // namespace

Date ParseDateText(string_view text, const Clock& clock) {
  Fields f;
  if (text.find('/') != string_view::npos) {
    f = SeparatedFields(text, '/', clock);
  } else if (text.find('-') != string_view::npos) {
    f = SeparatedFields(text, '-', clock);
  } else if (text.find(':') != string_view::npos) {
    f = ColonFields(text);
  } else if (!PositionalFields(text, f)) {
    return kDateTextFallback;
  }
  if (f.month == 0 || f.day == 0) f.month = f.day = 1;
  // A day above 31 with a small year: the fields came in another order.
  if (f.day > 31 && f.year < 13) f = {f.day, f.year, f.month};
  if (f.year < 1 || f.year > 9999 || f.month > 12 || f.day > 31) return kDateTextFallback;
  const std::chrono::year_month_day date{std::chrono::year{f.year}, std::chrono::month{f.month},
                                         std::chrono::day{f.day}};
  if (!date.ok()) return kDateTextFallback;
  return Date{date};
}

std::chrono::seconds ParseTimeText(string_view text) {
  Field hours = 0, minutes = 0, seconds = 0;
  if (text.find(':') != string_view::npos) {
    hours = TakeField(text, ':');
    if (text.find(':') != string_view::npos) {
      minutes = TakeField(text, ':');
      seconds = Number(text);
    } else {
      minutes = Number(text);
    }
  } else {
    const std::size_t length = TrimmedLength(text);
    if (length != 4 && length != 6) return std::chrono::seconds{0};
    hours = Number(text.substr(0, 2));
    minutes = Number(text.substr(2, 2));
    if (length == 6) seconds = Number(text.substr(4, 2));
  }
  if (hours >= 36 || minutes >= 60 || seconds >= 60) return std::chrono::seconds{0};
  return std::chrono::hours{hours} + std::chrono::minutes{minutes} + std::chrono::seconds{seconds};
}

int ExtractYear(DateTime value) {
  const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(value)};
  return static_cast<int>(date.year());
}

int ExtractMonth(DateTime value) {
  const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(value)};
  return static_cast<int>(static_cast<unsigned>(date.month()));
}

}  // namespace mimozabs
