/*
 * Keeps a window's position, size and maximized state under the current user's registry key, one
 * subkey for each section, and puts them back. Saving and restoring share PlacementKey and the
 * value names, so these have to change together. A restored place is used only if it is visible on
 * the present monitors; otherwise the window stays where it is.
 */
#include "ui/win32/window_placement.h"

#include <optional>
#include <vector>

namespace mimozabs::win32ui {
namespace {

// Owns one open key, or null when opening failed. Reading from a null key gives nothing, so only a
// writer has to check get(). It cannot be copied, because two owners would close the same handle.
class RegistryKey {
 public:
  RegistryKey(const std::wstring& path, bool create) {
    const LSTATUS status =
        create ? ::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                                   &key_, nullptr)
               : ::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key_);
    if (status != ERROR_SUCCESS) key_ = nullptr;
  }
  ~RegistryKey() {
    if (key_ != nullptr) ::RegCloseKey(key_);
  }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  HKEY get() const { return key_; }

  std::optional<int> Number(const wchar_t* name) const {
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    // A missing value, one too large for a DWORD and one of another type all count as absent.
    if (key_ == nullptr ||
        ::RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD) {
      return std::nullopt;
    }
    // The cast brings negative positions back: -8 is stored as 0xFFFFFFF8 and read as -8 again.
    return static_cast<int>(value);
  }
  std::wstring Text(const wchar_t* name) const {
    wchar_t value[64] = {};
    DWORD type = 0;
    // One character less than the buffer, which starts zeroed, so the text ends in a zero even if
    // the stored value has none: 63 characters at most.
    DWORD size = sizeof value - sizeof(wchar_t);
    if (key_ == nullptr ||
        ::RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS ||
        type != REG_SZ) {
      return {};
    }
    return value;
  }
  void SetNumber(const wchar_t* name, int number) const {
    const auto value = static_cast<DWORD>(number);
    ::RegSetValueExW(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  }
  void SetText(const wchar_t* name, const std::wstring& text) const {
    ::RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  }

 private:
  HKEY key_ = nullptr;
};

BOOL CALLBACK AddWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM areas) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (::GetMonitorInfoW(monitor, &info)) {
    const RECT& work = info.rcWork;
    reinterpret_cast<std::vector<PlaceRect>*>(areas)->push_back(
        {work.left, work.top, work.right - work.left, work.bottom - work.top});
  }
  // TRUE goes on to the next monitor, also after one that gave no information.
  return TRUE;
}

std::vector<PlaceRect> WorkAreas() {
  std::vector<PlaceRect> areas;
  ::EnumDisplayMonitors(nullptr, nullptr, &AddWorkArea, reinterpret_cast<LPARAM>(&areas));
  return areas;
}

}  // namespace

std::wstring PlacementKey(const std::wstring& section) {
  return L"Software\\" + WideFromUtf8(kPlacementOrganisation) + L"\\" + WideFromUtf8(kPlacementApplication) +
         L"\\" + section;
}

bool RestoreWindowPlacement(HWND window, const std::wstring& section, bool withSize, bool* maximized) {
  const RegistryKey key(PlacementKey(section), false);
  const auto left = key.Number(L"Left");
  const auto top = key.Number(L"Top");
  // Without both coordinates nothing is restored, and *maximized is left as it was.
  if (!left || !top) return false;
  RECT now{};
  ::GetWindowRect(window, &now);
  // The window's present size serves when no size is wanted or the kept one is incomplete or not
  // positive.
  PlaceRect wanted{*left, *top, now.right - now.left, now.bottom - now.top};
  if (withSize) {
    const auto width = key.Number(L"Width");
    const auto height = key.Number(L"Height");
    if (width && height && *width > 0 && *height > 0) {
      wanted.width = *width;
      wanted.height = *height;
    }
  }
  if (!PlaceIsVisible(wanted, WorkAreas())) return false;
  ::SetWindowPos(window, nullptr, wanted.left, wanted.top, wanted.width, wanted.height,
                 SWP_NOZORDER | SWP_NOACTIVATE | (withSize ? 0 : SWP_NOSIZE));
  // Only reported to the caller: the window gets its normal place here and is maximized when it is
  // shown.
  if (maximized != nullptr) {
    *maximized = withSize && key.Text(L"State") == WideFromUtf8(kPlacementStateMaximized);
  }
  return true;
}

void SaveWindowPlacement(HWND window, const std::wstring& section) {
  const RegistryKey key(PlacementKey(section), true);
  if (key.get() == nullptr) return;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  RECT normal{};
  bool maximized = false;
  // For a maximized window the normal rectangle is kept instead of the full-screen one, so that it
  // can return to that size after the next start.
  if (::IsZoomed(window) && ::GetWindowPlacement(window, &placement)) {
    normal = placement.rcNormalPosition;
    maximized = true;
  } else {
    ::GetWindowRect(window, &normal);
  }
  key.SetNumber(L"Left", normal.left);
  key.SetNumber(L"Top", normal.top);
  key.SetNumber(L"Width", normal.right - normal.left);
  key.SetNumber(L"Height", normal.bottom - normal.top);
  key.SetText(L"State", WideFromUtf8(maximized ? kPlacementStateMaximized : kPlacementStateNormal));
}

// Centres within the work area, which leaves out the taskbar: a window 800 wide in an area 1920
// wide starts 560 from its left edge. Without monitor information the window stays put.
void CentreOnScreen(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &info)) return;
  const RECT& work = info.rcWork;
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  ::SetWindowPos(window, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
}

}  // namespace mimozabs::win32ui
