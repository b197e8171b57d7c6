// Window placement kept between runs under HKCU "Software\Brenwick\ヨテイクス2",
// one key per window class ("TFormDLL", "TSetup"): Left, Top, Width and
// Height as numbers, State as "Normal" or "Maximized".
#pragma once

#include <string>

#include "ui/common/placement_rules.h"
#include "ui/win32/windows_ui.h"

namespace mimozabs::win32ui {

// The registry key of a section, below HKEY_CURRENT_USER.
std::wstring PlacementKey(const std::wstring& section);

// Moves the window (and with `withSize` sizes it) as kept; false when
// nothing usable is kept. A place that lies on no screen's work area any more
// is not used. `maximized` (if given) tells whether it was kept maximized.
bool RestoreWindowPlacement(HWND window, const std::wstring& section, bool withSize,
                            bool* maximized = nullptr);
// Keeps the window's normal place, size and state.
void SaveWindowPlacement(HWND window, const std::wstring& section);
// Moves the window to the middle of the work area of its screen.
void CentreOnScreen(HWND window);

}  // namespace mimozabs::win32ui
