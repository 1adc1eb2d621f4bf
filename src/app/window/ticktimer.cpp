// The chase timer: a single-shot timer set to the next boundary of the tick clock
// after every tick, so that a late tick never delays the ones after it.
#include "window/ticktimer.h"

#include "tickclock.h"

std::chrono::nanoseconds TickTimer::steadyNow() { return std::chrono::steady_clock::now().time_since_epoch(); }

TickTimer::TickTimer(std::function<void()> tick, QObject* parent, Clock now)
    : QObject(parent), tick_(std::move(tick)), now_(std::move(now)), timer_(new QTimer(this)) {
  timer_->setObjectName(QStringLiteral("tmrCALL"));
  timer_->setSingleShot(true);
  timer_->setTimerType(Qt::PreciseTimer);
  connect(timer_, &QTimer::timeout, this, [this] {
    tick_();
    scheduleNext();
  });
}

void TickTimer::set(std::chrono::milliseconds period, bool ticking) {
  if (!start_) start_ = now_();
  const bool newPeriod = period != period_;
  period_ = period;
  ticking_ = ticking;
  if (!ticking_)
    timer_->stop();
  else if (!timer_->isActive() || newPeriod)
    scheduleNext();
}

void TickTimer::scheduleNext() {
  if (ticking_ && period_.count() > 0) timer_->start(untilNextTick(now_() - *start_, period_));
}
