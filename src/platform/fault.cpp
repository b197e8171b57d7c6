#include "platform/fault.h"

#include <atomic>
#include <map>
#include <mutex>

#include "platform/error_text.h"

namespace mimozabs::fault {
namespace {

// A long table step runs on a helper thread while the window's handlers may
// write the log: the count is kept under a lock.
std::mutex lock;
std::atomic<std::uint64_t> armed_at{0};
std::uint64_t calls = 0;
bool fired = false;
std::string_view fired_operation;
std::atomic<bool> any_held{false};
std::map<std::string, Hold, std::less<>> held;
std::uint64_t held_refusals = 0;

}  // namespace

void FailAt(std::uint64_t nth) {
  const std::lock_guard<std::mutex> hold(lock);
  armed_at = nth;
  calls = 0;
  fired = false;
  fired_operation = {};
}

std::uint64_t CallsSeen() {
  const std::lock_guard<std::mutex> hold(lock);
  return calls;
}

bool Fired() {
  const std::lock_guard<std::mutex> hold(lock);
  return fired;
}

std::string_view FiredOperation() {
  const std::lock_guard<std::mutex> hold(lock);
  return fired_operation;
}

bool ShouldFail(std::string_view what) {
  if (armed_at.load(std::memory_order_relaxed) == 0) return false;
  const std::lock_guard<std::mutex> hold(lock);
  if (armed_at == 0) return false;
  ++calls;
  if (calls == armed_at) {
    fired = true;
    fired_operation = what;
    return true;
  }
  return false;
}

void HoldPath(const std::string& path, Hold hold) {
  const std::string full = FullPath(path);
  const std::lock_guard<std::mutex> hold_lock(lock);
  if (hold == Hold::kNone) {
    held.erase(full);
  } else {
    held[full] = hold;
  }
  held_refusals = 0;
  any_held = !held.empty();
}

bool HoldRefuses(std::string_view path, HeldCall call) {
  if (!any_held.load(std::memory_order_relaxed)) return false;
  const std::string full = FullPath(std::string(path));
  const std::lock_guard<std::mutex> hold_lock(lock);
  const auto found = held.find(full);
  if (found == held.end()) return false;
  const Hold hold = found->second;
  const bool refused = call == HeldCall::kReplace ||
                       (call == HeldCall::kWrite && hold != Hold::kSharesReadWrite && hold != Hold::kSharesWrite) ||
                       (call == HeldCall::kRead && (hold == Hold::kSharesNothing || hold == Hold::kSharesWrite));
  if (!refused) return false;
  ++held_refusals;
  return true;
}

std::uint64_t HeldRefusals() {
  const std::lock_guard<std::mutex> hold_lock(lock);
  return held_refusals;
}

}  // namespace mimozabs::fault
