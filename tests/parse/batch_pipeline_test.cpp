// Items finished in batches, in order, on a helper thread once there is more
// than one batch.
#include "parse/batch_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace mimozabs {
namespace {

struct Collected {
  std::vector<int> values;
  std::vector<std::thread::id> threads;
};

// Commits `count` items numbered from 0 through a pipeline of batches of
// `batch`, then drains it.
Collected RunThrough(int count, std::size_t batch, int failAt = -1) {
  Collected out;
  BatchPipeline<int> pipeline(batch, [&](int* items, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      if (items[i] == failAt) throw std::runtime_error("finish failed");
      out.values.push_back(items[i]);
      out.threads.push_back(std::this_thread::get_id());
    }
  });
  for (int i = 0; i < count; ++i) {
    pipeline.Next() = i;
    pipeline.Commit({});
  }
  pipeline.Drain({});
  return out;
}

TEST(BatchPipelineTest, FinishesEveryItemInOrder) {
  struct Case {
    int count;
    std::size_t batch;
    bool helperThread;  // whether any item is finished off the calling thread
  } cases[] = {{0, 4, false}, {3, 4, false}, {4, 4, true}, {5, 4, true}, {1000, 7, true}, {1, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " items in batches of " + std::to_string(c.batch));
    const Collected got = RunThrough(c.count, c.batch);
    ASSERT_EQ(got.values.size(), static_cast<std::size_t>(c.count));
    for (int i = 0; i < c.count; ++i) EXPECT_EQ(got.values[i], i);
    bool off = false;
    for (const auto& id : got.threads) off = off || id != std::this_thread::get_id();
    EXPECT_EQ(off, c.helperThread);
  }
}

TEST(BatchPipelineTest, AFailingFinishIsRaisedByDrainAfterTheItemsBeforeIt) {
  for (const int failAt : {2, 500}) {
    SCOPED_TRACE(failAt);
    Collected out;
    BatchPipeline<int> pipeline(8, [&](int* items, std::size_t n) {
      for (std::size_t i = 0; i < n; ++i) {
        if (items[i] == failAt) throw std::runtime_error("finish failed");
        out.values.push_back(items[i]);
      }
    });
    bool raised = false;
    try {
      for (int i = 0; i < 1000; ++i) {
        pipeline.Next() = i;
        pipeline.Commit({});
      }
      pipeline.Drain({});
    } catch (const std::runtime_error&) {
      raised = true;
    }
    EXPECT_TRUE(raised);
    ASSERT_EQ(out.values.size(), static_cast<std::size_t>(failAt));
    for (int i = 0; i < failAt; ++i) EXPECT_EQ(out.values[i], i);
    // Draining again raises it again and never waits for the stopped helper.
    EXPECT_THROW(pipeline.Drain({}), std::runtime_error);
  }
}

// The batch is finished only once the pump has run three times: Drain must
// run it, on the calling thread, while it waits. A wait that never pumps
// gives up at a generous deadline and fails instead of hanging.
TEST(BatchPipelineTest, WaitingRunsThePump) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::atomic<bool> release{false};
  std::atomic<bool> gaveUp{false};
  BatchPipeline<int> pipeline(1, [&](int*, std::size_t) {
    while (!release) {
      if (std::chrono::steady_clock::now() > deadline) {
        gaveUp = true;
        return;
      }
      std::this_thread::yield();
    }
  });
  const std::thread::id caller = std::this_thread::get_id();
  int pumps = 0;
  bool pumpedElsewhere = false;
  const auto pump = [&] {
    if (std::this_thread::get_id() != caller) pumpedElsewhere = true;
    if (++pumps == 3) release = true;
  };
  pipeline.Next() = 1;
  pipeline.Commit(pump);
  pipeline.Drain(pump);
  EXPECT_FALSE(gaveUp) << "the wait ran the pump " << pumps << " times in 30 s";
  EXPECT_GE(pumps, 3);
  EXPECT_FALSE(pumpedElsewhere);
}

TEST(BatchPipelineTest, ItemObjectsAreReused) {
  // A slot handed out again keeps its string's buffer: of 200 items in
  // batches of 2, only the few objects ever made arrive without one.
  std::vector<std::string> finished;
  BatchPipeline<std::string> pipeline(2, [&](std::string* items, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) finished.push_back(items[i]);
  });
  int fresh = 0;
  for (int i = 0; i < 200; ++i) {
    std::string& slot = pipeline.Next();
    if (slot.capacity() < 100) {
      ++fresh;
      slot.reserve(100);
    }
    slot = std::to_string(i);
    pipeline.Commit({});
  }
  pipeline.Drain({});
  ASSERT_EQ(finished.size(), 200u);
  EXPECT_EQ(finished.back(), "199");
  EXPECT_LT(fresh, 50);
}

}  // namespace
}  // namespace mimozabs
