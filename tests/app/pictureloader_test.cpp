// Opening picture files: good pictures of each format, files that are no picture
// or must not be decoded, and pictures cut short.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "picture_files.h"
#include "pictures/bitmaps.h"
#include "pictures/jpegfile.h"
#include "pictures/pictureloader.h"
#include "pictures/pngfile.h"

namespace {

constexpr std::int32_t kGreen = 0x00FF00;  // back colour, 0x00BBGGRR; no test picture uses it
constexpr std::int32_t kMagenta = 0xFF00FF;

// 64 x 64 in four flat quarters, split on JPEG's 16-pixel blocks so that the
// quarters stay flat after compression.
QImage quarters() {
  QImage image(64, 64, QImage::Format_RGB32);
  const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(255, 255, 255), qRgb(128, 128, 0)};
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) image.setPixel(x, y, colours[(y / 32) * 2 + x / 32]);
  return image;
}

// Gradients and stripes, so that no stretch of a file is filler.
QImage busy(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x * 255 / width, 40 + (x ^ y) % 160, y * 255 / height));
  return image;
}

bool similar(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Freed heap blocks of a picture's sizes, filled with 0x01, so that a decoder
// handing back memory it never wrote shows 0x01 bytes rather than an earlier
// picture's pixels.
void dirtyTheHeap(QSize size) {
  const auto pixels = static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(size.height());
  std::vector<std::unique_ptr<char[]>> blocks;
  for (int i = 0; i < 8; ++i)
    for (const std::size_t bytes : {pixels, pixels * 4}) {
      blocks.emplace_back(new char[bytes]);
      std::memset(blocks.back().get(), 1, bytes);
    }
}

}  // namespace

class PictureLoaderTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(dir_.isValid()); }
  void opensGoodPictures_data();
  void opensGoodPictures();
  void opensBmpsOfEveryLayout_data();
  void opensBmpsOfEveryLayout();
  void refusesWhatIsNoPicture_data();
  void refusesWhatIsNoPicture();
  void refusesFormatsWeDoNotOpen_data();
  void budgetCountsTheCanvasBeside_data();
  void budgetCountsTheCanvasBeside();
  void refusesFormatsWeDoNotOpen();
  void cutShortPicturesShowNothingStale_data();
  void cutShortPicturesShowNothingStale();
  void decodersTakeOnlyTheSizeChecked();

 private:
  QString write(const QString& name, const QByteArray& bytes) {
    QFile file(dir_.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(name));
    return file.fileName();
  }

  // A listening local socket with a name in the folder.
  QString socketFile() {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(dir_.filePath("socket.bmp"));
    std::strncpy(address.sun_path, name.constData(), sizeof address.sun_path - 1);
    socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket_, 1) != 0)
      qFatal("cannot make a socket");
    return QString::fromLocal8Bit(name);
  }

  QTemporaryDir dir_;
  int socket_ = -1;
};

void PictureLoaderTest::opensGoodPictures_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QImage>("expected");  // as it must look over the back colour
  QTest::addColumn<int>("tolerance");

  const QImage picture = quarters();
  const QImage indexed = picture.convertToFormat(QImage::Format_Indexed8);
  QImage overGreen = picture;  // the bottom-right quarter transparent
  QImage withHole = picture.convertToFormat(QImage::Format_ARGB32);
  for (int y = 32; y < 64; ++y)
    for (int x = 32; x < 64; ++x) {
      withHole.setPixel(x, y, 0);
      overGreen.setPixel(x, y, toRGB32(kGreen));
    }
  QCOMPARE(indexed.colorCount(), 4);

  QTest::newRow("bmp 24-bit") << write("picture.bmp", encoded(picture, "bmp")) << picture << 0;
  QTest::newRow("bmp with a palette") << write("palette.bmp", encoded(indexed, "bmp")) << picture << 0;
  QTest::newRow("jpeg") << write("picture.jpg", encoded(picture, "jpeg")) << picture << 12;
  QTest::newRow("png") << write("picture.png", encoded(picture, "png")) << picture << 0;
  QTest::newRow("png with transparency") << write("hole.png", encoded(withHole, "png")) << overGreen << 0;
  QTest::newRow("gif") << write("picture.gif", gif(indexed)) << picture << 0;
  const int lastIndex = indexed.pixelIndex(63, 63);
  QTest::newRow("gif with a transparent colour") << write("hole.gif", gif(indexed, lastIndex)) << overGreen << 0;
  QTest::newRow("japanese name") << write(QStringLiteral("お絵かき.bmp"), encoded(picture, "bmp")) << picture << 0;
  QTest::newRow("bmp named .jpg") << write("misnamed.jpg", encoded(picture, "bmp")) << picture << 0;
  // Read where Qt has their plugins, as the Open dialog offers them.
  const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
  if (writable.contains("webp")) QTest::newRow("webp") << write("picture.webp", encoded(picture, "webp")) << picture << 12;
  if (writable.contains("tiff")) QTest::newRow("tiff") << write("good.tif", encoded(picture, "tiff")) << picture << 0;

  // The bottom row in red, then end of picture: the rest is never decoded.
  QImage bottomRow(64, 64, QImage::Format_RGB32);
  bottomRow.fill(toRGB32(kGreen));
  for (int x = 0; x < 64; ++x) bottomRow.setPixel(x, 63, qRgb(255, 0, 0));
  QTest::newRow("run-length bmp ending early")
      << write("early.bmp", rleBmp(64, 64, {qRgb(255, 0, 0), qRgb(0, 0, 255)}, QByteArray("\x40\x00\x00\x00\x00\x01", 6)))
      << bottomRow << 0;
}

void PictureLoaderTest::opensGoodPictures() {
  QFETCH(QString, path);
  QFETCH(QImage, expected);
  QFETCH(int, tolerance);

  dirtyTheHeap(expected.size());
  const std::optional<TiledImage> tiles = loadPictureFile(path, kGreen);
  QVERIFY(tiles.has_value());
  const std::optional<Bitmap> loaded = tiles->toBitmap(toRGB32(kGreen));
  QCOMPARE(QSize(loaded->width, loaded->height), expected.size());
  QCOMPARE(loaded->pixels.size(), static_cast<std::size_t>(expected.width() * expected.height()));
  const QImage image = wrapBitmap(*loaded);
  for (const QPoint p : {QPoint(0, 0), QPoint(16, 16), QPoint(48, 16), QPoint(63, 0), QPoint(0, 63),
                         QPoint(16, 48), QPoint(48, 48), QPoint(63, 63)}) {
    const QRgb got = image.pixel(p);
    if (!similar(got, expected.pixel(p), tolerance))
      QFAIL(qPrintable(QString("at (%1, %2): %3, expected %4")
                           .arg(p.x())
                           .arg(p.y())
                           .arg(got, 8, 16, QChar('0'))
                           .arg(expected.pixel(p), 8, 16, QChar('0'))));
  }
  // The core takes every pixel as 0xFFRRGGBB.
  for (const std::uint32_t pixel : loaded->pixels) QCOMPARE(pixel >> 24, 0xFFu);
  if (tolerance == 0) QCOMPARE(image, expected.convertToFormat(QImage::Format_RGB32));
}

// Every depth, both row orders, with and without run-length coding: odd sizes
// (rows padded, the last byte of a row half used), repeats for the runs and
// stretches of differing pixels for the absolute mode.
void PictureLoaderTest::opensBmpsOfEveryLayout_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QImage>("expected");

  QList<QRgb> palette;
  for (int i = 0; i < 256; ++i) palette << qRgb(i, (i * 7 + 60) % 256, 255 - i / 2);
  const struct {
    int bits;
    bool runLength;
    int colours;
  } layouts[] = {{1, false, 2}, {4, false, 16}, {4, true, 16}, {8, false, 256}, {8, true, 256}, {24, false, 256}, {32, false, 256}};
  for (const auto& layout : layouts) {
    QImage indexed(13, 7, QImage::Format_Indexed8);
    indexed.setColorTable(palette.mid(0, layout.colours));
    for (int y = 0; y < indexed.height(); ++y)
      for (int x = 0; x < indexed.width(); ++x)
        indexed.setPixel(x, y, static_cast<uint>((x < 6 ? x / 3 + y : x * 37 + y * 11) % layout.colours));
    const QImage expected = indexed.convertToFormat(QImage::Format_RGB32);
    for (const bool topDown : {false, true})
      QTest::addRow("%d-bit%s, %s", layout.bits, layout.runLength ? " run-length" : "",
                    topDown ? "top row first" : "bottom row first")
          << bmp(indexed, layout.bits, topDown, layout.runLength) << expected;
  }
}

void PictureLoaderTest::opensBmpsOfEveryLayout() {
  QFETCH(QByteArray, bytes);
  QFETCH(QImage, expected);
  const std::optional<TiledImage> loaded = loadPictureFile(write("layout.bmp", bytes), kGreen);
  QVERIFY(loaded.has_value());
  const Bitmap flat = loaded->toBitmap(toRGB32(kGreen));
  QCOMPARE(wrapBitmap(flat), expected);
}

void PictureLoaderTest::refusesWhatIsNoPicture_data() {
  QTest::addColumn<QString>("path");

  QByteArray badHeader = encoded(quarters(), "bmp");
  badHeader[28] = 7;  // bits a pixel
  QByteArray damagedPng = encoded(busy(64, 64), "png");
  for (qsizetype at = damagedPng.size() / 2; at < damagedPng.size() / 2 + 16; ++at) damagedPng[at] = static_cast<char>(~damagedPng[at]);
  QVERIFY(QDir(dir_.path()).mkdir("folder.bmp"));
  QFile unreadable(write("unreadable.bmp", encoded(quarters(), "bmp")));
  QVERIFY(unreadable.setPermissions(QFileDevice::Permissions()));

  QTest::newRow("empty file") << write("empty.bmp", {});
  QTest::newRow("text named .bmp") << write("text.bmp", "This is no picture.\n");
  QTest::newRow("bmp with a broken header") << write("broken.bmp", badHeader);
  QTest::newRow("png with damaged data") << write("damaged.png", damagedPng);
  QTest::newRow("tiff header, no picture") << write("picture.tif", QByteArray("II*\0\x08\0\0\0", 8).append(64, '\0'));
  QTest::newRow("folder") << dir_.filePath("folder.bmp");
  // Not regular files: refused at once, without waiting for a writer or reading
  // for ever.
  const QString fifo = dir_.filePath("fifo.bmp");
  QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  QTest::newRow("fifo without a writer") << fifo;
  QTest::newRow("endless device") << QStringLiteral("/dev/zero");
  QTest::newRow("socket") << socketFile();
  QTest::newRow("no such file") << dir_.filePath("missing.bmp");
  QTest::newRow("unreadable file") << unreadable.fileName();
  // Small files whose headers claim pictures far too big: refused from the
  // header, before anything that size is allocated. 60000 x 60000 (13 GiB as
  // RGB32) is past Qt's own sanity limits too; 16000 x 16000 (1 GiB) is not.
  QTest::newRow("gif claiming 60000 x 60000") << write("huge.gif", gifClaiming(60000, 60000));
  QTest::newRow("bmp claiming 60000 x 60000")
      << write("huge.bmp", rleBmp(60000, 60000, {qRgb(255, 0, 0)}, QByteArray("\x00\x01", 2)));
  QTest::newRow("bmp claiming 16000 x 16000")
      << write("big.bmp", rleBmp(16000, 16000, {qRgb(255, 0, 0)}, QByteArray("\x00\x01", 2)));
}

void PictureLoaderTest::refusesWhatIsNoPicture() {
  QFETCH(QString, path);
  if (QByteArray(QTest::currentDataTag()) == "unreadable file" && ::geteuid() == 0)
    QSKIP("root reads any file");
  QVERIFY(!loadPictureFile(path, kGreen).has_value());
}

// Pictures that an installed Qt plugin decodes but we do not open: refused by
// what the bytes are, whatever the name says, from a file and as data.
void PictureLoaderTest::refusesFormatsWeDoNotOpen_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::newRow("svg") << QByteArray(
      "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'><rect width='8' height='8' fill='red'/></svg>");
  QTest::newRow("ico") << encoded(quarters().scaled(16, 16), "ico");
}

void PictureLoaderTest::refusesFormatsWeDoNotOpen() {
  QFETCH(QByteArray, bytes);
  QVERIFY2(!QImage::fromData(bytes).isNull(), "Qt cannot decode it here: its plugin is missing (scripts/setup)");
  QVERIFY(!loadPictureData(bytes, kGreen).has_value());
  QVERIFY(!loadPictureFile(write("named-as-ours.png", bytes), kGreen).has_value());
}

// The canvas takes a picture beside what it holds, so the budget counts both: a
// picture that fits alone is refused where it would grow the canvas past it, as
// encoded data and as a picture decoded already. It counts whole tiles, too.
void PictureLoaderTest::budgetCountsTheCanvasBeside_data() {
  QTest::addColumn<QSize>("picture");
  QTest::addColumn<QSize>("canvas");
  QTest::addColumn<bool>("opens");
  QTest::addColumn<QByteArray>("format");
  QTest::newRow("alone") << QSize(10, 8193) << QSize() << true << QByteArray("png");
  QTest::newRow("within the canvas's height") << QSize(10, 8192) << QSize(8192, 8192) << true << QByteArray("png");
  QTest::newRow("one row past the canvas") << QSize(10, 8193) << QSize(8192, 8192) << false << QByteArray("png");
  QTest::newRow("one column past the canvas") << QSize(8193, 10) << QSize(8192, 8192) << false << QByteArray("png");
  // Whole tiles are held: two rows across 2 M columns take 64 rows of tiles.
  // (BMP, as PNG stops at a million columns.)
  QTest::newRow("few rows, too wide in tiles") << QSize(1 << 21, 2) << QSize() << false << QByteArray("bmp");
  QTest::newRow("a tile high, wide within the budget") << QSize(1 << 16, 64) << QSize() << true << QByteArray("bmp");
}

void PictureLoaderTest::budgetCountsTheCanvasBeside() {
  QFETCH(QSize, picture);
  QFETCH(QSize, canvas);
  QFETCH(bool, opens);
  QFETCH(QByteArray, format);
  QImage image(picture, QImage::Format_RGB32);
  image.fill(qRgb(255, 0, 0));
  QCOMPARE(loadPictureData(encoded(image, format), kGreen, canvas).has_value(), opens);
  QCOMPARE(loadPictureImage(image, kGreen, canvas).has_value(), opens);
}

void PictureLoaderTest::cutShortPicturesShowNothingStale_data() {
  QTest::addColumn<QByteArray>("whole");
  QTest::addColumn<qsizetype>("dataStart");  // where the pixel data begins
  QTest::addColumn<int>("tolerance");

  const QImage picture = busy(256, 256);
  const QByteArray bmp24 = encoded(picture, "bmp");
  const QByteArray bmp8 = encoded(picture.convertToFormat(QImage::Format_Indexed8), "bmp");
  const QByteArray jpeg = encoded(picture, "jpeg");
  QImage stripes(256, 256, QImage::Format_Indexed8);
  stripes.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(255, 255, 255), qRgb(128, 128, 0)});
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) stripes.setPixel(x, y, static_cast<uint>((x / 8 + y / 4) % 4));

  QTest::newRow("bmp 24-bit") << bmp24 << static_cast<qsizetype>(littleEndian32(bmp24, 10)) << 0;
  QTest::newRow("bmp with a palette") << bmp8 << static_cast<qsizetype>(littleEndian32(bmp8, 10)) << 0;
  const QByteArray topDown = bmp(picture.convertToFormat(QImage::Format_Indexed8), 24, true);
  QTest::newRow("bmp top row first") << topDown << static_cast<qsizetype>(littleEndian32(topDown, 10)) << 0;
  QTest::newRow("gif") << gif(stripes) << qsizetype{6 + 7 + 12 + 10 + 1} << 0;
  // Neighbouring rows are blended when JPEG colour is scaled up, so rows next to
  // the cut may differ from the whole picture's.
  QTest::newRow("jpeg") << jpeg << jpeg.indexOf("\xFF\xDA") << 48;
}

void PictureLoaderTest::cutShortPicturesShowNothingStale() {
  QFETCH(QByteArray, whole);
  QFETCH(qsizetype, dataStart);
  QFETCH(int, tolerance);
  QVERIFY(dataStart > 0 && dataStart < whole.size());

  const QString path = write("whole", whole);
  const std::optional<TiledImage> referenceTiles = loadPictureFile(path, kMagenta);
  QVERIFY(referenceTiles.has_value());
  const std::optional<Bitmap> reference = referenceTiles->toBitmap(toRGB32(kMagenta));

  const QString cut = write("cut", whole.left((dataStart + whole.size()) / 2));
  dirtyTheHeap({reference->width, reference->height});
  const std::optional<TiledImage> tiles = loadPictureFile(cut, kGreen);
  if (!tiles) return;  // refusing is one right answer
  const std::optional<Bitmap> loaded = tiles->toBitmap(toRGB32(kGreen));

  // The other: what the file holds, and the back colour exactly where it ends.
  QCOMPARE(QSize(loaded->width, loaded->height), QSize(reference->width, reference->height));
  const QRgb green = toRGB32(kGreen);
  std::size_t missing = 0;
  for (std::size_t i = 0; i < loaded->pixels.size(); ++i) {
    const QRgb got = loaded->pixels[i];
    if (got == green) {
      ++missing;
    } else if (!similar(got, reference->pixels[i], tolerance)) {
      QFAIL(qPrintable(QString("pixel %1 is %2: neither the picture's %3 nor the back colour")
                           .arg(i)
                           .arg(got, 8, 16, QChar('0'))
                           .arg(reference->pixels[i], 8, 16, QChar('0'))));
    }
  }
  QVERIFY2(missing > 0, "the missing part must show the back colour");
}

// PNG and JPEG files are decoded as they are read, after their size was checked
// against the budget: a file that says another size by then (changed in
// between) is refused before anything is decoded.
void PictureLoaderTest::decodersTakeOnlyTheSizeChecked() {
  const QImage picture = busy(64, 48);
  for (const char* format : {"png", "jpeg"}) {
    QByteArray bytes = encoded(picture, format);
    for (const QSize size : {QSize(64, 48), QSize(65, 48), QSize(64, 47)}) {
      QBuffer device(&bytes);
      device.open(QIODevice::ReadOnly);
      const auto tiles = QByteArray(format) == "png" ? readPng(device, size, 0xFF00FF00u) : readJpeg(device, size, 0xFF00FF00u);
      QCOMPARE(tiles.has_value(), size == picture.size());
      if (tiles) QCOMPARE(QSize(tiles->width(), tiles->height()), size);
    }
  }
}

QTEST_MAIN(PictureLoaderTest)
#include "pictureloader_test.moc"
