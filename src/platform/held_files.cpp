#include "platform/held_files.h"

#include <algorithm>
#include <thread>

namespace mimozabs {
namespace {

thread_local HeldFileWait* current = nullptr;
thread_local HeldFileBudget* current_budget = nullptr;

}  // namespace

HeldFileWait::HeldFileWait(std::function<void()> pump, std::function<bool()> abandon, int scale)
    : pump_(std::move(pump)), abandon_(std::move(abandon)), scale_(scale < 1 ? 1 : scale), outer_(current) {
  current = this;
}

HeldFileWait::~HeldFileWait() { current = outer_; }

bool HeldFileWait::WaitFor(std::chrono::milliseconds whole) {
  const HeldFileWait* wait = current;
  const int scale = wait != nullptr ? wait->scale_ : 1;
  const std::chrono::milliseconds length = whole / scale;
  if (wait == nullptr || (!wait->pump_ && !wait->abandon_)) {
    std::this_thread::sleep_for(length);
    return true;
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + length;
  for (;;) {
    if (wait->abandon_ && wait->abandon_()) return false;
    if (wait->pump_) wait->pump_();
    if (wait->abandon_ && wait->abandon_()) return false;
    const Clock::time_point now = Clock::now();
    if (now >= end) return true;
    std::this_thread::sleep_for(std::min<Clock::duration>(end - now, std::chrono::milliseconds(10)));
  }
}

int HeldFileWait::CurrentScale() { return current != nullptr ? current->scale_ : 1; }

bool HeldFileWait::CurrentAbandoned() { return current != nullptr && current->abandon_ && current->abandon_(); }

HeldFileBudget::HeldFileBudget(std::chrono::milliseconds patience)
    : owner_(current_budget != nullptr ? current_budget : this), patience_(patience) {
  if (owner_ == this) current_budget = this;
}

HeldFileBudget::~HeldFileBudget() {
  if (owner_ == this) current_budget = nullptr;
}

bool HeldFileBudget::Wait() {
  HeldFileBudget& budget = *owner_;
  const std::size_t tries = ++budget.spent_;
  const std::chrono::milliseconds length =
      tries <= kHeldFileWaits.size() ? kHeldFileWaits[tries - 1] : std::chrono::milliseconds(1000);
  if (tries > kHeldFileWaits.size() && budget.waited_ + length > budget.patience_) return false;
  budget.waited_ += length;
  return HeldFileWait::WaitFor(length);
}

}  // namespace mimozabs
