#include "ui/win32/window_fonts.h"

#include <array>

namespace mimozabs::win32ui {
namespace {

LOGFONTW FontOf(const wchar_t* face, int height, bool underline) {
  LOGFONTW font{};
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
  return ::CompareStringOrdinal(got, -1, face, -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

const std::wstring& WindowFontFace() {
  static const std::wstring face = [] {
    const std::array<const wchar_t*, 3> faces = {L"ＭＳ Ｐゴシック", L"MS PGothic", L"IPAPGothic"};
    for (const wchar_t* candidate : faces) {
      if (SystemHasFace(candidate)) return std::wstring(candidate);
    }
    return std::wstring(faces[0]);  // the system's nearest match
  }();
  return face;
}

FontHolder MakeWindowFont(int pixels, UINT dpi, bool underline) {
  LOGFONTW font = FontOf(WindowFontFace().c_str(), Scaled(pixels, dpi), underline);
  return FontHolder(::CreateFontIndirectW(&font));
}

}  // namespace mimozabs::win32ui
