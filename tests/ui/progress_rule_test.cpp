// The progress bar's rule as both builds' windows follow it: how often the
// control hears of a position that the pass sets after every node, for pages
// of any size, on a clock that the test moves.
#include "ui/common/progress_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace mimozabs {
namespace {

using namespace std::chrono;
using Clock = ProgressBarRule::Clock;

constexpr int kWidth = 425;  // ProgressBar1 at 96 dots an inch

// A range of `nodes` run through as the page reader does (position 0, then
// one more per node), `step` apart, with a pump after every node.
struct PageRun {
  int told = 0;    // positions given to the control
  int last = -1;   // the last of them
};
PageRun ReadPage(ProgressBarRule& bar, int nodes, Clock::duration step, Clock::time_point& now) {
  PageRun run;
  const auto tell = [&] {
    ++run.told;
    run.last = bar.Shown();
  };
  bar.SetRange(0, nodes);
  tell();  // a range is always told, with the kept position
  if (bar.SetPosition(0, now)) tell();
  for (int node = 1; node <= nodes; ++node) {
    now += step;
    if (bar.SetPosition(node, now)) tell();
    if (bar.Due(now)) tell();
  }
  return run;
}

TEST(ProgressBarRuleTest, TheControlHearsAtMostAMoveAPixelAndAlwaysTheEnd) {
  struct Case {
    int nodes;
    Clock::duration step;
    int moves;  // told besides the range; -1: at most one per interval
  };
  const Case cases[] = {
      // Slower than the interval: every pixel that moves, no more.
      {10, 20ms, 10},
      {425, 20ms, 425},
      {5181, 20ms, kWidth},
      {100000, 20ms, kWidth},
      // Faster: no oftener than the interval allows, and the end.
      {5181, 1ms, -1},
      {1000000, 10us, -1},
      // No time at all between nodes (a fast machine): the first move and the end.
      {1000000, 0us, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.nodes << " nodes, " << duration_cast<microseconds>(c.step).count() << " us");
    ProgressBarRule bar(kWidth);
    Clock::time_point now{};
    now += 1h;
    const PageRun run = ReadPage(bar, c.nodes, c.step, now);
    EXPECT_EQ(run.last, c.nodes) << "the bar reaches its end";
    const int moves = run.told - 1;
    if (c.moves >= 0) {
      EXPECT_EQ(moves, c.moves);
    } else {
      const auto span = c.step * c.nodes;
      EXPECT_LE(moves, span / ProgressBarRule::kMinInterval + 2);
      EXPECT_GE(moves, 2);
    }
    EXPECT_LE(moves, kWidth);
  }
}

TEST(ProgressBarRuleTest, AMoveHeldBackIsToldAtAPumpOnceItsTimeHasCome) {
  ProgressBarRule bar(kWidth);
  Clock::time_point now{};
  now += 1h;
  bar.SetRange(0, 100);
  EXPECT_TRUE(bar.SetPosition(10, now));
  EXPECT_FALSE(bar.SetPosition(20, now + 5ms)) << "within the interval";
  EXPECT_FALSE(bar.Due(now + 10ms));
  EXPECT_TRUE(bar.Due(now + 15ms));
  EXPECT_EQ(bar.Shown(), 20);
  EXPECT_FALSE(bar.Due(now + 60ms)) << "told once";
  // Either end is told at once, back to the start as well.
  EXPECT_TRUE(bar.SetPosition(0, now + 16ms));
  EXPECT_TRUE(bar.SetPosition(100, now + 17ms));
}

TEST(ProgressBarRuleTest, KeepsThePositionInsideTheRangeAndARangeKeepsIt) {
  ProgressBarRule bar(kWidth);
  const Clock::time_point now = Clock::time_point{} + 1h;
  bar.SetRange(0, 16);
  bar.SetPosition(40, now);
  EXPECT_EQ(bar.Shown(), 16);
  bar.SetPosition(-3, now + 1s);
  EXPECT_EQ(bar.Shown(), 0);
  bar.SetPosition(9, now + 2s);
  bar.SetRange(0, 4);
  EXPECT_EQ(bar.Shown(), 4) << "the kept position, inside the new range";
  bar.SetRange(0, 0);
  EXPECT_FALSE(bar.SetPosition(7, now + 3s)) << "an empty range shows an empty bar";
  EXPECT_EQ(bar.Shown(), 0);
  // A wider bar (a higher DPI) moves more often, never more than a pixel's worth.
  ProgressBarRule wide(850);
  Clock::time_point later = now;
  const PageRun run = ReadPage(wide, 100000, 20ms, later);
  EXPECT_EQ(run.told - 1, 850);
}

}  // namespace
}  // namespace mimozabs
