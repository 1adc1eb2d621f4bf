// Recordings in the window, offscreen: File > 記録を保存 writes the drawing's
// making, File > 開く opens it as its last picture with its whole history, and a
// recording that cannot be written or read says so and changes nothing. File >
// ｱﾆﾒｰｼｮﾝを書き出す writes the making as an animation, or nothing when cancelled.
#include <QAction>
#include <QClipboard>
#include <QMimeData>
#include <QProgressDialog>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <cmath>

#include "animation.h"
#include "fake_platform.h"
#include "pictures/recordings.h"
#include "recordingfile.h"
#include "window_fixture.h"

class RecordingsTest : public QObject, WindowFixture {
  Q_OBJECT

  void saveRecording(const QString& path) {
    dialogs->saves = {{path, 1}};
    action("mnuFILERECORD")->trigger();
  }

 private slots:
  void init() { showWindow(); }
  void cleanup() { closeWindow(); }

  void savedAndOpenedHoldsTheCanvasAndItsMaking() {
    const auto start = pixels();
    stroke({100, 300}, {160, 340});
    action("mnuLINEd")->trigger();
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
    action("mnuEDITCLR")->trigger();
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
    action("mnuLINEb")->trigger();
    stroke({300, 100}, {20, 50});
    window->resize(700, 500);
    QTRY_COMPARE_WITH_TIMEOUT(window->form().canvas().ScaleWidth(), 700, 10000);
    stroke({650, 400}, {500, 80});
    dialogs->saves = {{dir.filePath("saved.png"), 1}};
    action("mnuFILESAVE")->trigger();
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

  // ﾌｧｲﾙ > ｱﾆﾒｰｼｮﾝを書き出す: the speed is the row chosen; the file is the
  // animation of the making that the replay tool writes too.
  void theAnimationIsWrittenAtTheChosenSpeed() {
    stroke({100, 300}, {160, 340});
    stroke({300, 100}, {200, 50});
    dialogs->saves = {{dir.filePath("making"), 2}};
    action("mnuFILEANIMATION")->trigger();
    QVERIFY(dialogs->warned.isEmpty());
    QCOMPARE(dialogs->saveCalls.at(0).filters,
             (QStringList{"アニメーションPNG 1×(*.png) (*.png)", "アニメーションPNG 4×(*.png) (*.png)",
                          "アニメーションPNG 16×(*.png) (*.png)"}));
    QFile file(dir.filePath("making.png"));  // the ending added
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    const auto expected = animation::write(window->history(), 4).value();
    QCOMPARE(written, QByteArray(reinterpret_cast<const char*>(expected.data()), static_cast<qsizetype>(expected.size())));
    QCOMPARE(QImage(file.fileName()).convertToFormat(QImage::Format_RGB32).size(), QSize(window->form().canvas().width(), window->form().canvas().height()));

    // Into a folder that is not there: said so.
    dialogs->saves = {{dir.filePath("no such folder/x.png"), 1}};
    action("mnuFILEANIMATION")->trigger();
    QCOMPARE(dialogs->warned, QStringList{"Mirvane|ファイルを保存できません"});
  }

  // Cancelled in its progress dialog, the export writes nothing and says nothing.
  // The making is fifty minutes of a pen going round, so that even a fast machine
  // expects the export to outlast the dialog's delay and shows it; a recording of
  // it is opened, made without a window.
  void aCancelledExportWritesNothing() {
    FakePlatform platform;
    frmMAIN form(platform, Bitmap{400, 400, std::vector<std::uint32_t>(400 * 400, 0xFFFFFFFF)});
    History making;
    form.Form_Load();
    form.Form_Resize(400, 400);
    form.keepJournal(making);
    form.Form_MouseDown(kLeftButton, 0, 200, 200);
    for (int i = 0; i < 60000; ++i) {
      form.Form_MouseMove(kLeftButton, 0, static_cast<float>(200 + 150 * std::cos(i / 40.0)),
                          static_cast<float>(200 + 150 * std::sin(i / 37.0)));
      form.tmrCALL_Timer();
    }
    form.Form_MouseUp(kLeftButton, 0, 200, 200);
    const std::vector<std::uint8_t> bytes = recording::write(making.journals());
    QVERIFY(saveWhole(dir.filePath("long.mirvane"), bytes));
    open(dir.filePath("long.mirvane"));
    QVERIFY(dialogs->warned.isEmpty());

    dialogs->saves = {{dir.filePath("cancelled.png"), 1}};
    bool cancelled = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, window, [&] {
      if (auto* progress = window->findChild<QProgressDialog*>(); progress && progress->isVisible()) {
        progress->cancel();
        cancelled = true;
      }
    });
    watch.start(10);
    action("mnuFILEANIMATION")->trigger();
    QVERIFY(cancelled);
    QVERIFY(dialogs->warned.isEmpty());
    QVERIFY(!QFile::exists(dir.filePath("cancelled.png")));
  }

  // A recording dropped, or pasted as a file, opens as from the Open dialog,
  // known by its first bytes whatever its name: a file among others that are no
  // pictures, one without an ending.
  void aRecordingDroppedOrPastedOpensWithItsMaking() {
    stroke({100, 300}, {160, 340});
    stroke({300, 100}, {200, 50});
    const auto drawn = pixels();
    saveRecording(dir.filePath("dropped.mirvane"));
    QVERIFY(QFile::copy(dir.filePath("dropped.mirvane"), dir.filePath("pasted")));
    const QString notes = write("notes.txt", "not a picture\n");
    const auto files = [&](const QString& recording) {
      auto* data = new QMimeData;
      data->setUrls({QUrl::fromLocalFile(notes), QUrl::fromLocalFile(dir.filePath(recording))});
      return data;
    };
    const auto cleared = [&] {
      dialogs->answers = {Dialogs::Answer::Yes};
      action("mnuEDITCLR")->trigger();
      stroke({20, 20}, {390, 390});
      QVERIFY(pixels() != drawn);
    };

    cleared();
    const std::unique_ptr<QMimeData> dropped(files("dropped.mirvane"));
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, dropped.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, dropped.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    QTRY_COMPARE_WITH_TIMEOUT(pixels(), drawn, 10000);
    QCOMPARE(window->history().strokeEnds().size(), std::size_t{2});

    cleared();
    QApplication::clipboard()->setMimeData(files("pasted"));
    action("mnuEDITPASTE")->trigger();
    QCOMPARE(pixels(), drawn);
    QCOMPARE(window->history().strokeEnds().size(), std::size_t{2});
    QVERIFY2(dialogs->warned.isEmpty(), qPrintable(dialogs->warned.join(",")));
  }

  // A picture saved carries the picture and nothing of its making: after a stroke
  // drawn and rubbed out, the PNG holds only the chunks of a picture, the JPEG no
  // comment or application data besides its JFIF header, the BMP its header and
  // rows alone; none holds a recording.
  void aSavedPictureIsAPlainPicture_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("row");
    QTest::newRow("png") << "plain.png" << 0;
    QTest::newRow("bmp") << "plain.bmp" << 1;
    QTest::newRow("jpeg") << "plain.jpg" << 2;
  }
  void aSavedPictureIsAPlainPicture() {
    QFETCH(QString, name);
    QFETCH(int, row);
    stroke({100, 300}, {160, 340});
    action("mnuEDITERS")->trigger();
    stroke({100, 300}, {160, 340});
    dialogs->saves = {{dir.filePath(name), row}};
    action("mnuFILESAVE")->trigger();
    QVERIFY2(dialogs->warned.isEmpty(), qPrintable(dialogs->warned.join(",")));
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(!bytes.contains(QByteArray(reinterpret_cast<const char*>(recording::kMagic), sizeof recording::kMagic)));
    const auto u32 = [&](qsizetype at, bool big) {
      const auto b = [&](int i) { return static_cast<quint32>(static_cast<quint8>(bytes[at + i])); };
      return big ? b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3) : b(3) << 24 | b(2) << 16 | b(1) << 8 | b(0);
    };
    QStringList parts;  // the file's parts in order, to the end of the file
    if (name.endsWith(".png")) {
      for (qsizetype at = 8; at + 12 <= bytes.size(); at += 12 + u32(at, true)) {
        parts << QString::fromLatin1(bytes.mid(at + 4, 4));
        if (parts.back() == "IEND") QCOMPARE(at + 12, bytes.size());
      }
      parts.removeDuplicates();  // the picture's data may come in many IDAT chunks
      QCOMPARE(parts, (QStringList{"IHDR", "IDAT", "IEND"}));
    } else if (name.endsWith(".bmp")) {
      const QSize size = window->canvasWidget()->size();
      QCOMPARE(u32(2, false), static_cast<quint32>(bytes.size()));  // the file's size, as its header says
      QCOMPARE(u32(10, false) + (size.width() * 3 + 3) / 4 * 4 * size.height(), static_cast<quint32>(bytes.size()));
    } else {
      // Markers up to the scan, which runs to the end of the file.
      qsizetype at = 2;
      while (at + 4 <= bytes.size() && static_cast<quint8>(bytes[at]) == 0xFF) {
        const auto marker = static_cast<quint8>(bytes[at + 1]);
        const bool extra = marker == 0xFE || (marker >= 0xE1 && marker <= 0xEF);  // COM, APP1 to APP15
        QVERIFY2(!extra, qPrintable(QString::number(marker, 16)));
        if (marker == 0xDA) break;
        at += 2 + (static_cast<quint8>(bytes[at + 2]) << 8 | static_cast<quint8>(bytes[at + 3]));
      }
      QVERIFY(bytes.endsWith("\xFF\xD9"));
    }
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
