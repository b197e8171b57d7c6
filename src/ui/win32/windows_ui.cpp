/*
 * Converts text between the engine's Shift-JIS or UTF-8 and the system's UTF-16, and reads a
 * window's text and screen density.
 */
#include "ui/win32/windows_ui.h"

#include "platform/codec.h"
#include "platform/win32/windows_api.h"

namespace mimozabs::win32ui {

std::wstring WideFromUtf8(std::string_view utf8) { return win32::Widen(utf8); }

// There is no direct step between Shift-JIS and UTF-16: both directions go through UTF-8.
std::wstring WideFromSjis(std::string_view sjis) { return win32::Widen(SjisToUtf8(sjis)); }

std::string SjisFromWide(std::wstring_view wide) { return Utf8ToSjis(win32::Narrow(wide)); }

std::string Utf8FromWide(std::wstring_view wide) { return win32::Narrow(wide); }

std::wstring WindowText(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  // The extra place is for the closing null, which GetWindowTextW counts in its size: a text of 3
  // characters needs 4.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int got = ::GetWindowTextW(window, text.data(), length + 1);
  // Cuts the null off again, and gives an empty text when the call fails.
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return text;
}

UINT WindowDpi(HWND window) {
  // GetDpiForWindow exists from Windows 10 1607 on; found at run time so
  // that the program still starts on older systems.
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  static const auto getDpi = reinterpret_cast<GetDpiForWindowFunction>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (getDpi != nullptr && window != nullptr) {
    const UINT dpi = getDpi(window);
    if (dpi != 0) return dpi;
  }
  // Without the function, a window or an answer, the main screen's density stands in.
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

}  // namespace mimozabs::win32ui
