#include "platform/pumped_call.h"

#include <atomic>
#include <future>
#include <memory>

#include "platform/held_files.h"

namespace mimozabs {

std::error_code CallWhilePumping(const std::function<std::error_code()>& call, const std::function<void()>& pump,
                                 std::chrono::milliseconds interval) {
  if (!pump) return call();
  // The helper's waits for held files keep the caller's scale and end when
  // the caller's wait is abandoned (a stop), told after each pump.
  const int scale = HeldFileWait::CurrentScale();
  auto abandoned = std::make_shared<std::atomic<bool>>(HeldFileWait::CurrentAbandoned());
  std::future<std::error_code> done;
  try {
    done = std::async(std::launch::async, [&call, scale, abandoned] {
      HeldFileWait wait({}, [abandoned] { return abandoned->load(); }, scale);
      return call();
    });
  } catch (const std::system_error&) {
    return call();
  }
  // A pump that throws leaves through the future's destructor, which waits
  // for the call: nothing it uses goes away under it.
  while (done.wait_for(interval) != std::future_status::ready) {
    pump();
    if (HeldFileWait::CurrentAbandoned()) abandoned->store(true);
  }
  return done.get();
}

}  // namespace mimozabs
