// The main window's dialog commands, offscreen, with the dialogs answered from a
// script and pictures read by the real loader: File > Open, the brush colour and
// the Help menu.
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "picture_files.h"
#include "window/links.h"
#include "window_fixture.h"

namespace {

QImage solid(int w, int h, QRgb colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

}  // namespace

// Receives the addresses handed to the desktop.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> urls;

 public slots:
  void open(const QUrl& url) { urls << url; }
};

class CommandsTest : public QObject, WindowFixture {
  Q_OBJECT

 private slots:
  void init() { showWindow(); }
  void cleanup() { closeWindow(); }

  // The test's own folder holds no pictures, as an installed program's does not.
  void firstOpenStartsInThePicturesFolderWithTheBitmapFilter() {
    action("mnuFILEOPEN")->trigger();  // cancelled
    QCOMPARE(dialogs->openCalls.size(), std::size_t{1});
    const FakeDialogs::OpenCall& call = dialogs->openCalls[0];
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QCOMPARE(call.folder, QFileInfo(pictures).isDir() ? pictures : QDir::homePath());
    QCOMPARE(call.selected, 0);
    // The rows read as their descriptions; their patterns, after them, are matched
    // in any letter case, and "*.*" means every file. The first three keep their
    // places; the rows of formats Qt may read, and recordings, come before every file.
    QStringList rows = {"Windowsﾋﾞｯﾄﾏｯﾌﾟ(*.bmp) (*.bmp *.dib)", "GIF(*.gif) (*.gif)",
                        "JPEG(*.jpg) (*.jpg *.jpeg *.jpe *.jfif)", "PNG(*.png) (*.png)"};
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    if (readable.contains("webp")) rows << "WebP(*.webp) (*.webp)";
    if (readable.contains("tiff")) rows << "TIFF(*.tif) (*.tif *.tiff)";
    rows << "Mirvaneの記録(*.mirvane) (*.mirvane)" << "すべてのﾌｧｲﾙ(*.*) (*)";
    QCOMPARE(call.filters, rows);
    QVERIFY(window->isEnabled());
  }

  // A picture in the program's own folder, in any letter case, keeps the first
  // Open there.
  void firstOpenStartsInTheProgramsFolderWhenItHoldsPictures() {
    if (!inChild()) return passesInChild(QTest::currentTestFunction(), {"picture.JfIf"});
    action("mnuFILEOPEN")->trigger();  // cancelled
    QCOMPARE(dialogs->openCalls.back().folder, QCoreApplication::applicationDirPath());
  }

  void openSucceedsFailsAndIsCancelled() {
    const Snapshot start = snapshot();
    action("mnuFILEOPEN")->trigger();  // Cancel
    QCOMPARE(snapshot(), start);

    // A changed canvas: the open makes it count as unchanged.
    QTest::mouseClick(window->centralWidget(), Qt::LeftButton, {}, QPoint(200, 200));
    QVERIFY(state().blnMODIFIED);
    const QString picture = write(QStringLiteral("赤い絵.bmp"), encoded(solid(50, 40, qRgb(255, 0, 0)), "bmp"));
    open(picture);
    QVERIFY(dialogs->warned.isEmpty());
    const Canvas& canvas = window->form().canvas();
    QCOMPARE(canvas.pixel(0, 0), qRgb(255, 0, 0));
    QCOMPARE(canvas.pixel(49, 39), qRgb(255, 0, 0));
    QCOMPARE(canvas.pixel(50, 39), toRGB32(Canvas::kWhite));  // the back colour beside it
    QCOMPARE(canvas.pixel(399, 399), toRGB32(Canvas::kWhite));
    // The click's release took the first snapshot, the open the second.
    QCOMPARE(window->form().picIMGBUF(0).pixels, canvas.Image().pixels);
    QVERIFY(!state().blnBUFSEL);
    QVERIFY(!state().blnMODIFIED);
    QCOMPARE(QString::fromStdString(state().strLASTFILE), picture);  // Unicode end to end
    QVERIFY(window->isEnabled());
    QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);

    // While it works the hourglass is the program's cursor, since the window,
    // holding its input, is disabled; the failure box shows the ordinary pointer.
    Qt::CursorShape overTheBox = Qt::BitmapCursor;
    bool held = false;
    dialogs->whileWarning = [&](QWidget* parent) {
      overTheBox = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::BitmapCursor;
      held = !parent->window()->isEnabled();
    };
    const Snapshot opened = snapshot();
    open(write("broken.bmp", "BM no picture"));
    QCOMPARE(dialogs->warned, QStringList{"Mirvane|ファイルが開けません"});
    QCOMPARE(snapshot(), opened);
    QVERIFY(window->isEnabled());
    QCOMPARE(overTheBox, Qt::ArrowCursor);
    QVERIFY(held);
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
    // The next dialog still starts from the last file that opened.
    action("mnuFILEOPEN")->trigger();
    QCOMPARE(dialogs->openCalls.back().folder, dir.path());
  }

  void filterFollowsTheLastFilesEnding() {
    const QByteArray bmp = encoded(solid(4, 4, qRgb(0, 0, 255)), "bmp");  // read by content
    const std::pair<const char*, int> cases[] = {
        {"a.gif", 1}, {"b.GIF", 1}, {"c.jpg", 2}, {"d.jpeg", 2}, {"e.bmp", 0}, {"f.Jpg", 2}, {"g.png", 3}};
    for (const auto& [name, selected] : cases) {
      open(write(name, bmp));
      dialogs->files = {QString()};  // Cancel the next one
      action("mnuFILEOPEN")->trigger();
      QVERIFY2(dialogs->openCalls.back().selected == selected, name);
      QCOMPARE(dialogs->openCalls.back().folder, dir.path());
    }
  }

  void openThenUndoThenUndo() {
    const std::vector<std::uint32_t> before = window->form().canvas().Image().pixels;
    open(write("blue.bmp", encoded(solid(30, 30, qRgb(0, 0, 255)), "bmp")));
    const std::vector<std::uint32_t> opened = window->form().canvas().Image().pixels;
    action("mnuEDITUNDO")->trigger();
    QCOMPARE(window->form().canvas().Image().pixels, before);
    QVERIFY(state().blnMODIFIED);
    action("mnuEDITUNDO")->trigger();
    QCOMPARE(window->form().canvas().Image().pixels, opened);
  }

  // A picture larger than the window is kept whole, in the canvas and the slots.
  void largePictureIsKeptWhole() {
    open(write("large.bmp", encoded(solid(900, 700, qRgb(0, 128, 0)), "bmp")));
    const Canvas& canvas = window->form().canvas();
    QCOMPARE(canvas.ScaleWidth(), 400);
    QCOMPARE(canvas.Image().width, 900);
    QCOMPARE(canvas.pixel(899, 699), qRgb(0, 128, 0));
    QCOMPARE(window->form().picIMGBUF(1).width, 900);
  }

  void badPicturesChangeNothing_data() {
    QTest::addColumn<QString>("path");
    QVERIFY(QDir(dir.path()).mkpath("a folder.bmp"));
    QByteArray badHeader = encoded(solid(8, 8, qRgb(1, 2, 3)), "bmp");
    badHeader[28] = 7;  // bits a pixel
    QByteArray cut = encoded(solid(64, 64, qRgb(9, 9, 9)), "jpeg");
    cut.truncate(cut.size() / 2);
    QTest::newRow("empty file") << write("empty.bmp", {});
    QTest::newRow("text named .bmp") << write("text.bmp", "no picture at all\n");
    QTest::newRow("corrupted header") << write("header.bmp", badHeader);
    QTest::newRow("directory") << dir.filePath("a folder.bmp");
    // Opening a FIFO would wait for a writer that never comes.
    const QString fifo = dir.filePath("fifo.bmp");
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0 || QFileInfo(fifo).exists());
    QTest::newRow("fifo") << fifo;
    QTest::newRow("no such file") << dir.filePath("missing.gif");
    QTest::newRow("no read permission") << write("locked.bmp", encoded(solid(8, 8, qRgb(1, 2, 3)), "bmp"));
    QTest::newRow("gif claiming 60000 x 60000") << write("huge.gif", gifClaiming(60000, 60000));
    QTest::newRow("bmp claiming 60000 x 60000")
        << write("huge.bmp", rleBmp(60000, 60000, {qRgb(255, 0, 0)}, QByteArray("\x00\x01", 2)));
    QTest::newRow("truncated jpeg") << write("cut.jpg", cut);
    // Small enough as pictures, too large beside the canvas's 400 pixels the other
    // way: 400 x 67 000 000 and 170 000 x 400 pass the canvas's budget.
    QTest::newRow("bmp claiming 1 x 67 000 000")
        << write("tall.bmp", rleBmp(1, 67'000'000, {qRgb(255, 0, 0)}, QByteArray("\x00\x01", 2)));
    QTest::newRow("bmp claiming 170 000 x 1")
        << write("wide.bmp", rleBmp(170'000, 1, {qRgb(255, 0, 0)}, QByteArray("\x00\x01", 2)));
  }
  void badPicturesChangeNothing() {
    QFETCH(QString, path);
    if (path.endsWith("locked.bmp")) {
      if (::geteuid() == 0) QSKIP("root reads any file");
      QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    }
    open(write("good.bmp", encoded(solid(8, 8, qRgb(7, 7, 7)), "bmp")));
    QTest::mouseClick(window->centralWidget(), Qt::LeftButton, {}, QPoint(200, 200));  // modified
    const Snapshot before = snapshot();
    open(path);
    QCOMPARE(dialogs->warned, QStringList{"Mirvane|ファイルが開けません"});
    QCOMPARE(snapshot(), before);
  }

  void colourDialogOkCancelAndCustomColours() {
    const QColor green(0, 200, 0), orange(255, 128, 0);
    dialogs->colours = {QColor(255, 0, 0)};
    dialogs->editCustom = [&](std::array<QColor, 16>& custom) { custom[3] = green; };
    action("mnuLINECOL")->trigger();
    QCOMPARE(state().lngCOLOR, 0x0000FF);  // 0x00BBGGRR
    for (const QColor& c : dialogs->customShown[0]) QCOMPARE(c, QColor(Qt::white));
    QCOMPARE(state().lngCUSTCOL[3], 0x00C800);

    dialogs->editCustom = [&](std::array<QColor, 16>& custom) { custom[15] = orange; };
    action("mnuLINECOL")->trigger();  // Cancel: the colour stays, the custom colours are kept
    QCOMPARE(state().lngCOLOR, 0x0000FF);
    QCOMPARE(dialogs->customShown[1][3], green);
    QCOMPARE(state().lngCUSTCOL[15], 0x0080FF);
    QCOMPARE(window->windowTitle(), QStringLiteral("Mirvane - 5 : 5"));
  }

  void helpMenuOpensTheManualAndTheAboutWindow() {
    UrlCatcher catcher;
    for (const char* scheme : {"file", "http", "https"}) QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    action("mnuHELPDOC")->trigger();
    for (const char* scheme : {"file", "http", "https"}) QDesktopServices::unsetUrlHandler(scheme);
    QCOMPARE(catcher.urls, QList<QUrl>{linkAddress(Link::Manual)});
    action("mnuHELPVER")->trigger();
    QCOMPARE(dialogs->abouts, 1);
  }
};

QTEST_MAIN(CommandsTest)
#include "commands_test.moc"
