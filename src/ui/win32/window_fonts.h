// The windows' font: "ＭＳ Ｐゴシック" with the Shift-JIS character set, then
// "MS PGothic" (its English name), then "IPAPGothic"; the first that the
// system has.
#pragma once

#include <string>

#include "ui/win32/gdi_holders.h"

namespace mimozabs::win32ui {

// The face that the system has, found once.
const std::wstring& WindowFontFace();
// A font of the window face, `pixels` high (the character height) at 96
// dots an inch, scaled to `dpi`.
FontHolder MakeWindowFont(int pixels, UINT dpi, bool underline = false);
// The pixel height of `points` at 96 dots an inch.
inline int PointsToPixels(int points) { return ::MulDiv(points, 96, 72); }

}  // namespace mimozabs::win32ui
