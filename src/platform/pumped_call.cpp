#include "platform/pumped_call.h"

#include <future>

namespace mimozabs {

std::error_code CallWhilePumping(const std::function<std::error_code()>& call, const std::function<void()>& pump,
                                 std::chrono::milliseconds interval) {
  if (!pump) return call();
  std::future<std::error_code> done;
  try {
    done = std::async(std::launch::async, call);
  } catch (const std::system_error&) {
    return call();
  }
  // A pump that throws leaves through the future's destructor, which waits
  // for the call: nothing it uses goes away under it.
  while (done.wait_for(interval) != std::future_status::ready) pump();
  return done.get();
}

}  // namespace mimozabs
