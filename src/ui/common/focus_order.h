// The keyboard focus rules of the progress window, for both builds: its
// buttons in their designed focus order (pause, stop, skip, resume, home,
// about), and where the focus goes when the button that has it is disabled.
#pragma once

#include <cstddef>
#include <optional>

namespace mimozabs {

enum class FormDllControl { Pause, Stop, Skip, Play, Home, About };

inline constexpr FormDllControl kFormDllFocusOrder[] = {FormDllControl::Pause, FormDllControl::Stop,
                                                        FormDllControl::Skip,  FormDllControl::Play,
                                                        FormDllControl::Home,  FormDllControl::About};
inline constexpr std::size_t kFormDllControls = sizeof kFormDllFocusOrder / sizeof kFormDllFocusOrder[0];

// The place in the focus order of the control that takes the focus when the
// one at `from` can no longer hold it: the next enabled one after it, going
// round; nothing when none is enabled. `enabled(i)` tells for place i.
template <typename Enabled>
std::optional<std::size_t> NextEnabledInFocusOrder(std::size_t from, Enabled enabled) {
  for (std::size_t step = 1; step < kFormDllControls; ++step) {
    const std::size_t at = (from + step) % kFormDllControls;
    if (enabled(at)) return at;
  }
  return std::nullopt;
}

}  // namespace mimozabs
