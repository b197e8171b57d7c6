// <windows.h> and the common controls for the Win32 windows, with the wide
// (W) functions, and the text conversions at their edge: the engine's
// Shift-JIS and the sources' UTF-8 to UTF-16 for the system, and back.
#pragma once

#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <string_view>

namespace mimozabs::win32ui {

std::wstring WideFromUtf8(std::string_view utf8);
std::wstring WideFromSjis(std::string_view sjis);
std::string SjisFromWide(std::wstring_view wide);
std::string Utf8FromWide(std::wstring_view wide);

// The text of a window (a control's caption or an edit's contents).
std::wstring WindowText(HWND window);

// Pixels at 96 dots an inch to pixels at `dpi`.
inline int Scaled(int pixels, UINT dpi) { return ::MulDiv(pixels, static_cast<int>(dpi), 96); }
// The dots an inch of the screen the window is on (96 where the system
// cannot tell).
UINT WindowDpi(HWND window);

}  // namespace mimozabs::win32ui
