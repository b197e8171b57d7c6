// The dash rules of programme texts: a horizontal bar "―" (81 5C) stands for a
// long vowel mark, a full-width minus or an ASCII hyphen depending on the
// bytes around it.
#pragma once

#include <string>
#include <string_view>

namespace mimozabs {

// Looks at the first bar (found character by character), replaces it by what
// its neighbours call for, and looks again from the start; stops at the first
// bar that no rule fits, leaving it and every later bar as they are. Runs in
// one pass over the text: a replacement never creates a bar, so the search can
// go on behind it, with the neighbours seen as the repeated search sees them.
std::string ApplyDashRules(std::string_view text);

}  // namespace mimozabs
