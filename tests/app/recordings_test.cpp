// Recordings in the window, offscreen: File > 記録を保存 writes the drawing's
// making, File > 開く opens it as its last picture with its whole history, and a
// recording that cannot be written or read says so and changes nothing.
#include <QAction>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "fake_dialogs.h"
#include "platform/qtplatform.h"
#include "window/canvaswidget.h"
#include "window/mainwindow.h"

class RecordingsTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;
  FakeDialogs* dialogs = nullptr;
  MainWindow* window = nullptr;

  QAction* action(MainWindow* w, const char* name) const { return w->findChild<QAction*>(name); }
  std::vector<std::uint32_t> pixels() const { return window->form().canvas().Image().pixels; }

  // A stroke that has changed the canvas before it ends.
  void stroke(QPoint from, QPoint to) {
    const auto before = pixels();
    QTest::mousePress(window->canvasWidget(), Qt::LeftButton, {}, from);
    QTest::mouseMove(window->canvasWidget(), to);
    QTRY_VERIFY_WITH_TIMEOUT(pixels() != before, 10000);
    QTest::mouseRelease(window->canvasWidget(), Qt::LeftButton, {}, to);
  }
  void saveRecording(const QString& path) {
    dialogs->saves = {{path, 1}};
    action(window, "mnuFILERECORD")->trigger();
  }
  void open(const QString& path) {
    dialogs->files = {path};
    action(window, "mnuFILEOPEN")->trigger();
  }

 private slots:
  void init() {
    QVERIFY(dir.isValid());
    dialogs = new FakeDialogs;
    window = new MainWindow(QtPlatform::maker(*dialogs));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
  }
  void cleanup() {
    delete window;
    delete dialogs;
  }

  void savedAndOpenedHoldsTheCanvasAndItsMaking() {
    const auto start = pixels();
    stroke({100, 300}, {160, 340});
    window->findChild<QAction*>("mnuLINEd")->trigger();
    stroke({300, 100}, {200, 50});
    const auto drawn = pixels();
    saveRecording(dir.filePath("絵の記録"));
    QVERIFY(dialogs->warned.isEmpty());
    QCOMPARE(dialogs->saveCalls.at(0).filters, QStringList{"Mirvaneの記録(*.mirvane) (*.mirvane)"});
    const QString file = dir.filePath("絵の記録.mirvane");  // the ending added
    QVERIFY(QFile::exists(file));
    stroke({20, 20}, {390, 390});  // not in the recording

    // Opened over a new drawing: the canvas becomes the recording's last picture,
    // the drawing before it goes to the undo slot, and the history is the recording's.
    dialogs->answers = {Dialogs::Answer::Yes};
    action(window, "mnuEDITCLR")->trigger();
    QVERIFY(pixels() != drawn);
    open(file);
    QVERIFY2(dialogs->warned.isEmpty(), qPrintable(dialogs->warned.join(",")));
    QCOMPARE(pixels(), drawn);
    History& history = window->history();
    QCOMPARE(history.strokeEnds().size(), std::size_t{2});
    QCOMPARE(history.at(0).canvas.toBitmap(toRGB32(Canvas::kWhite)).pixels, start);
    // The history goes on from the open.
    const std::size_t opened = history.steps();
    stroke({50, 50}, {80, 120});
    QVERIFY(history.steps() > opened);
    QCOMPARE(history.at(history.steps()).canvas.toBitmap(toRGB32(Canvas::kWhite)).pixels, pixels());
    QCOMPARE(history.at(opened).canvas.toBitmap(toRGB32(Canvas::kWhite)).pixels, drawn);
  }

  void aRecordingThatCannotBeWrittenSaysSoAndKeepsTheOldFile() {
    stroke({100, 300}, {160, 340});
    const QString kept = dir.filePath("kept.mirvane");
    saveRecording(kept);
    QFile before(kept);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray old = before.readAll();
    before.close();
    stroke({300, 100}, {200, 50});
    QVERIFY(QDir(dir.path()).mkdir("a folder.mirvane"));
    for (const QString& path : {dir.filePath("no such folder/x.mirvane"), dir.filePath("a folder.mirvane")}) {
      dialogs->warned.clear();
      saveRecording(path);
      QCOMPARE(dialogs->warned, QStringList{"Mirvane|ファイルを保存できません"});
    }
    QVERIFY(before.open(QIODevice::ReadOnly));
    QCOMPARE(before.readAll(), old);
  }

  // The program's own PNG of the canvas and the one the replay tool makes of the
  // recording, without a window, are the same picture.
  void theReplayToolGivesThePictureTheProgramSaves() {
    stroke({100, 300}, {160, 340});
    window->findChild<QAction*>("mnuLINEb")->trigger();
    stroke({300, 100}, {20, 50});
    window->resize(700, 500);
    QTRY_COMPARE_WITH_TIMEOUT(window->form().canvas().ScaleWidth(), 700, 10000);
    stroke({650, 400}, {500, 80});
    dialogs->saves = {{dir.filePath("saved.png"), 1}};
    window->findChild<QAction*>("mnuFILESAVE")->trigger();
    saveRecording(dir.filePath("making"));
    QVERIFY(dialogs->warned.isEmpty());
    QProcess tool;
    tool.start(MIRVANE_REPLAY, {dir.filePath("making.mirvane"), "--png", dir.filePath("replayed.png")});
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), 0);
    const QImage saved(dir.filePath("saved.png")), replayed(dir.filePath("replayed.png"));
    QVERIFY(!saved.isNull());
    QCOMPARE(replayed.convertToFormat(QImage::Format_RGB32), saved.convertToFormat(QImage::Format_RGB32));
  }

  // Cut short, or damaged within, whatever its name: refused, and nothing changes.
  void aBadRecordingIsRefusedAndChangesNothing() {
    stroke({100, 300}, {160, 340});
    const QString good = dir.filePath("good.mirvane");
    saveRecording(good);
    QFile file(good);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    stroke({300, 100}, {200, 50});
    const auto drawn = pixels();
    const std::size_t steps = window->history().steps();
    QByteArray damaged = bytes;
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x40);
    for (const auto& [name, content] : {std::pair{"cut.mirvane", bytes.left(bytes.size() - 5)},
                                        std::pair{"damaged.png", damaged}}) {
      QFile bad(dir.filePath(name));
      QVERIFY(bad.open(QIODevice::WriteOnly));
      bad.write(content);
      bad.close();
      dialogs->warned.clear();
      open(bad.fileName());
      QCOMPARE(dialogs->warned, QStringList{"Mirvane|ファイルが開けません"});
      QCOMPARE(pixels(), drawn);
    }
    // The history has the failed opens as calls, and nothing else changed.
    QVERIFY(window->history().steps() > steps);
    QCOMPARE(window->history().at(steps).canvas.toBitmap(toRGB32(Canvas::kWhite)).pixels, drawn);
  }
};

QTEST_MAIN(RecordingsTest)
#include "recordings_test.moc"
