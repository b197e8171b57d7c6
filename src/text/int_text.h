// The one reading of a decimal integer, as the platform's text-to-integer
// conversion reads one: page texts, host settings and the table's integer
// cells all go through it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace mimozabs {

// The text as a decimal integer: leading ASCII spaces skipped, then an
// optional "+" or "-" and at least one digit up to the end. Nothing for an
// empty text, any other byte (a trailing blank, a letter, a full-width digit)
// or a value outside the 32-bit range.
std::optional<std::int32_t> ReadDecimalInt(std::string_view text);

// The same with `fallback` where there is no number.
int TextToIntDef(std::string_view text, int fallback);

// A whole-number setting of the host (a count): read as above, 0 when it is
// no number or not above 0, and `maximum` for any larger number, also one
// past the 32-bit range (a count past what the pass can use is bad input,
// not a reason to run for hours).
int ReadCountSetting(std::string_view text, int maximum);

}  // namespace mimozabs
