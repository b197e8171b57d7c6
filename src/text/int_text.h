// Lenient reading of a decimal integer field cut out of a page text.
#pragma once

#include <string_view>

namespace mimozabs {

// The text as a decimal integer: leading ASCII spaces skipped, then an
// optional "+" or "-" and at least one digit up to the end. An empty text,
// any other byte (a trailing blank, a letter, a full-width digit) or a value
// outside the 32-bit range gives `fallback`.
int TextToIntDef(std::string_view text, int fallback);

}  // namespace mimozabs
