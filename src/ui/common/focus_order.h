// The progress window's controls for both builds, and its keyboard focus
// rules: the buttons in their designed focus order (pause, stop, skip,
// resume, home, about), and where the focus goes when the button that has it
// is disabled.
#pragma once

#include <cstddef>
#include <optional>

#include "core/pass_view.h"

namespace mimozabs {

enum class FormDllControl { Pause, Stop, Skip, Play, Home, About };

inline constexpr FormDllControl kFormDllFocusOrder[] = {FormDllControl::Pause, FormDllControl::Stop,
                                                        FormDllControl::Skip,  FormDllControl::Play,
                                                        FormDllControl::Home,  FormDllControl::About};
inline constexpr std::size_t kFormDllControls = sizeof kFormDllFocusOrder / sizeof kFormDllFocusOrder[0];

// The window's buttons, of the toolkit's kind `Control`.
template <typename Control>
struct FormDllButtons {
  Control pause{};
  Control stop{};
  Control skip{};
  Control play{};
  Control home{};
  Control about{};

  Control Of(FormDllControl which) const {
    switch (which) {
      case FormDllControl::Pause: return pause;
      case FormDllControl::Stop: return stop;
      case FormDllControl::Skip: return skip;
      case FormDllControl::Play: return play;
      case FormDllControl::Home: return home;
      case FormDllControl::About: return about;
    }
    return stop;
  }
  Control Of(TransportButton button) const {
    switch (button) {
      case TransportButton::Play: return play;
      case TransportButton::Pause: return pause;
      case TransportButton::Skip: return skip;
      case TransportButton::Stop: return stop;
    }
    return stop;
  }

  // The control that takes the focus when `disabled` can no longer hold it:
  // the next enabled one after it in the focus order, going round; nothing
  // when none is enabled. `enabled(control)` tells.
  template <typename Enabled>
  std::optional<Control> FocusAfter(Control disabled, Enabled enabled) const {
    std::size_t from = 0;
    while (from < kFormDllControls && Of(kFormDllFocusOrder[from]) != disabled) ++from;
    if (from == kFormDllControls) return std::nullopt;
    for (std::size_t step = 1; step < kFormDllControls; ++step) {
      const Control next = Of(kFormDllFocusOrder[(from + step) % kFormDllControls]);
      if (enabled(next)) return next;
    }
    return std::nullopt;
  }
};

}  // namespace mimozabs
