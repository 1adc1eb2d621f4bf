// The tick clock on a fake clock: the first tick after a press, and a timer that
// keeps to the clock however late it fires.
#include <gtest/gtest.h>

#include <chrono>

#include "tickclock.h"

namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

constexpr std::chrono::milliseconds kPeriod = 50ms;

// A press some time after the tick on boundary n is followed by its first tick on
// boundary n + 1: a press on the boundary itself comes after that tick.
TEST(TickClock, FirstTickAfterAPressComesOnTheNextBoundary) {
  const nanoseconds afterTick[] = {0ms, 10ms, 30ms, 49ms, 300us, 49ms + 999us};
  for (const long long boundary : {0LL, 1LL, 7LL, 1'000'003LL}) {
    for (const nanoseconds after : afterTick) {
      const nanoseconds press = boundary * kPeriod + after;
      const nanoseconds tick = press + untilNextTick(press, kPeriod);
      const nanoseconds next = (boundary + 1) * kPeriod;
      SCOPED_TRACE(testing::Message() << "boundary " << boundary << ", press " << after.count() << " ns after it");
      EXPECT_GE(tick, next);
      EXPECT_LT(tick, next + 1ms);  // whole milliseconds, rounded up
    }
  }
}

// Re-armed after every tick, a timer that fires up to a millisecond late still
// ticks once on every boundary: lateness never adds up, and rounding up never
// lands a tick just before a boundary, which would tick twice for it.
TEST(TickClock, ALateTimerStaysOnTheClock) {
  nanoseconds now = 12ms + 345us;  // a press
  for (long long n = 1; n <= 2000; ++n) {
    const nanoseconds late = (n * 7919 % 1000) * 1us;
    now += untilNextTick(now, kPeriod) + late;
    ASSERT_GE(now, n * kPeriod) << "tick " << n;
    ASSERT_LT(now, n * kPeriod + 2ms) << "tick " << n;
  }
}

// Another interval makes another clock.
TEST(TickClock, FollowsThePeriod) {
  EXPECT_EQ(untilNextTick(0ms, 20ms), 20ms);
  EXPECT_EQ(untilNextTick(45ms, 20ms), 15ms);
  EXPECT_EQ(untilNextTick(59ms + 1us, 20ms), 1ms);
}

}  // namespace
