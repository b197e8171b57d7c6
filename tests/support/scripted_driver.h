// A progress-window driver whose handlers a test scripts, for the window
// tests of both builds: it counts activations and closes, and runs the
// test's steps for the activation and the skip button. No toolkit.
#pragma once

#include <functional>

#include "ui/common/pass_driver.h"

namespace mimozabs::testing {

class ScriptedDriver : public PassDriver {
 public:
  int activations = 0;
  int closes = 0;
  std::function<void()> onActivate;
  std::function<void()> onSkip;
  void FormActivate() override {
    ++activations;
    if (onActivate) onActivate();
  }
  void FormClose() override { ++closes; }
  void ButtonPauseClick() override {}
  void ButtonPlayClick() override {}
  void ButtonSkipClick() override {
    if (onSkip) onSkip();
  }
  void ButtonStopClick() override {}
};

}  // namespace mimozabs::testing
