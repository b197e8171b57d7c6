// What a pass needs of its window: two labels, a progress bar, the transport
// buttons and the message pump. The Qt progress window implements it; tests
// use a scripted fake. All texts are Shift-JIS.
#pragma once

#include <string>

namespace mimozabs {

enum class TransportButton { Play, Pause, Skip, Stop };

class PassView {
 public:
  virtual ~PassView() = default;

  virtual void SetPhaseText(const std::string& text) = 0;   // Label1
  virtual void SetDetailText(const std::string& text) = 0;  // Label2
  virtual std::string DetailText() const = 0;
  virtual void SetProgressRange(int minimum, int maximum) = 0;
  virtual void SetProgressPosition(int position) = 0;
  virtual void SetButtonEnabled(TransportButton button, bool enabled) = 0;
  virtual bool ButtonEnabled(TransportButton button) const = 0;
  // Draws the window at once.
  virtual void Repaint() = 0;
  // Lets every waiting window message run (button clicks included); may
  // re-enter the pass's transport handlers.
  virtual void ProcessPendingMessages() = 0;
  // The same between the items of a loop whose items are small and many
  // (the nodes of a page, the rows of a merge). A view for which a look at
  // its queue is dear may let such calls pass for a millisecond or two; by
  // default every call pumps.
  virtual void ProcessPendingMessagesBetweenItems() { ProcessPendingMessages(); }
};

// The transport flags of the pass; button handlers set them, phases poll them.
struct TransportFlags {
  bool StopRequested = false;
  bool SkipRequested = false;
  bool PauseRequested = false;
};

}  // namespace mimozabs
