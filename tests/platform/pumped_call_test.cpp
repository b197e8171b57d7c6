// A blocking call run while the window's messages keep running.
#include "platform/pumped_call.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace mimozabs {
namespace {

using namespace std::chrono_literals;

TEST(CallWhilePumpingTest, WithoutAPumpTheCallRunsOnTheCallingThread) {
  const auto caller = std::this_thread::get_id();
  std::thread::id ranOn;
  const std::error_code result = CallWhilePumping(
      [&] {
        ranOn = std::this_thread::get_id();
        return std::make_error_code(std::errc::io_error);
      },
      {});
  EXPECT_EQ(ranOn, caller);
  EXPECT_EQ(result, std::errc::io_error);
}

// The call blocks until the pump has run three times: it can only end if the
// pump runs while the call is still busy.
TEST(CallWhilePumpingTest, ThePumpRunsWhileTheCallBlocksAndItsResultComesBack) {
  std::atomic<int> pumps{0};
  const auto caller = std::this_thread::get_id();
  std::thread::id ranOn = caller;
  const std::error_code result = CallWhilePumping(
      [&] {
        ranOn = std::this_thread::get_id();
        while (pumps.load() < 3) std::this_thread::sleep_for(1ms);
        return std::make_error_code(std::errc::no_space_on_device);
      },
      [&] { ++pumps; }, 1ms);
  EXPECT_NE(ranOn, caller);
  EXPECT_GE(pumps.load(), 3);
  EXPECT_EQ(result, std::errc::no_space_on_device);
}

// A handler that throws from the pump leaves the wait, but only once the
// call has ended: nothing it uses is gone under it.
TEST(CallWhilePumpingTest, APumpThatThrowsLeavesOnlyAfterTheCallHasEnded) {
  std::atomic<bool> ended{false};
  EXPECT_THROW((void)CallWhilePumping(
                   [&] {
                     std::this_thread::sleep_for(30ms);
                     ended = true;
                     return std::error_code{};
                   },
                   [] { throw std::runtime_error("handler"); }, 1ms),
               std::runtime_error);
  EXPECT_TRUE(ended.load());
}

}  // namespace
}  // namespace mimozabs
