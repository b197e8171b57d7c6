// A request on a helper thread while the calling thread pumps, cancelled at
// its deadline: how each way it can end comes back, and what the helper may
// still use once the caller has gone.
#include "platform/helper_exchange.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

namespace mimozabs {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What a test's helper shares with it; held by the helper as well, since a
// helper that is left behind outlives the call.
struct State {
  HelperExchange exchange;
  std::atomic<int> pumps{0};
  std::atomic<int> cancels{0};
  std::atomic<bool> released{false};  // the test lets a held helper end
  std::thread::id ranOn;

  void Finish() {
    std::lock_guard<std::mutex> lock(exchange.mutex);
    exchange.done = true;
    exchange.ended.notify_all();
  }
};

// A helper that ends once `until` holds.
template <typename Until>
std::function<void()> HelperUntil(const std::shared_ptr<State>& state, Until until) {
  return [state, until] {
    state->ranOn = std::this_thread::get_id();
    while (!until(*state)) std::this_thread::sleep_for(1ms);
    state->Finish();
  };
}

std::function<void()> Cancel(const std::shared_ptr<State>& state) {
  return [state] { ++state->cancels; };
}

// Waits (a long while at most) for a helper that was left behind to end.
bool EndsOnItsOwn(State& state) {
  const Clock::time_point limit = Clock::now() + 30s;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(state.exchange.mutex);
      if (state.exchange.done) return true;
    }
    if (Clock::now() > limit) return false;
    std::this_thread::sleep_for(1ms);
  }
}

TEST(RunHelperWhilePumpingTest, WithoutAPumpTheWorkRunsOnTheCallingThread) {
  auto state = std::make_shared<State>();
  const HelperEnd end = RunHelperWhilePumping(state->exchange, HelperUntil(state, [](State&) { return true; }),
                                              {}, Cancel(state), Clock::now() + 10s, 10s, 1ms);
  EXPECT_EQ(end, HelperEnd::kDone);
  EXPECT_EQ(state->ranOn, std::this_thread::get_id());
  EXPECT_EQ(state->cancels.load(), 0);
}

// The helper ends only after the pump has run three times: it can only end
// if the pump runs while it is busy.
TEST(RunHelperWhilePumpingTest, AHelperDoneBeforeTheDeadlineIsNeverCancelled) {
  auto state = std::make_shared<State>();
  const HelperEnd end = RunHelperWhilePumping(
      state->exchange, HelperUntil(state, [](State& s) { return s.pumps.load() >= 3; }), [state] { ++state->pumps; },
      Cancel(state), Clock::now() + 30s, 10s, 1ms);
  EXPECT_EQ(end, HelperEnd::kDone);
  EXPECT_NE(state->ranOn, std::this_thread::get_id());
  EXPECT_EQ(state->cancels.load(), 0);
}

TEST(RunHelperWhilePumpingTest, AtTheDeadlineTheCancelRunsOnceAndAHelperThatEndsInTheGraceIsTold) {
  auto state = std::make_shared<State>();
  const HelperEnd end = RunHelperWhilePumping(
      state->exchange, HelperUntil(state, [](State& s) { return s.cancels.load() > 0; }), [state] { ++state->pumps; },
      Cancel(state), Clock::now(), 30s, 1ms);
  EXPECT_EQ(end, HelperEnd::kDoneAfterCancel);
  EXPECT_EQ(state->cancels.load(), 1);
}

TEST(RunHelperWhilePumpingTest, AHelperStillBusyAfterTheGraceIsLeftToEndOnItsOwn) {
  auto state = std::make_shared<State>();
  const HelperEnd end = RunHelperWhilePumping(
      state->exchange, HelperUntil(state, [](State& s) { return s.released.load(); }), [state] { ++state->pumps; },
      Cancel(state), Clock::now(), 20ms, 1ms);
  EXPECT_EQ(end, HelperEnd::kLeft);
  EXPECT_EQ(state->cancels.load(), 1);
  state->released = true;
  EXPECT_TRUE(EndsOnItsOwn(*state));
}

// A pump that throws cancels the request and passes the exception on at
// once, with the exchange's lock let go; the helper ends on its own.
TEST(RunHelperWhilePumpingTest, APumpThatThrowsCancelsAndLeavesTheHelperWithTheLockFree) {
  auto state = std::make_shared<State>();
  EXPECT_THROW((void)RunHelperWhilePumping(state->exchange,
                                           HelperUntil(state, [](State& s) { return s.released.load(); }),
                                           [] { throw std::runtime_error("handler"); }, Cancel(state),
                                           Clock::now() + 30s, 30s, 1ms),
               std::runtime_error);
  EXPECT_EQ(state->cancels.load(), 1);
  ASSERT_TRUE(state->exchange.mutex.try_lock());
  EXPECT_FALSE(state->exchange.done);
  state->exchange.mutex.unlock();
  state->released = true;
  EXPECT_TRUE(EndsOnItsOwn(*state));
}

}  // namespace
}  // namespace mimozabs
