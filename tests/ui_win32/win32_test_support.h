// Shared pieces of the Win32 window tests: the pass rig (the window with the
// real pass controller over scripted phases), a driver a test scripts,
// pumping until something holds, pressing buttons by message, and the
// placement store's keys.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/pass_controller.h"
#include "platform/codec.h"
#include "support/pass_fakes.h"
#include "support/scripted_driver.h"
#include "ui/win32/form_dll.h"
#include "ui/win32/message_pump.h"
#include "ui/win32/window_placement.h"

namespace mimozabs::win32test {

using testing::FakeSettings;
using testing::NoSleep;
using testing::RecordingLog;
using testing::ScriptedDriver;
using testing::ScriptedPhases;

// Runs messages until `done` holds or `millis` have passed; its last value.
inline bool PumpUntil(const std::function<bool()>& done, int millis = 10000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    win32ui::PumpPendingMessages();
    ::Sleep(1);
  }
  return true;
}

// Runs the messages that wait now, for `millis`.
inline void PumpFor(int millis) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
  while (std::chrono::steady_clock::now() < until) {
    win32ui::PumpPendingMessages();
    ::Sleep(1);
  }
}

// A press of the button as the user makes it (BM_CLICK), sent at once.
inline void Click(HWND button) { ::SendMessageW(button, BM_CLICK, 0, 0); }

// Forgets every kept window placement.
inline void ClearPlacements() {
  ::RegDeleteTreeW(HKEY_CURRENT_USER, win32ui::PlacementKey(L"TFormDLL").c_str());
  ::RegDeleteTreeW(HKEY_CURRENT_USER, win32ui::PlacementKey(L"TSetup").c_str());
}

inline DWORD KeptNumber(const wchar_t* section, const wchar_t* name) {
  DWORD value = 0;
  DWORD size = sizeof value;
  ::RegGetValueW(HKEY_CURRENT_USER, win32ui::PlacementKey(section).c_str(), name, RRF_RT_REG_DWORD, nullptr,
                 &value, &size);
  return value;
}

inline void Keep(const wchar_t* section, const wchar_t* name, int number) {
  HKEY key = nullptr;
  ::RegCreateKeyExW(HKEY_CURRENT_USER, win32ui::PlacementKey(section).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                    nullptr);
  const auto value = static_cast<DWORD>(number);
  ::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  ::RegCloseKey(key);
}

// The window's place on the screen, or a control's place in its parent.
inline RECT PlaceOf(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  HWND parent = ::GetParent(window);
  if (parent != nullptr && (::GetWindowLongW(window, GWL_STYLE) & WS_CHILD) != 0) {
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  }
  return rect;
}

// The progress window with the real pass controller over scripted phases.
struct PassRig {
  RecordingLog log;
  FakeSettings settings;
  NoSleep sleeper;
  ScriptedPhases phases;
  PassState state;
  std::vector<std::string> deleted;
  std::vector<std::string> opened;
  win32ui::TFormDLL window{log, TVersion{}};
  PassController controller{PassControllerInputs{window, state, phases, settings, log, sleeper, "/nowhere/plugin/",
                                                 nullptr, [this](const std::string& path) {
                                                   deleted.push_back(path);
                                                   return true;
                                                 }}};
  PassControllerDriver driver{controller};

  PassRig() {
    window.SetDriver(&driver);
    window.openAddress = [this](const std::string& address) { opened.push_back(address); };
  }

  // "E" enabled or "-" disabled, for resume, pause, skip, stop.
  std::string Buttons() const {
    std::string out;
    for (auto b : {TransportButton::Play, TransportButton::Pause, TransportButton::Skip, TransportButton::Stop}) {
      out += window.ButtonEnabled(b) ? 'E' : '-';
    }
    return out;
  }

  bool RunToEnd() {
    window.Show();
    return PumpUntil([this] { return window.Activated() && window.Closed(); });
  }

  int Lines(const char* utf8) const {
    return static_cast<int>(std::count(log.lines.begin(), log.lines.end(), Sj(utf8)));
  }
};

}  // namespace mimozabs::win32test
