// Texts into the toolkit's strings: the windows' own texts (UTF-8, from
// ui/common/window_texts.h) and the engine's (Shift-JIS).
#pragma once

#include <QString>
#include <string>

#include "platform/codec.h"

namespace mimozabs {

inline QString FromUtf8(const char* text) { return QString::fromUtf8(text); }
inline QString FromSjis(const std::string& sjis) { return QString::fromStdString(SjisToUtf8(sjis)); }

}  // namespace mimozabs
