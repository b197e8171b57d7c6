// A scripted stand-in for the progress window: it records what the pass shows
// and, at chosen pumps, "presses" a button by running an action.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/pass_view.h"

namespace mimozabs::testing {

class FakeView : public PassView {
 public:
  FakeView() {
    for (auto b : {TransportButton::Pause, TransportButton::Skip, TransportButton::Stop}) {
      enabled_[b] = true;
    }
    enabled_[TransportButton::Play] = false;
  }

  // Runs `action` inside the nth pump from now (1-based).
  void At(int nthPump, std::function<void()> action) { script_[pumps_ + nthPump] = std::move(action); }
  // Runs `action` inside the first pump after the phase text becomes `phase`.
  void OnPhase(const std::string& phase, std::function<void()> action) {
    phaseScript_[phase] = std::move(action);
  }

  void SetPhaseText(const std::string& text) override {
    phase_ = text;
    phases.push_back(text);
  }
  void SetDetailText(const std::string& text) override {
    detail_ = text;
    details.push_back(text);
  }
  std::string DetailText() const override { return detail_; }
  void SetProgressRange(int minimum, int maximum) override {
    rangeMin = minimum;
    rangeMax = maximum;
  }
  void SetProgressPosition(int value) override {
    position = value;
    positions.push_back(value);
  }
  void SetButtonEnabled(TransportButton button, bool enabled) override { enabled_[button] = enabled; }
  bool ButtonEnabled(TransportButton button) const override { return enabled_.at(button); }
  void Repaint() override { ++repaints; }
  void ProcessPendingMessages() override {
    ++pumps_;
    if (auto found = script_.find(pumps_); found != script_.end()) {
      auto action = std::move(found->second);
      script_.erase(found);
      action();
    }
    if (auto found = phaseScript_.find(phase_); found != phaseScript_.end()) {
      auto action = std::move(found->second);
      phaseScript_.erase(found);
      action();
    }
    if (onPump) onPump();
  }

  int Pumps() const { return pumps_; }
  const std::string& Phase() const { return phase_; }

  std::vector<std::string> phases;
  std::vector<std::string> details;
  std::vector<int> positions;
  int rangeMin = 0;
  int rangeMax = 100;
  int position = 0;
  int repaints = 0;
  std::function<void()> onPump;

 private:
  std::map<TransportButton, bool> enabled_;
  std::map<int, std::function<void()>> script_;
  std::map<std::string, std::function<void()>> phaseScript_;
  std::string phase_;
  std::string detail_;
  int pumps_ = 0;
};

}  // namespace mimozabs::testing
