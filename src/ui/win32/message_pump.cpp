/*
 * Runs the thread's messages, either until WM_QUIT or just those waiting now, and offers keyboard
 * messages to the registered windows before normal dispatch. Both loops share Dispatch, so dialog
 * keys work the same during a long step.
 */
#include "ui/win32/message_pump.h"

#include <algorithm>
#include <vector>

namespace mimozabs::win32ui {
namespace {

std::vector<HWND>& DialogWindows() {
  static std::vector<HWND> windows;
  return windows;
}

bool quit_seen = false;

// True when a registered window took the message as a dialog key.
bool TakenAsDialogKey(MSG& message) {
  if (message.message < WM_KEYFIRST || message.message > WM_KEYLAST) return false;
  for (HWND window : DialogWindows()) {
    if (window == message.hwnd || ::IsChild(window, message.hwnd)) {
      // Returns at the first match, so a handler run by this call may add or remove windows
      // without upsetting the loop.
      return ::IsDialogMessageW(window, &message) != 0;
    }
  }
  return false;
}

void Dispatch(MSG& message) {
  if (TakenAsDialogKey(message)) return;
  ::TranslateMessage(&message);
  ::DispatchMessageW(&message);
}

}  // namespace

void AddDialogKeys(HWND window) {
  if (window != nullptr) DialogWindows().push_back(window);
}

void RemoveDialogKeys(HWND window) {
  auto& windows = DialogWindows();
  windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
}

void PumpPendingMessages() {
  ::Sleep(0);
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // Stays true from here on; the repost below lets RunMessageLoop end with the same exit code.
      quit_seen = true;
      ::PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    Dispatch(message);
  }
}

bool QuitSeen() { return quit_seen; }

int RunMessageLoop() {
  MSG message;
  for (;;) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(message.wParam);
    // GetMessage failed; ending here avoids dispatching an unfilled message.
    if (got == -1) return 0;
    Dispatch(message);
  }
}

}  // namespace mimozabs::win32ui
