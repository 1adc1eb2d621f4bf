// Keeping and sharing drawings in the real window, offscreen: Save As written to
// real files, copy and paste through the real clipboard, drops as Qt delivers
// them. The dialogs are answered from a script.
#include <sys/resource.h>
#include <unistd.h>

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QMimeData>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <functional>

#include "picture_files.h"
#include "pictures/bitmaps.h"
#include "window_fixture.h"

namespace {

// A picture with something in every part: a save that drops rows or columns, or
// swaps colour channels, shows.
QImage colourful(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 96));
  return image;
}

// The mean difference of the colour channels, 0 to 255.
double meanDifference(const QImage& a, const QImage& b) {
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (3.0 * a.width() * a.height());
}

// Picture bytes as another program's clipboard offers them: the platform
// clipboard also hands them out decoded by Qt, in any format Qt reads.
class ForeignPictureData : public QMimeData {
 public:
  ForeignPictureData(QString type, QByteArray bytes) : type_(std::move(type)), bytes_(std::move(bytes)) {}
  QStringList formats() const override { return {type_, QStringLiteral("application/x-qt-image")}; }

 protected:
  QVariant retrieveData(const QString& type, QMetaType) const override {
    if (type == type_) return bytes_;
    if (type == QLatin1String("application/x-qt-image")) return QImage::fromData(bytes_);
    return {};
  }

 private:
  QString type_;
  QByteArray bytes_;
};

}  // namespace

class ShareTest : public QObject, WindowFixture {
  Q_OBJECT

  QImage canvas() const {
    const Bitmap image = window->form().canvas().Image();
    return wrapBitmap(image).copy();
  }
  QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  void draw() {
    QWidget* surface = window->centralWidget();
    QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(60, 60));
    QTest::mouseMove(surface, QPoint(200, 120));
    // The pen chases the pointer on the timer; a few of its steps draw enough.
    QTRY_VERIFY(state().sngPX >= 75);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(200, 120));
  }
  // Save As with writes past a number of bytes failing, as on a full disk.
  void saveOnAFullDisk(const QString& path, rlim_t bytes) {
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    limit.rlim_cur = bytes;
    std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limit);
    saveAs(path);
    setrlimit(RLIMIT_FSIZE, &saved);
  }
  // Save As, answered with a typed name and a row: 0 PNG, 1 BMP, 2 JPEG.
  void saveAs(const QString& path, int row = 0) {
    dialogs->saves = {{path, row}};
    action("mnuFILESAVE")->trigger();
  }
  void paste(QMimeData* data) {
    QApplication::clipboard()->setMimeData(data);
    action("mnuEDITPASTE")->trigger();
  }
 private slots:
  void init() { showWindow(); }
  void cleanup() {
    closeWindow();
    QApplication::clipboard()->clear();
  }

  // The whole canvas is written, also the part the window does not show.
  void savedFileReadsBackAsTheCanvas_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("row");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("png") << "絵.png" << 0 << QByteArray("png");
    QTest::newRow("bmp") << "picture.bmp" << 1 << QByteArray("bmp");
    QTest::newRow("jpeg") << "photo.jpeg" << 2 << QByteArray("jpeg");
    QTest::newRow("bmp by its typed ending") << "typed.BMP" << 0 << QByteArray("bmp");
    QTest::newRow("png row, no ending") << "plain" << 0 << QByteArray("png");
    QTest::newRow("jpeg row, no ending") << "plain" << 2 << QByteArray("jpeg");
  }
  void savedFileReadsBackAsTheCanvas() {
    QFETCH(QString, name);
    QFETCH(int, row);
    QFETCH(QByteArray, format);
    open(write("wide.png", encoded(colourful(640, 420), "png")));
    draw();
    QVERIFY(state().blnMODIFIED);
    saveAs(dir.filePath(name), row);
    QVERIFY(dialogs->warned.isEmpty());
    const QString written = QFileInfo(name).suffix().isEmpty()
                                ? dir.filePath(name + (format == "png" ? ".png" : ".jpg"))
                                : dir.filePath(name);
    QImageReader reader(written);
    QCOMPARE(reader.format(), format);
    const QImage saved = reader.read().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(saved.size(), QSize(640, 420));
    if (format == "jpeg") {
      // Lossy: the pen's one-pixel line rings. Saved at quality 90 the colours are
      // off by half a step on average (0.50); at 80 it would be 0.63, at 40 1.7.
      const double mean = meanDifference(saved, canvas());
      QVERIFY2(mean < 0.6, qPrintable(QString::number(mean)));
    } else {
      QCOMPARE(saved, canvas());
    }
    QVERIFY(!state().blnMODIFIED);
    // The next save starts where this one went.
    action("mnuFILESAVE")->trigger();
    QCOMPARE(dialogs->saveCalls.back().folder, dir.path());
  }

  void saveDialogRowsAndFirstFolder() {
    action("mnuFILESAVE")->trigger();  // Cancel
    const FakeDialogs::OpenCall& call = dialogs->saveCalls.at(0);
    QCOMPARE(call.filters, QStringList({"PNG(*.png) (*.png)", "Windowsﾋﾞｯﾄﾏｯﾌﾟ(*.bmp) (*.bmp)",
                                        "JPEG(*.jpg) (*.jpg *.jpeg)"}));
    QCOMPARE(call.selected, 0);
    QCOMPARE(dialogs->saveEndings.at(0), QStringList({"png", "bmp", "jpg"}));
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QCOMPARE(call.folder, QFileInfo(pictures).isDir() ? pictures : QDir::homePath());
  }

  // Every failure shows the message and loses nothing: the canvas stays changed,
  // and a file that was there stays whole.
  void failedSaveLosesNothing_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("unknown ending") << dir.filePath("drawing.xyz");
    QTest::newRow("missing folder") << dir.filePath("no such folder/drawing.png");
    QTest::newRow("a folder by that name") << dir.filePath("taken.png");
    QTest::newRow("a file as the folder") << dir.filePath("old.png/drawing.png");
    QTest::newRow("disk full half-way") << dir.filePath("old.png");
    QTest::newRow("a small full filesystem") << dir.filePath("full/old.png");
    QTest::newRow("folder without write permission") << dir.filePath("locked/drawing.png");
  }
  void failedSaveLosesNothing() {
    QFETCH(QString, path);
    QVERIFY(QDir(dir.path()).mkpath("taken.png"));
    const QByteArray old = encoded(colourful(8, 8), "png");
    write("old.png", old);
    draw();
    const Snapshot before = snapshot();
    const QString tag = QTest::currentDataTag();

    if (tag == "disk full half-way") {
      // The new file is far larger than what the disk takes.
      QVERIFY(encoded(canvas(), "png").size() > 4 * old.size());
      saveOnAFullDisk(path, static_cast<rlim_t>(2 * old.size()));
    } else if (tag == "a small full filesystem") {
      // A filesystem of its own, filled but for a few blocks: the last buffered
      // block of the new file is the one that fails.
      if (::geteuid() != 0) QSKIP("mounting a filesystem needs root");
      QVERIFY(QDir(dir.path()).mkdir("full"));
      const QString where = dir.filePath("full");
      QVERIFY(encoded(canvas(), "png").size() % 16384 != 0);
      QCOMPARE(QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", where}), 0);
      const auto unmount = qScopeGuard([&] { QProcess::execute("umount", {where}); });
      write("full/old.png", old);
      QFile filler(dir.filePath("full/filler"));
      QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
      while (filler.write(QByteArray(1024, 'x')) == 1024) {}
      filler.close();
      // Room for the new file's whole buffers of 16 KiB but not for its last part,
      // which is written only when the file is committed.
      const qint64 size = encoded(canvas(), "png").size();
      QFile::resize(filler.fileName(), filler.size() - size / 16384 * 16384);
      saveAs(path);
      QCOMPARE(read(path), old);
      QCOMPARE(QDir(dir.filePath("full")).entryList(QDir::Files), (QStringList{"filler", "old.png"}));
    } else if (tag == "folder without write permission") {
      // Root writes anywhere, so root runs this row as nobody.
      if (::geteuid() == 0 && !inChild()) return passesInChild(QTest::currentTestFunction() + (":" + tag), {}, 65534);
      QVERIFY(QDir(dir.path()).mkdir("locked"));
      QVERIFY(QFile::setPermissions(dir.filePath("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
      saveAs(path);
    } else {
      saveAs(path);
    }

    QCOMPARE(dialogs->warned, QStringList{"Mirvane|ファイルを保存できません"});
    QCOMPARE(snapshot(), before);
    QCOMPARE(read(dir.filePath("old.png")), old);
    QCOMPARE(QDir(dir.path()).entryList({"drawing*", "old.png.*"}, QDir::Files), QStringList());
    QVERIFY(!QFile::exists(dir.filePath("locked/drawing.png")));
    QVERIFY(QFileInfo(dir.filePath("taken.png")).isDir());
  }

  // Save, change, save: closing asks only in between.
  void closingAsksOnlyAfterAChangeSinceTheSave() {
    draw();
    saveAs(dir.filePath("one.png"));
    QVERIFY(window->close());
    QVERIFY(dialogs->asked.isEmpty());
    window->show();
    draw();
    QVERIFY(!window->close());  // No keeps it open
    QCOMPARE(dialogs->asked.size(), 1);
    saveAs(dir.filePath("one.png"));
    QVERIFY(window->close());
    QCOMPARE(dialogs->asked.size(), 1);
  }

  // The clipboard gets the whole canvas as a picture, offered as PNG, BMP and
  // JPEG and encoded once a format is asked for; pasting it back after clearing
  // brings the drawing back, and undo the cleared canvas.
  void copyAndPasteRoundTrip() {
    open(write("wide.png", encoded(colourful(640, 420), "png")));
    draw();
    const QImage drawn = canvas();
    action("mnuEDITCOPY")->trigger();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    QCOMPARE(copied->formats(), QStringList({"image/png", "image/bmp", "image/jpeg"}));
    for (const char* format : {"image/png", "image/bmp"})
      QCOMPARE(QImage::fromData(copied->data(format)).convertToFormat(QImage::Format_RGB32), drawn);
    QCOMPARE(QImage::fromData(copied->data("image/jpeg")).size(), drawn.size());
    const QByteArray once = copied->data("image/png");
    QCOMPARE(copied->data("image/png").constData(), once.constData());  // kept, not encoded again

    dialogs->answers = {Dialogs::Answer::Yes};
    action("mnuEDITCLR")->trigger();
    const QImage cleared = canvas();
    QVERIFY(cleared != drawn);
    action("mnuEDITPASTE")->trigger();
    QCOMPARE(canvas(), drawn);
    QVERIFY(!state().blnMODIFIED);
    QVERIFY(dialogs->warned.isEmpty());
    action("mnuEDITUNDO")->trigger();
    QCOMPARE(canvas(), cleared);
    QVERIFY(state().blnMODIFIED);
  }

  // What other programs put on the clipboard: encoded picture data, or a list of
  // files of which the first picture opens.
  void pasteFromOtherPrograms() {
    auto* data = new QMimeData;
    data->setData("image/png", encoded(colourful(30, 20), "png"));
    paste(data);
    QCOMPARE(canvas().copy(0, 0, 30, 20), colourful(30, 20));
    QCOMPARE(canvas().pixel(30, 0), toRGB32(Canvas::kWhite));
    QCOMPARE(state().strLASTFILE, std::string());

    const QString notes = write("notes.txt", "not a picture\n");
    const QString picture = write("絵.bmp", encoded(colourful(50, 10), "bmp"));
    data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(notes), QUrl::fromLocalFile(picture), QUrl::fromLocalFile(notes)});
    paste(data);
    QCOMPARE(canvas().copy(0, 0, 50, 10), colourful(50, 10));
    QCOMPARE(QString::fromStdString(state().strLASTFILE), picture);
    QVERIFY(dialogs->warned.isEmpty());

    // Files offered with picture data (a file manager's preview of them): the
    // file opens, whole, rather than the preview.
    data = new QMimeData;
    QImage preview(50, 10, QImage::Format_RGB32);
    preview.fill(qRgb(0, 0, 0));
    data->setData("image/png", encoded(preview, "png"));
    data->setUrls({QUrl::fromLocalFile(write("絵2.bmp", encoded(colourful(50, 10).mirrored(true, false), "bmp")))});
    paste(data);
    QCOMPARE(canvas().copy(0, 0, 50, 10), colourful(50, 10).mirrored(true, false));
    QVERIFY(QString::fromStdString(state().strLASTFILE).endsWith(QStringLiteral("絵2.bmp")));
  }

  // Nothing usable does nothing; unusable picture data gives the message. Both
  // lose nothing.
  void pasteOfNothingOrOfABadPicture_data() {
    QTest::addColumn<std::function<QMimeData*()>>("make");
    QTest::addColumn<bool>("message");
    QTest::newRow("text") << std::function<QMimeData*()>([] {
      auto* d = new QMimeData;
      d->setText("hello");
      return d;
    }) << false;
    QTest::newRow("a file that is no picture") << std::function<QMimeData*()>([this] {
      auto* d = new QMimeData;
      d->setUrls({QUrl::fromLocalFile(write("notes.txt", "text\n"))});
      return d;
    }) << false;
    QTest::newRow("gif claiming 60000 x 60000") << std::function<QMimeData*()>([] {
      auto* d = new QMimeData;
      d->setData("image/gif", gifClaiming(60000, 60000));
      return d;
    }) << true;
    QTest::newRow("cut-short jpeg") << std::function<QMimeData*()>([] {
      auto* d = new QMimeData;
      d->setData("image/jpeg", encoded(colourful(64, 64), "jpeg").left(300));
      return d;
    }) << true;
    QTest::newRow("svg, which Qt would decode") << std::function<QMimeData*()>([] {
      return new ForeignPictureData(QStringLiteral("image/svg+xml"),
                                    "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'/>");
    }) << true;
    QTest::newRow("a decoded picture past the canvas budget") << std::function<QMimeData*()>([] {
      auto* d = new QMimeData;
      QImage tall(1, static_cast<int>(Canvas::kMaxPixels / 400 + 1), QImage::Format_RGB32);
      tall.fill(Qt::red);
      d->setImageData(tall);
      return d;
    }) << true;
  }
  void pasteOfNothingOrOfABadPicture() {
    QFETCH(std::function<QMimeData*()>, make);
    QFETCH(bool, message);
    draw();
    const Snapshot before = snapshot();
    paste(make());
    QCOMPARE(dialogs->warned, message ? QStringList{"Mirvane|ファイルが開けません"} : QStringList());
    QCOMPARE(snapshot(), before);
  }

  // A drag is taken only when it carries a picture; the drop opens it once the
  // drop is over.
  void dropOpensAPictureFileOrPictureData() {
    const QString picture = write("drop.png", encoded(colourful(40, 30), "png"));
    const QString notes = write("notes.txt", "text\n");
    auto drop = [&](const QMimeData& data) {
      QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(window, &enter);
      if (!enter.isAccepted()) return false;
      QDropEvent dropped(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(window, &dropped);
      QCoreApplication::processEvents();
      return dropped.isAccepted();
    };

    QMimeData text;
    text.setText("hello");
    QMimeData onlyNotes;
    onlyNotes.setUrls({QUrl::fromLocalFile(notes)});
    const Snapshot before = snapshot();
    QVERIFY(!drop(text));
    QVERIFY(!drop(onlyNotes));
    QCOMPARE(snapshot(), before);

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(notes), QUrl::fromLocalFile(picture), QUrl::fromLocalFile(notes)});
    QVERIFY(drop(files));
    QCOMPARE(canvas().copy(0, 0, 40, 30), colourful(40, 30));
    QCOMPARE(QString::fromStdString(state().strLASTFILE), picture);

    QMimeData data;
    data.setData("image/bmp", encoded(colourful(25, 35), "bmp"));
    QVERIFY(drop(data));
    QCOMPARE(canvas().copy(0, 0, 25, 35), colourful(25, 35));
    QCOMPARE(canvas().pixel(25, 0), toRGB32(Canvas::kWhite));
    action("mnuEDITUNDO")->trigger();
    QCOMPARE(canvas().copy(0, 0, 40, 30), colourful(40, 30));

    QMimeData huge;
    huge.setData("image/gif", gifClaiming(60000, 60000));
    const Snapshot opened = snapshot();
    QVERIFY(drop(huge));
    QCOMPARE(dialogs->warned, QStringList{"Mirvane|ファイルが開けません"});
    QCOMPARE(snapshot(), opened);
  }

  // A drop is taken as a copy whatever the source proposes, so a source that
  // carries out a move never deletes the user's file; a source that offers
  // nothing but a move is refused.
  void dropsAreCopies() {
    const QString picture = write("copied.png", encoded(colourful(20, 10), "png"));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(picture)});
    const Qt::DropActions copyOrMove = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(QPoint(100, 100), copyOrMove, &files, Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(enter.proposedAction(), Qt::MoveAction);  // what a source that moves proposes
    QCoreApplication::sendEvent(window, &enter);
    QVERIFY(enter.isAccepted());
    QCOMPARE(enter.dropAction(), Qt::CopyAction);
    QDragMoveEvent move(QPoint(120, 100), copyOrMove, &files, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(window, &move);
    QVERIFY(move.isAccepted());
    QCOMPARE(move.dropAction(), Qt::CopyAction);
    QDropEvent dropped(QPointF(120, 100), copyOrMove, &files, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(window, &dropped);
    QVERIFY(dropped.isAccepted());
    QCOMPARE(dropped.dropAction(), Qt::CopyAction);
    QTRY_COMPARE(canvas().copy(0, 0, 20, 10), colourful(20, 10));

    QDragEnterEvent moveOnly(QPoint(100, 100), Qt::MoveAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &moveOnly);
    QVERIFY(!moveOnly.isAccepted());
  }
};

QTEST_MAIN(ShareTest)
#include "share_test.moc"
