/*
 * Chooses the first listed face that the system really has and makes fonts of it, scaled to a
 * window's dpi. GDI puts another font in place of an unknown face instead of failing, so the
 * choice asks which face was really selected.
 */
#include "ui/win32/window_fonts.h"

#include "ui/common/window_layout.h"

namespace mimozabs::win32ui {
namespace {

LOGFONTW FontOf(const wchar_t* face, int height, bool underline) {
  LOGFONTW font{};
  // A negative height asks for the character height; a positive one would mean the cell height
  // with its internal leading.
  font.lfHeight = -height;
  font.lfWeight = FW_NORMAL;
  font.lfUnderline = underline ? TRUE : FALSE;
  font.lfCharSet = SHIFTJIS_CHARSET;
  font.lfQuality = DEFAULT_QUALITY;
  font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
  return font;
}

// True when the system gives `face` itself (also through a replacement it
// knows) rather than some other font.
bool SystemHasFace(const wchar_t* face) {
  LOGFONTW wanted = FontOf(face, 12, false);
  FontHolder font(::CreateFontIndirectW(&wanted));
  if (!font) return false;
  HDC screen = ::GetDC(nullptr);
  wchar_t got[LF_FACESIZE] = {};
  {
    Selected select(screen, font.get());
    ::GetTextFaceW(screen, LF_FACESIZE, got);
  }
  ::ReleaseDC(nullptr, screen);
  // Compared without regard to case.
  return ::CompareStringOrdinal(got, -1, face, -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

const std::wstring& WindowFontFace() {
  // The search runs on the first call only; later calls return the same string.
  static const std::wstring face = [] {
    for (const char* candidate : ui_layout::kFontFaces) {
      std::wstring wide = WideFromUtf8(candidate);
      if (SystemHasFace(wide.c_str())) return wide;
    }
    return WideFromUtf8(ui_layout::kFontFaces[0]);  // the system's nearest match
  }();
  return face;
}

FontHolder MakeWindowFont(int pixels, UINT dpi, bool underline) {
  LOGFONTW font = FontOf(WindowFontFace().c_str(), Scaled(pixels, dpi), underline);
  return FontHolder(::CreateFontIndirectW(&font));
}

}  // namespace mimozabs::win32ui
