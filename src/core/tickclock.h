// When the chase ticks: on every boundary of a clock of tmrCALL's interval counted
// from start-up, as a timer that never stopped would tick. A shell lets its timer
// sleep while nothing is drawn and wakes it on the next boundary, so a press is
// followed by its first tick when a running timer would have ticked, not a whole
// interval later. Every shell schedules its ticks by this one rule.
#pragma once

#include <chrono>

// The time from `sinceStart` (the time since start-up) to the first boundary
// strictly after it, in whole milliseconds rounded up: a timer set to it never
// fires before the boundary, so it never ticks twice for one, and a late timer
// is brought back onto the clock by the next call. `period` is above zero.
constexpr std::chrono::milliseconds untilNextTick(std::chrono::nanoseconds sinceStart,
                                                  std::chrono::milliseconds period) {
  const std::chrono::nanoseconds phase = ((sinceStart % period) + period) % period;  // 0 <= phase < period
  return std::chrono::ceil<std::chrono::milliseconds>(period - phase);
}
