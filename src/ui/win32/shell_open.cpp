/*
 * Converts a UTF-8 address to UTF-16 and hands it to the shell, ignoring the result.
 */
#include "ui/win32/shell_open.h"

#include "ui/win32/windows_ui.h"

#include <shellapi.h>

namespace mimozabs::win32ui {

void OpenWithShell(const std::string& address) {
  const std::wstring target = WideFromUtf8(address);
  ::ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace mimozabs::win32ui
