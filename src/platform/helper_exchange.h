// A request run on a helper thread while the calling thread keeps the
// window's messages running, and cancelled by the calling thread when its
// time is up: the driver loop that both HTTP clients share. Each client
// says how a cancel reaches its request.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace mimozabs {

// What the helper and the calling thread share. `done` is set, under
// `mutex`, by the helper when it has finished, and `ended` told then.
struct HelperExchange {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
};

enum class HelperEnd {
  kDone,             // the helper finished before the deadline
  kDoneAfterCancel,  // it finished within the grace after a cancel
  kLeft              // it was cancelled and left to wind up on its own
};

// Runs `work` (which ends by setting `exchange.done`) on a helper thread and
// runs `pump` every `interval` until it is done or `deadline` has passed;
// then `cancel` runs, under the exchange's lock, and the pump goes on for at
// most `grace`. Without a pump (or when no thread can be had) `work` runs on
// the calling thread. A pump that throws cancels the request, leaves the
// helper to wind up on its own and passes the exception on: `work` must then
// touch nothing of the caller's once cancelled.
HelperEnd RunHelperWhilePumping(HelperExchange& exchange, const std::function<void()>& work,
                                const std::function<void()>& pump, const std::function<void()>& cancel,
                                std::chrono::steady_clock::time_point deadline, std::chrono::milliseconds grace,
                                std::chrono::milliseconds interval);

}  // namespace mimozabs
