// The chase timer of the Qt shell. While ticks are wanted it runs the tick on
// every boundary of the tick clock (tickclock.h), counted from start-up; at rest
// it is stopped, so that nothing wakes the program.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

class TickTimer : public QObject {
  Q_OBJECT

 public:
  // A monotonic time from some fixed point: the steady clock, or a test's own.
  using Clock = std::function<std::chrono::nanoseconds()>;
  static std::chrono::nanoseconds steadyNow();

  TickTimer(std::function<void()> tick, QObject* parent, Clock now = steadyNow);

  // The first call, at start-up, starts the clock. While `ticking`, the tick runs
  // on every boundary of `period`; a timer that already runs keeps its schedule.
  void set(std::chrono::milliseconds period, bool ticking);
  bool ticking() const { return ticking_; }

 private:
  void scheduleNext();

  std::function<void()> tick_;
  Clock now_;
  QTimer* timer_;  // single-shot, set to the next boundary each time
  std::optional<std::chrono::nanoseconds> start_;
  std::chrono::milliseconds period_{0};
  bool ticking_ = false;
};
