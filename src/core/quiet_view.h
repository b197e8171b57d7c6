// A pass view that shows nothing and pumps nothing: for the tools and
// measurements that run engine steps without a window. It keeps the detail
// text, which some steps read back.
#pragma once

#include <string>

#include "core/pass_view.h"

namespace mimozabs {

class QuietView : public PassView {
 public:
  void SetPhaseText(const std::string&) override {}
  void SetDetailText(const std::string& text) override { detail_ = text; }
  std::string DetailText() const override { return detail_; }
  void SetProgressRange(int, int) override {}
  void SetProgressPosition(int) override {}
  void SetButtonEnabled(TransportButton, bool) override {}
  bool ButtonEnabled(TransportButton) const override { return true; }
  void Repaint() override {}
  void ProcessPendingMessages() override {}

 private:
  std::string detail_;
};

}  // namespace mimozabs
