// The shell's chase timer on a fake clock: when it wakes after a press, that it
// keeps to the clock from tick to tick, and that it sleeps at rest.
#include <QtTest>

#include "window/ticktimer.h"

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

class TickTimerTest : public QObject {
  Q_OBJECT

  nanoseconds now{};
  int ticks = 0;
  std::function<void()> duringTick;  // what the clock does while a tick runs
  TickTimer* timer = nullptr;

  QTimer* sleeper() const { return timer->findChild<QTimer*>("tmrCALL"); }

 private slots:
  void init() {
    now = 1234567ns;  // the clock's own zero is no boundary
    ticks = 0;
    duringTick = [] {};
    timer = new TickTimer(
        [this] {
          ++ticks;
          duringTick();
        },
        nullptr, [this] { return now; });
    timer->set(50ms, false);  // start-up: the chase runs, nothing is drawn
  }
  void cleanup() { delete timer; }

  // A press 0, 10, 30 or 49 ms after a boundary tick is followed by its first
  // tick on the next boundary, as with a timer that never stopped.
  void firstTickAfterAPressComesOnTheNextBoundary_data() {
    QTest::addColumn<int>("boundary");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("wait");
    for (const int boundary : {1, 4, 1000})
      for (const int after : {0, 10, 30, 49})
        QTest::addRow("%d ms after boundary %d", after, boundary) << boundary << after << 50 - after;
  }
  void firstTickAfterAPressComesOnTheNextBoundary() {
    QFETCH(int, boundary);
    QFETCH(int, after);
    QFETCH(int, wait);
    now += milliseconds(boundary * 50 + after);
    timer->set(50ms, true);
    QVERIFY(sleeper()->isActive());
    QCOMPARE(sleeper()->intervalAsDuration(), milliseconds(wait));
  }

  // After each tick the timer is set to the next boundary, however late the tick
  // came or long it took.
  void eachTickSetsTheNextBoundary() {
    now += 49ms;  // 1 ms before boundary 1, the timer fires for real
    timer->set(50ms, true);
    // The first tick comes 1 ms late and takes 7 ms; the fake clock then stands.
    duringTick = [this] {
      if (ticks == 1) now += 1ms + 1ms + 7ms;
    };
    QTRY_VERIFY(ticks >= 1);
    QCOMPARE(sleeper()->intervalAsDuration(), 42ms);
    QVERIFY(sleeper()->isActive());
  }

  // Asked again while it runs, the timer keeps its schedule; at rest it sleeps.
  void runsOnlyWhileTicksAreWanted() {
    now += 10ms;
    timer->set(50ms, true);
    now += 5ms;
    timer->set(50ms, true);  // a release of another button during the stroke
    QCOMPARE(sleeper()->intervalAsDuration(), 40ms);
    timer->set(50ms, false);
    QVERIFY(!sleeper()->isActive());
    QVERIFY(!timer->ticking());
  }
};

QTEST_MAIN(TickTimerTest)
#include "ticktimer_test.moc"
