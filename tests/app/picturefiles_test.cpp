// Picture files written row by row from the tiles: what Qt's readers make of
// them is the canvas, pixel for pixel, and a JPEG is the one Qt's own writer
// would have made of the same canvas.
#include <png.h>

#include <QBuffer>
#include <QDirIterator>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csetjmp>
#include <cstdio>
#include <functional>

#include <jpeglib.h>

#include "pictures/bitmaps.h"
#include "pictures/jpegfile.h"
#include "pictures/pictureloader.h"
#include "pictures/picturewriter.h"
#include "pictures/pngfile.h"

namespace {

// The back colour in Qt's 0xAARRGGBB layout, opaque green. It fills the rows never written and
// whatever transparency uncovers.
constexpr std::uint32_t kBack = 0xFF00FF00;

// Gradients and stripes over the rows written; the rows below them, never
// written, are the back colour.
TiledImage patterned(int width, int height, int rowsWritten) {
  // Rows from rowsWritten up to height never reach writeRow, so they keep kBack. For example, the
  // size {130, 131, 64} leaves rows 64 to 130 in the back colour.
  TileWriter writer(width, height, kBack);
  std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
  for (int y = 0; y < rowsWritten; ++y) {
    // Red follows x, blue follows y, and green is 40 plus (x XOR y) % 160, so 40..199. At x=2, y=1
    // of a 3 x 2 picture this gives red 170, green 43 and blue 127. std::max keeps a zero height
    // from dividing by zero.
    for (int x = 0; x < width; ++x)
      row[static_cast<std::size_t>(x)] = qRgb(x * 255 / width, 40 + (x ^ y) % 160, y * 255 / std::max(height, 1));
    writer.writeRow(row.data());
  }
  // finish is called on an rvalue, so the writer is used up here and takes no more rows.
  return std::move(writer).finish();
}

QImage decoded(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  // Converting to RGB32 makes the comparison independent of the format the reader chose. A failed
  // read gives a null image, whose size then fails the size check.
  return QImageReader(&buffer).read().convertToFormat(QImage::Format_RGB32);
}

// A device that takes a given number of bytes and refuses the rest.
class FullDevice : public QIODevice {
 public:
  // The device opens itself write-only, so writePicture can write to it as given.
  explicit FullDevice(qint64 room) : room_(room) { open(QIODevice::WriteOnly); }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char*, qint64 count) override {
    // A write larger than the room left is refused whole with -1, and room_ stays as it was. A
    // later, smaller write can still succeed.
    if (count > room_) return -1;
    room_ -= count;
    return count;
  }

 private:
  qint64 room_;
};

// What Qt's reader makes of the bytes, drawn over the back colour: how every
// picture was opened before it was read by rows.
QImage byQtReader(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  const QImage image = QImageReader(&buffer).read();
  if (image.isNull()) return {};
  QImage over(image.size(), QImage::Format_RGB32);
  over.fill(kBack);
  // Painting over a kBack fill makes transparent pixels show the back colour, as the loader is
  // asked to do.
  QPainter(&over).drawImage(0, 0, image);
  return over;
}

// A PNG of any colour type and depth, through libpng itself: the value of each
// sample comes from sample(x, y, channel).
QByteArray png(int width, int height, int colourType, int depth, const std::function<int(int, int, int)>& sample,
               int paletteSize = 0, int transparentEntries = 0, bool interlaced = false) {
  QByteArray bytes;
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(p);
  // Any libpng error long-jumps here and ends the test run, so nothing after it needs error
  // handling.
  if (setjmp(png_jmpbuf(p))) qFatal("cannot write the test PNG");
  // The write callback appends each chunk of output to bytes through the io pointer. No flush
  // callback is given.
  png_set_write_fn(
      p, &bytes, [](png_structp q, png_bytep data, png_size_t n) {
        static_cast<QByteArray*>(png_get_io_ptr(q))->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(n));
      },
      nullptr);
  png_set_IHDR(p, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth, colourType,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  for (int i = 0; i < paletteSize; ++i)
    palette.push_back({static_cast<png_byte>(i * 37), static_cast<png_byte>(255 - i * 11), static_cast<png_byte>(i * i)});
  if (paletteSize) png_set_PLTE(p, info, palette.data(), paletteSize);
  std::vector<png_byte> alphas;
  // Alphas ramp from 0 to 255 over the entries. With 17 entries, entry 8 gets 8*255/16 = 127. With
  // one entry, std::max avoids a division by zero and the entry gets 0.
  for (int i = 0; i < transparentEntries; ++i) alphas.push_back(static_cast<png_byte>(i * 255 / std::max(transparentEntries - 1, 1)));
  png_color_16 key{0, 1, 2, 3, 4};  // a transparent colour or grey value
  // libpng uses the alpha array for palette pictures and the key colour for grey and RGB ones.
  if (transparentEntries) png_set_tRNS(p, info, alphas.data(), transparentEntries, &key);
  png_write_info(p, info);
  // The channel count comes from the colour type: 1 for grey or palette, 2 for grey and alpha, 3
  // for RGB and 4 for RGBA.
  const int channels = png_get_channels(p, info);
  // This returns 7 for Adam7 and 1 otherwise. libpng takes each pass's pixels from full rows, so
  // every pass writes all rows in full.
  const int passes = png_set_interlace_handling(p);
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < height; ++y) {
      QByteArray row;
      std::uint32_t pending = 0;
      int bits = 0;
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < channels; ++c) {
          // Palette indexes are reduced modulo the palette size so that they stay inside the PLTE
          // chunk.
          const int value = paletteSize ? sample(x, y, c) % paletteSize : sample(x, y, c);
          // Samples are masked to depth bits and packed most significant first. At 2 bits, the
          // values 1, 2, 3, 0 make the byte 0b01101100.
          pending = pending << depth | static_cast<std::uint32_t>(value & ((1 << depth) - 1));
          // A byte goes out each time 8 or more bits are pending. At 16 bits, each sample gives
          // two bytes, high byte first.
          for (bits += depth; bits >= 8; bits -= 8) row.append(static_cast<char>(pending >> (bits - 8)));
        }
      // A row whose bits do not fill its last byte is padded on the right with zero bits. For
      // example, 65 pixels at 1 bit leave 1 bit over.
      if (bits) row.append(static_cast<char>(pending << (8 - bits)));
      png_write_row(p, reinterpret_cast<png_const_bytep>(row.constData()));
    }
  png_write_end(p, info);
  png_destroy_write_struct(&p, &info);
  return bytes;
}

struct JpegErrors {
  // info.err points at this manager, so it must live as long as info.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// A JPEG through libjpeg itself: grey, colour or CMYK, with the chroma sampling,
// the progressive coding and the restart markers given.
QByteArray jpeg(int width, int height, J_COLOR_SPACE space, int hSampling, int vSampling, bool progressive,
                int restartRows, int quality) {
  jpeg_compress_struct info{};
  JpegErrors errors;
  info.err = jpeg_std_error(&errors.manager);
  // A libjpeg error aborts the run. The captureless lambda converts to the plain function pointer
  // that libjpeg expects.
  errors.manager.error_exit = [](j_common_ptr) { qFatal("cannot write the test JPEG"); };
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the output itself and sets out and size when compression finishes. The
  // buffer is freed with std::free below.
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  // The component count comes from the colour space: 1 for grey, 3 for RGB, and 4 for anything
  // else, which here is CMYK.
  info.input_components = space == JCS_GRAYSCALE ? 1 : space == JCS_RGB ? 3 : 4;
  info.in_color_space = space;
  // This must follow in_color_space, from which it picks the JPEG colour space. The sampling,
  // progression and restart settings after it override its defaults.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (space == JCS_RGB) {
    // Only the first component's factors change and chroma stays at 1, so (2, 2) gives 4:2:0 and
    // (2, 1) gives 4:2:2.
    info.comp_info[0].h_samp_factor = hSampling;
    info.comp_info[0].v_samp_factor = vSampling;
  }
  if (progressive) jpeg_simple_progression(&info);
  // A restart marker goes in every restartRows rows of MCUs; 0 means no markers.
  info.restart_in_rows = restartRows;
  jpeg_start_compress(&info, TRUE);
  // The row buffer is sized for four components, enough for every colour space used here.
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 4);
  while (info.next_scanline < info.image_height) {
    const int y = static_cast<int>(info.next_scanline);
    // Each sample mixes x, y and the channel. At x=1, y=2, c=0 it is 3 + 10 + 0 = 13.
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < info.input_components; ++c)
        row[static_cast<std::size_t>(x * info.input_components + c)] =
            static_cast<unsigned char>((x * (c + 3) + y * (5 - c) + (x ^ y) * c) & 0xFF);
    JSAMPROW rows = row.data();
    // One scanline per call, and next_scanline advances by one each time.
    jpeg_write_scanlines(&info, &rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // The bytes are copied out before libjpeg's buffer is freed.
  QByteArray bytes(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
  std::free(out);
  return bytes;
}

}  // namespace

class PictureFilesTest : public QObject {
  Q_OBJECT

 private slots:
  void writesTheCanvasPixels_data();
  void writesTheCanvasPixels();
  void aRefusingDeviceFailsTheWrite_data();
  void aRefusingDeviceFailsTheWrite();
  void readsAsQtsReaderDid_data();
  void readsAsQtsReaderDid();
};

void PictureFilesTest::writesTheCanvasPixels_data() {
  QTest::addColumn<int>("format");
  QTest::addColumn<int>("width");
  QTest::addColumn<int>("height");
  QTest::addColumn<int>("rowsWritten");
  const struct {
    const char* name;
    PictureFormat format;
  } formats[] = {{"png", PictureFormat::Png}, {"bmp", PictureFormat::Bmp}, {"jpeg", PictureFormat::Jpeg}};
  const struct {
    int width, height, rowsWritten;
  } sizes[] = {{1, 1, 1}, {3, 2, 2}, {65, 130, 130}, {130, 131, 64}, {400, 300, 300}};
  for (const auto& f : formats)
    for (const auto& s : sizes)
      QTest::addRow("%s %d x %d, %d rows", f.name, s.width, s.height, s.rowsWritten)
          << static_cast<int>(f.format) << s.width << s.height << s.rowsWritten;
}

void PictureFilesTest::writesTheCanvasPixels() {
  QFETCH(int, format);
  QFETCH(int, width);
  QFETCH(int, height);
  QFETCH(int, rowsWritten);
  const TiledImage picture = patterned(width, height, rowsWritten);
  const Bitmap flat = picture.toBitmap(kBack);

  QBuffer file;
  file.open(QIODevice::WriteOnly);
  // writePicture reports failure as false.
  QVERIFY(writePicture(file, static_cast<PictureFormat>(format), picture, kBack));
  const QImage written = decoded(file.data());
  QCOMPARE(written.size(), QSize(width, height));
  // PNG and BMP must decode to the flattened canvas exactly.
  if (static_cast<PictureFormat>(format) != PictureFormat::Jpeg) {
    QCOMPARE(written, wrapBitmap(flat));
    return;
  }
  QBuffer byQt;
  byQt.open(QIODevice::WriteOnly);
  QImageWriter writer(&byQt, "jpeg");
  writer.setQuality(90);
  QVERIFY(writer.write(wrapBitmap(flat)));
  // A JPEG must decode the same as Qt's writer at quality 90 made from the same flattened canvas.
  QCOMPARE(written, decoded(byQt.data()));
}

// Refused at the first byte, half-way, and at the very last one.
void PictureFilesTest::aRefusingDeviceFailsTheWrite_data() {
  QTest::addColumn<int>("format");
  QTest::addColumn<int>("share");  // of the whole file, in per cent
  for (const char* name : {"png", "bmp", "jpeg"})
    for (const int share : {0, 50, 99})
      QTest::addRow("%s, room for %d%%", name, share)
          << static_cast<int>(name[0] == 'p' ? PictureFormat::Png : name[0] == 'b' ? PictureFormat::Bmp : PictureFormat::Jpeg)
          << share;
}

void PictureFilesTest::aRefusingDeviceFailsTheWrite() {
  QFETCH(int, format);
  QFETCH(int, share);
  const TiledImage picture = patterned(400, 300, 300);
  QBuffer whole;
  whole.open(QIODevice::WriteOnly);
  QVERIFY(writePicture(whole, static_cast<PictureFormat>(format), picture, kBack));
  // Share 99 takes size - 1, so only the last byte is refused. Otherwise a 1000-byte file at 50
  // gives 500 bytes of room, and at 0 gives none.
  const qint64 room = share == 99 ? whole.size() - 1 : whole.size() * share / 100;
  FullDevice device(room);
  QVERIFY(!writePicture(device, static_cast<PictureFormat>(format), picture, kBack));
}

// Every colour type and depth of PNG, opaque and with transparency, and JPEGs
// of every sampling, on tile edges and across them, up to the budget, and every
// picture of the fuzzer's seed corpus, open as Qt's reader opened them. Most are
// read by rows; 16-bit and interlaced PNGs and CMYK JPEGs are still read by Qt.
void PictureFilesTest::readsAsQtsReaderDid_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<bool>("byRows");
  // Samples are masked to the depth in png(). At (1, 0, 0) the value is 14, which is 0 at 1 bit.
  const auto wave = [](int x, int y, int c) { return x * 13 + y * 7 + c * 85 + (x ^ y); };
  const struct {
    const char* name;
    int type, depth, paletteSize, transparent;
    bool interlaced;
  } pngs[] = {{"grey 1-bit", PNG_COLOR_TYPE_GRAY, 1, 0, 0, false},
              {"grey 2-bit", PNG_COLOR_TYPE_GRAY, 2, 0, 0, false},
              {"grey 4-bit", PNG_COLOR_TYPE_GRAY, 4, 0, 0, false},
              {"grey 8-bit", PNG_COLOR_TYPE_GRAY, 8, 0, 0, false},
              {"grey 16-bit", PNG_COLOR_TYPE_GRAY, 16, 0, 0, false},
              {"grey, a transparent grey", PNG_COLOR_TYPE_GRAY, 8, 0, 1, false},
              {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 0, 0, false},
              {"rgb", PNG_COLOR_TYPE_RGB, 8, 0, 0, false},
              {"rgb 16-bit", PNG_COLOR_TYPE_RGB, 16, 0, 0, false},
              {"rgb interlaced", PNG_COLOR_TYPE_RGB, 8, 0, 0, true},
              {"rgb, a transparent colour", PNG_COLOR_TYPE_RGB, 8, 0, 1, false},
              {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, 0, 0, false},
              {"rgba 16-bit", PNG_COLOR_TYPE_RGB_ALPHA, 16, 0, 0, false},
              {"rgba interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, 0, 0, true},
              {"palette 1-bit", PNG_COLOR_TYPE_PALETTE, 1, 2, 0, false},
              {"palette 2-bit", PNG_COLOR_TYPE_PALETTE, 2, 4, 0, false},
              {"palette 4-bit", PNG_COLOR_TYPE_PALETTE, 4, 16, 0, false},
              {"palette 8-bit", PNG_COLOR_TYPE_PALETTE, 8, 256, 0, false},
              {"palette, partly transparent", PNG_COLOR_TYPE_PALETTE, 8, 200, 17, false}};
  for (const auto& p : pngs)
    for (const QSize size : {QSize(1, 1), QSize(65, 63), QSize(130, 129)})
      QTest::addRow("png %s, %d x %d", p.name, size.width(), size.height())
          << png(size.width(), size.height(), p.type, p.depth, wave, p.paletteSize, p.transparent, p.interlaced)
          << (p.depth <= 8 && !p.interlaced);
  QTest::newRow("png at the budget, 8192 x 8192")
      << png(8192, 8192, PNG_COLOR_TYPE_PALETTE, 1, [](int x, int y, int) { return (x / 100 + y / 60) % 2; }, 2)
      << true;

  const struct {
    const char* name;
    J_COLOR_SPACE space;
    int h, v;
    bool progressive;
    int restartRows, quality;
  } jpegs[] = {{"grey", JCS_GRAYSCALE, 1, 1, false, 0, 90},
               {"4:4:4", JCS_RGB, 1, 1, false, 0, 90},
               {"4:2:2", JCS_RGB, 2, 1, false, 0, 75},
               {"4:2:0", JCS_RGB, 2, 2, false, 0, 50},
               {"4:2:0 progressive", JCS_RGB, 2, 2, true, 0, 90},
               {"4:2:0, restart markers", JCS_RGB, 2, 2, false, 1, 95},
               {"grey progressive", JCS_GRAYSCALE, 1, 1, true, 2, 30},
               {"cmyk", JCS_CMYK, 1, 1, false, 0, 90}};
  for (const auto& j : jpegs)
    for (const QSize size : {QSize(1, 1), QSize(17, 9), QSize(130, 129)})
      QTest::addRow("jpeg %s, %d x %d", j.name, size.width(), size.height())
          << jpeg(size.width(), size.height(), j.space, j.h, j.v, j.progressive, j.restartRows, j.quality)
          << (j.space != JCS_CMYK);

  QTemporaryDir corpus;
  QProcess make;
  // The corpus maker writes its files into the temporary folder. It gets 60 seconds and must exit
  // with 0, or the data setup fails.
  make.start(QStringLiteral(MIRVANE_MAKE_CORPUS), {corpus.path()});
  QVERIFY(make.waitForFinished(60000) && make.exitCode() == 0);
  QDirIterator files(corpus.path(), QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile file(files.next());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QTest::addRow("seed %s", qPrintable(QDir(corpus.path()).relativeFilePath(file.fileName())))
        << bytes << (readsAsPng(bytes) || readsAsJpeg(bytes));
  }
}

void PictureFilesTest::readsAsQtsReaderDid() {
  QFETCH(QByteArray, bytes);
  QFETCH(bool, byRows);
  QCOMPARE(readsAsPng(bytes) || readsAsJpeg(bytes), byRows);
  const QImage expected = byQtReader(bytes);
  QVERIFY(!expected.isNull());
  // The loader gets the back colour through toBGR, while readRow below takes kBack as it stands.
  const std::optional<TiledImage> read = loadPictureData(bytes, toBGR(kBack));
  QVERIFY(read.has_value());
  QCOMPARE(QSize(read->width(), read->height()), expected.size());
  std::vector<std::uint32_t> row(static_cast<std::size_t>(read->width()));
  for (int y = 0; y < read->height(); ++y) {
    read->readRow(y, row.data(), kBack);
    const auto* want = reinterpret_cast<const std::uint32_t*>(expected.constScanLine(y));
    // Whole rows are compared as RGB32 words, and the first row that differs fails with its
    // number.
    if (!std::equal(row.begin(), row.end(), want)) QFAIL(qPrintable(QString("row %1 differs").arg(y)));
  }
}

// QTEST_MAIN supplies main. The moc include is needed because the Q_OBJECT class is declared in
// this file.
QTEST_MAIN(PictureFilesTest)
#include "picturefiles_test.moc"
