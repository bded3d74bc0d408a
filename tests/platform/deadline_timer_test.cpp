// The timer runs its task once its moment has come, not when the moment was
// moved away or dropped, and never after it is gone.
#include "platform/deadline_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "wait_until.h"

namespace dravel {
namespace {

using namespace std::chrono_literals;
using Clock = DeadlineTimer::Clock;

TEST(DeadlineTimer, RunsTheTaskOnceItsMomentHasCome) {
  std::atomic<int> runs{0};
  {
    DeadlineTimer timer([&] { ++runs; });
    timer.Arm(Clock::now() + 20ms);
    EXPECT_TRUE(test_support::WaitUntil([&] { return runs.load() == 1; }));
    timer.Arm(Clock::now() - 1s);  // a moment past: at once
    EXPECT_TRUE(test_support::WaitUntil([&] { return runs.load() == 2; }));
  }
  EXPECT_EQ(runs.load(), 2) << "each moment runs it once";
}

TEST(DeadlineTimer, OnlyTheLastMomentSetStandsAndADroppedOneNeverRuns) {
  std::atomic<int> runs{0};
  {
    DeadlineTimer timer([&] { ++runs; });
    timer.Arm(Clock::now() + 1h);
    timer.Disarm();
    timer.Arm(Clock::now() + 1h);
    timer.Arm(Clock::now());  // moved nearer: runs now, once
    EXPECT_TRUE(test_support::WaitUntil([&] { return runs.load() == 1; }));
    timer.Arm(Clock::now() + 1h);  // goes with the timer
  }
  EXPECT_EQ(runs.load(), 1);
}

TEST(DeadlineTimer, GoingWaitsForATaskThatRuns) {
  std::atomic<bool> started{false}, finished{false};
  {
    DeadlineTimer timer([&] {
      started = true;
      std::this_thread::sleep_for(50ms);
      finished = true;
    });
    timer.Arm(Clock::now());
    ASSERT_TRUE(test_support::WaitUntil([&] { return started.load(); }));
  }
  EXPECT_TRUE(finished.load());
}

}  // namespace
}  // namespace dravel
