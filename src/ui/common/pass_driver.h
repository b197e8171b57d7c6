// What the progress window calls when its events happen: the pass controller's
// handlers. The window knows only this; the program wires the controller in
// through PassControllerDriver, tests wire in a fake.
#pragma once

#include "app/pass_controller.h"

namespace mimozabs {

class PassDriver {
 public:
  virtual ~PassDriver() = default;
  // The first activation: runs the whole pass; the window closes afterwards.
  virtual void FormActivate() = 0;
  // The window is closing (at the pass's end or by the user).
  virtual void FormClose() = 0;
  virtual void ButtonPauseClick() = 0;
  virtual void ButtonPlayClick() = 0;
  virtual void ButtonSkipClick() = 0;
  virtual void ButtonStopClick() = 0;
};

// The pass controller behind the window.
class PassControllerDriver : public PassDriver {
 public:
  explicit PassControllerDriver(PassController& controller) : controller_(controller) {}
  void FormActivate() override { controller_.FormActivate(); }
  void FormClose() override { controller_.FormClose(); }
  void ButtonPauseClick() override { controller_.ButtonPauseClick(); }
  void ButtonPlayClick() override { controller_.ButtonPlayClick(); }
  void ButtonSkipClick() override { controller_.ButtonSkipClick(); }
  void ButtonStopClick() override { controller_.ButtonStopClick(); }

 private:
  PassController& controller_;
};

}  // namespace mimozabs
