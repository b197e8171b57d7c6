// Uniform warnings on programme memos that say a live broadcast may run over
// its scheduled end.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"

namespace mimozabs {

// The memo with at most one notice appended: "【延長注意N分】" for a
// "最大延長" note whose end time lies N minutes (0 to 89) after the time of
// day of `end_time`, "【延長注意90分以上】" for 90 minutes or more, or
// " 延長注意" when the memo speaks of an extension without a readable end
// time. A readable end time earlier in the day than `end_time` appends
// nothing.
std::string AddExtensionNotice(std::string_view memo, DateTime end_time);

// The same notice appended to `memo` itself.
void AppendExtensionNotice(std::string& memo, DateTime end_time);

}  // namespace mimozabs
