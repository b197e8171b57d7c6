// The message loop of the Win32 windows, and the pump that a long step of the
// pass calls: the usual PeekMessage / TranslateMessage / DispatchMessage loop.
// Windows registered here get the dialog keys (Tab between their buttons, Esc
// and Enter as IDCANCEL and IDOK) through IsDialogMessage.
#pragma once

#include "ui/win32/windows_ui.h"

namespace mimozabs::win32ui {

void AddDialogKeys(HWND window);
void RemoveDialogKeys(HWND window);

// Gives up the rest of the time slice, then runs every waiting message. A
// WM_QUIT seen here is posted again for the outer loop, and the pump returns.
void PumpPendingMessages();
// True once a WM_QUIT was seen by the pump.
bool QuitSeen();

// The program's loop: runs messages until WM_QUIT; returns its exit code.
int RunMessageLoop();

}  // namespace mimozabs::win32ui
