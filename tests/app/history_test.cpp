// The history window, offscreen: the slider shows the canvas of a moment in the
// main window without changing the drawing, its keys go to the start, to now and
// from stroke to stroke, ここから描く makes the moment the canvas as one change
// that Ctrl+Z takes back, and closing shows the canvas as it was.
#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QtTest>

#include "pictures/bitmaps.h"
#include "window/historywindow.h"
#include "window_fixture.h"

class HistoryTest : public QObject, WindowFixture {
  Q_OBJECT

  // What the main window shows, as canvas pixels.
  QImage shown() const {
    QImage image = window->canvasWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1);
    return image.scaled(window->canvasWidget()->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  }
  QImage visible(const Bitmap& canvas) const {
    const QSize size = window->canvasWidget()->size();
    return wrapBitmap(canvas).copy(0, 0, size.width(), size.height());
  }

 private slots:
  void init() { showWindow(); }
  void cleanup() { closeWindow(); }

  void showsMomentsChangesNothingAndDrawsFromOne() {
    const Bitmap start = window->form().canvas().Image();
    stroke({100, 300}, {160, 340});
    const Bitmap afterFirst = window->form().canvas().Image();
    stroke({300, 100}, {200, 50});
    const Bitmap now = window->form().canvas().Image();
    const std::vector<std::uint8_t> before = [&] {
      std::vector<std::uint8_t> out;
      journal::Writer w(out);
      journal::writeCheckpoint(w, window->form().checkpoint());
      return out;
    }();

    action("mnuEDITHISTORY")->trigger();
    auto* history = window->findChild<HistoryWindow*>("historyWindow");
    QVERIFY(history);
    QVERIFY(QTest::qWaitForWindowExposed(history));
    QCOMPARE(history->windowTitle(), QStringLiteral("履歴"));
    auto* slider = history->findChild<QSlider*>("historySlider");
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), slider, 10000);
    QCOMPARE(slider->value(), slider->maximum());

    QTest::keyClick(slider, Qt::Key_Home);
    QCOMPARE(slider->value(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(shown(), visible(start), 10000);
    QTest::keyClick(slider, Qt::Key_Right);  // the first stroke's end
    QCOMPARE(static_cast<std::size_t>(slider->value()), window->history().strokeEnds().at(0));
    QTRY_COMPARE_WITH_TIMEOUT(shown(), visible(afterFirst), 10000);
    QTest::keyClick(slider, Qt::Key_End);
    QTRY_COMPARE_WITH_TIMEOUT(shown(), visible(now), 10000);
    // Now is the second stroke's end; the arrow goes back to the first's.
    QCOMPARE(static_cast<std::size_t>(slider->value()), window->history().strokeEnds().at(1));
    QTest::keyClick(slider, Qt::Key_Left);
    QCOMPARE(static_cast<std::size_t>(slider->value()), window->history().strokeEnds().at(0));
    // Looking back changed nothing.
    std::vector<std::uint8_t> after;
    journal::Writer w(after);
    journal::writeCheckpoint(w, window->form().checkpoint());
    QVERIFY(after == before);

    // ここから描く, then Ctrl+Z: the canvas from before comes back.
    history->findChild<QPushButton*>("historyDrawHere")->click();
    QCOMPARE(pixels(), afterFirst.pixels);
    QTRY_COMPARE_WITH_TIMEOUT(shown(), visible(afterFirst), 10000);
    action("mnuEDITUNDO")->trigger();
    QCOMPARE(pixels(), now.pixels);

    // Escape closes the window; the main window shows its canvas again.
    QTest::keyClick(slider, Qt::Key_Home);
    QTRY_COMPARE_WITH_TIMEOUT(shown(), visible(start), 10000);
    QTest::keyClick(slider, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!history->isVisible(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(shown(), visible(now), 10000);
    QCOMPARE(pixels(), now.pixels);
  }

  // Played, the slider runs to now and stops there.
  void playsToNow() {
    stroke({100, 300}, {160, 340});
    action("mnuEDITHISTORY")->trigger();
    auto* history = window->findChild<HistoryWindow*>("historyWindow");
    auto* slider = history->findChild<QSlider*>("historySlider");
    history->findChild<QComboBox*>("historySpeed")->setCurrentIndex(2);  // 16x
    QTest::keyClick(slider, Qt::Key_Home);
    history->findChild<QPushButton*>("historyPlay")->click();
    QTRY_VERIFY_WITH_TIMEOUT(slider->value() > 0, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(slider->value(), slider->maximum(), 20000);
    QCOMPARE(history->findChild<QPushButton*>("historyPlay")->text(), QStringLiteral("再生"));
  }

  // The history window goes where it hides nothing of the main window, on the
  // first side with room: right, left, below, above.
  void besideTheMainWindow_data() {
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QPoint>("placed");
    const QRect screen(0, 0, 1024, 768);
    QTest::newRow("right") << screen << QRect(100, 100, 400, 400) << QPoint(508, 100);
    QTest::newRow("left") << screen << QRect(500, 100, 400, 400) << QPoint(70, 100);
    QTest::newRow("below, centred on a small screen") << screen << QRect(312, 163, 402, 442) << QPoint(312, 613);
    QTest::newRow("above") << screen << QRect(312, 300, 402, 460) << QPoint(312, 192);
    QTest::newRow("no room: right, on the screen") << screen << QRect(312, 20, 402, 700) << QPoint(602, 20);
    QTest::newRow("a second screen") << QRect(1024, 0, 1024, 768) << QRect(1124, 100, 400, 400) << QPoint(1532, 100);
  }
  void besideTheMainWindow() {
    QFETCH(QRect, area);
    QFETCH(QRect, main);
    QFETCH(QPoint, placed);
    QCOMPARE(besideWindow(main, QSize(422, 100), area), placed);
  }
};

QTEST_MAIN(HistoryTest)
#include "history_test.moc"
