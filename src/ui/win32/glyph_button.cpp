/*
 * Creates owner-drawn push buttons and paints them from the DRAWITEMSTRUCT that their parent
 * receives. DrawGlyphButton draws the frame, then the glyph, centred when the window text is empty
 * and otherwise to the left of the caption, and the focus mark last. No state is kept between
 * calls: enabled, pushed and focused come from the item, the caption and font from the button
 * window.
 */
#include "ui/win32/glyph_button.h"

#include <array>

#include "ui/win32/gdi_holders.h"
#include "ui/win32/ui_resources.h"

namespace mimozabs::win32ui {
namespace {

// The disabled test comes first, so grey wins over the glyph's own colour.
COLORREF GlyphColour(Glyph glyph, bool enabled) {
  if (!enabled) return ::GetSysColor(COLOR_GRAYTEXT);
  switch (glyph) {
    case Glyph::Play: return RGB(0, 128, 0);
    case Glyph::Stop:
    case Glyph::Close: return RGB(176, 0, 0);
    default: return RGB(0, 0, 128);
  }
}

// The pen matches the brush because Polygon outlines with the current pen, which would otherwise
// leave an edge in another colour. The selections are declared after the holders, so they are
// undone before the brush and pen are deleted.
void FillPolygon(HDC dc, const POINT* points, int count, COLORREF colour) {
  BrushHolder brush(::CreateSolidBrush(colour));
  PenHolder pen(::CreatePen(PS_SOLID, 1, colour));
  Selected b(dc, brush.get());
  Selected p(dc, pen.get());
  ::Polygon(dc, points, count);
}

void FillBox(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  BrushHolder brush(::CreateSolidBrush(colour));
  const RECT box{left, top, right, bottom};
  ::FillRect(dc, &box, brush.get());
}

// A letter on a filled circle: the information and help marks.
void CircleMark(HDC dc, const RECT& area, const wchar_t* letter, COLORREF colour) {
  BrushHolder brush(::CreateSolidBrush(colour));
  PenHolder pen(::CreatePen(PS_SOLID, 1, colour));
  {
    // The inner block puts the previous brush and pen back before the letter is drawn.
    Selected b(dc, brush.get());
    Selected p(dc, pen.get());
    ::Ellipse(dc, area.left, area.top, area.right, area.bottom);
  }
  LOGFONTW face{};
  // A negative height asks for a character height rather than a cell height; a 16 pixel circle
  // gives -16 * 3 / 4 = -12.
  face.lfHeight = -(area.bottom - area.top) * 3 / 4;
  face.lfWeight = FW_BOLD;
  lstrcpynW(face.lfFaceName, L"Tahoma", LF_FACESIZE);
  FontHolder font(::CreateFontIndirectW(&face));
  Selected f(dc, font.get());
  ::SetTextColor(dc, RGB(255, 255, 255));
  ::SetBkMode(dc, TRANSPARENT);
  RECT text = area;
  ::DrawTextW(dc, letter, -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// The glyph in the `size` square at `left`, `top`.
void DrawGlyph(HDC dc, Glyph glyph, int left, int top, int size, bool enabled) {
  const COLORREF colour = GlyphColour(glyph, enabled);
  const int s = size;
  // Maps a 16 by 16 grid to pixels, multiplying before the division to lose less: with size 24,
  // at(13, 8) lies 13 * 24 / 16 = 19 right of and 12 below the corner.
  const auto at = [&](int x, int y) { return POINT{left + x * s / 16, top + y * s / 16}; };
  switch (glyph) {
    case Glyph::Play: {
      const std::array<POINT, 3> points = {at(4, 2), at(13, 8), at(4, 14)};
      FillPolygon(dc, points.data(), 3, colour);
      break;
    }
    case Glyph::Skip: {
      const std::array<POINT, 3> first = {at(1, 3), at(7, 8), at(1, 13)};
      const std::array<POINT, 3> second = {at(7, 3), at(13, 8), at(7, 13)};
      FillPolygon(dc, first.data(), 3, colour);
      FillPolygon(dc, second.data(), 3, colour);
      FillBox(dc, at(13, 3).x, at(13, 3).y, at(15, 13).x, at(15, 13).y, colour);
      break;
    }
    case Glyph::Stop: FillBox(dc, at(3, 3).x, at(3, 3).y, at(13, 13).x, at(13, 13).y, colour); break;
    case Glyph::Pause:
      // FillRect leaves out the right and bottom edges, so at size 16 each bar is 4 pixels wide
      // with a gap of 2.
      FillBox(dc, at(3, 2).x, at(3, 2).y, at(7, 14).x, at(7, 14).y, colour);
      FillBox(dc, at(9, 2).x, at(9, 2).y, at(13, 14).x, at(13, 14).y, colour);
      break;
    case Glyph::Close: {
      PenHolder pen(::CreatePen(PS_SOLID, std::max(2, s / 8), colour));
      Selected p(dc, pen.get());
      const POINT a = at(3, 3), b = at(13, 13), c = at(13, 3), d = at(3, 13);
      ::MoveToEx(dc, a.x, a.y, nullptr);
      ::LineTo(dc, b.x, b.y);
      ::MoveToEx(dc, c.x, c.y, nullptr);
      ::LineTo(dc, d.x, d.y);
      break;
    }
    case Glyph::Info: CircleMark(dc, {left, top, left + s, top + s}, L"i", colour); break;
    case Glyph::Help: CircleMark(dc, {left, top, left + s, top + s}, L"?", colour); break;
    case Glyph::Home: {
      // Loaded anew for each draw and destroyed below; if loading fails, the button simply shows
      // no picture.
      HICON icon = LoadHomeIcon(s);
      if (icon != nullptr && enabled) {
        ::DrawIconEx(dc, left, top, icon, s, s, 0, nullptr, DI_NORMAL);
      } else if (icon != nullptr) {
        ::DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, left, top, s, s,
                     DST_ICON | DSS_DISABLED);
      }
      if (icon != nullptr) ::DestroyIcon(icon);
      break;
    }
  }
}

}  // namespace

// The parent has to answer WM_DRAWITEM, or the button stays blank. The font remains the caller's
// and must live as long as the button uses it. Returns null when the window could not be created.
HWND CreateGlyphButton(HWND parent, int id, const std::wstring& caption, const RECT& box, HFONT font) {
  HWND button = ::CreateWindowExW(0, WC_BUTTONW, caption.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW,
                                  box.left, box.top, box.right - box.left, box.bottom - box.top, parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr),
                                  nullptr);
  if (button != nullptr && font != nullptr) ::SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return button;
}

void DrawGlyphButton(const DRAWITEMSTRUCT& item, Glyph glyph, UINT dpi) {
  HDC dc = item.hDC;
  // A copy, because DFCS_ADJUSTRECT lets DrawFrameControl shrink it; the layout below measures
  // from item.rcItem.
  RECT face = item.rcItem;
  const bool enabled = (item.itemState & ODS_DISABLED) == 0;
  const bool pushed = (item.itemState & ODS_SELECTED) != 0;
  ::DrawFrameControl(dc, &face, DFC_BUTTON,
                     DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (pushed ? DFCS_PUSHED : 0) | (enabled ? 0 : DFCS_INACTIVE));
  const int shift = pushed ? 1 : 0;
  const int glyphSize = Scaled(16, dpi);
  const int height = item.rcItem.bottom - item.rcItem.top;
  // With a height of 30 and a 16 pixel glyph the top margin is 7, or 8 while pushed, when picture
  // and caption move by one pixel.
  const int top = item.rcItem.top + (height - glyphSize) / 2 + shift;

  // Holds 63 characters and the terminator; a longer caption is cut.
  wchar_t caption[64] = {};
  ::GetWindowTextW(item.hwndItem, caption, 64);
  ::SetBkMode(dc, TRANSPARENT);
  if (caption[0] == L'\0') {
    const int width = item.rcItem.right - item.rcItem.left;
    DrawGlyph(dc, glyph, item.rcItem.left + (width - glyphSize) / 2 + shift, top, glyphSize, enabled);
  } else {
    const int left = item.rcItem.left + Scaled(5, dpi) + shift;
    DrawGlyph(dc, glyph, left, top, glyphSize, enabled);
    RECT text = item.rcItem;
    // The caption is centred in the space right of the glyph, not in the whole button.
    text.left = left + glyphSize + Scaled(2, dpi);
    text.right -= Scaled(3, dpi);
    ::OffsetRect(&text, 0, shift);
    HFONT font = reinterpret_cast<HFONT>(::SendMessageW(item.hwndItem, WM_GETFONT, 0, 0));
    // WM_GETFONT answers null for a button without a font of its own; the stock font then stands
    // in and needs no deletion.
    Selected f(dc, font != nullptr ? static_cast<HGDIOBJ>(font) : ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetTextColor(dc, ::GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    ::DrawTextW(dc, caption, -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  if ((item.itemState & ODS_FOCUS) != 0) {
    RECT focus = item.rcItem;
    ::InflateRect(&focus, -Scaled(4, dpi), -Scaled(4, dpi));
    ::DrawFocusRect(dc, &focus);
  }
}

}  // namespace mimozabs::win32ui
