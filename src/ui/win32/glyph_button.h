// Push buttons with a small picture before their caption (or a picture
// alone), drawn by their parent (owner-drawn), so that they look the same on
// every system and under Wine.
#pragma once

#include <string>

#include "ui/win32/windows_ui.h"

namespace mimozabs::win32ui {

enum class Glyph { Play, Skip, Stop, Pause, Home, Info, Close, Help };

// A tab stop button `id` of `parent` at `box` (client pixels).
HWND CreateGlyphButton(HWND parent, int id, const std::wstring& caption, const RECT& box, HFONT font);

// Draws the button of a WM_DRAWITEM: its face, the glyph (greyed when the
// button is disabled), the caption and the focus mark.
void DrawGlyphButton(const DRAWITEMSTRUCT& item, Glyph glyph, UINT dpi);

}  // namespace mimozabs::win32ui
