#include "platform/helper_exchange.h"

#include <system_error>
#include <thread>

namespace mimozabs {

HelperEnd RunHelperWhilePumping(HelperExchange& exchange, const std::function<void()>& work,
                                const std::function<void()>& pump, const std::function<void()>& cancel,
                                std::chrono::steady_clock::time_point deadline, std::chrono::milliseconds grace,
                                std::chrono::milliseconds interval) {
  using Clock = std::chrono::steady_clock;
  if (!pump) {
    work();
    return HelperEnd::kDone;
  }
  std::thread helper;
  try {
    helper = std::thread(work);
  } catch (const std::system_error&) {
    work();
    return HelperEnd::kDone;
  }
  bool cancelled = false;
  std::unique_lock<std::mutex> lock(exchange.mutex);
  try {
    while (!exchange.done && Clock::now() < deadline) {
      lock.unlock();
      pump();
      lock.lock();
      exchange.ended.wait_for(lock, interval);
    }
    if (!exchange.done) {
      // The time is up in whatever phase the request is.
      cancel();
      cancelled = true;
      const Clock::time_point end = Clock::now() + grace;
      while (!exchange.done && Clock::now() < end) {
        lock.unlock();
        pump();
        lock.lock();
        exchange.ended.wait_for(lock, interval);
      }
    }
  } catch (...) {
    // A pump that throws ends the request as the time limit would; the
    // helper winds up on its own, touching nothing of the caller's.
    if (!lock.owns_lock()) lock.lock();
    cancel();
    lock.unlock();
    helper.detach();
    throw;
  }
  const bool done = exchange.done;
  lock.unlock();
  if (!done) {
    helper.detach();
    return HelperEnd::kLeft;
  }
  helper.join();
  return cancelled ? HelperEnd::kDoneAfterCancel : HelperEnd::kDone;
}

}  // namespace mimozabs
