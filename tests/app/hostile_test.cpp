// Hostile pictures through every way in, in the real window offscreen: File >
// 開く, a paste (of a file list or of picture data) and a drop. A file of each
// format we open opens; the others give "ファイルが開けません" at once, without
// being decoded: an SVG that names a FIFO (whose decoder would wait on the FIFO
// for good), an SVG whose <use> elements fan out (minutes of work), a compressed
// SVG of 256 KiB that inflates to 256 MiB, and an ICO whose header says 16 x 16
// and holds an 8192 x 8192 PNG.
#include <sys/stat.h>
#include <zlib.h>

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QImageReader>
#include <QMimeData>
#include <QtEndian>
#include <QtTest>

#include "picture_files.h"
#include "pictureformats.h"
#include "window_fixture.h"

namespace {

constexpr QRgb kColour = 0xFFC8285A;  // one colour: every format keeps it within a step or two

QByteArray bigEndian(quint32 value) {
  QByteArray bytes(4, 0);
  qToBigEndian(value, bytes.data());
  return bytes;
}

QByteArray deflated(const QByteArray& bytes, int windowBits, int flush = Z_FINISH) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
  QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(bytes.size()))) + 64, 0);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, flush);
  out.resize(static_cast<qsizetype>(stream.total_out));
  deflateEnd(&stream);
  return out;
}

QByteArray pngChunk(const char* type, const QByteArray& data) {
  const QByteArray typed = QByteArray(type) + data;
  return bigEndian(static_cast<quint32>(data.size())) + typed +
         bigEndian(static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), static_cast<uInt>(typed.size()))));
}

// An 8192 x 8192 PNG of one bit a pixel: 8 KiB of file, 256 MiB once decoded.
QByteArray hugePng() {
  const int side = 8192;
  const QByteArray header = bigEndian(side) + bigEndian(side) + QByteArray("\x01\x00\x00\x00\x00", 5);
  const QByteArray rows(side * (1 + side / 8), '\0');  // each row: filter 0, then zero bits
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", deflated(rows, 15)) +
         pngChunk("IEND", {});
}

// An icon file whose one entry claims 16 x 16 and holds the huge PNG.
QByteArray lyingIco() {
  const QByteArray png = hugePng();
  QByteArray ico("\0\0\1\0\1\0", 6);  // reserved, type 1 (icon), one entry
  ico += QByteArray("\x10\x10\x00\x00\x01\x00\x20\x00", 8);  // 16 x 16, 1 plane, 32 bits
  QByteArray sizeAndOffset(8, 0);
  qToLittleEndian(static_cast<quint32>(png.size()), sizeAndOffset.data());
  qToLittleEndian(quint32{22}, sizeAndOffset.data() + 4);
  return ico + sizeAndOffset + png;
}

const char kSvgStart[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="40" height="30">)";

// An SVG whose picture is a FIFO: a decoder that follows the link waits on it.
QByteArray svgNaming(const QString& fifo) {
  return kSvgStart + QStringLiteral(R"(<image x="0" y="0" width="40" height="30" xlink:href="%1"/></svg>)")
                         .arg(QUrl::fromLocalFile(fifo).toString())
                         .toUtf8();
}

// An SVG of six levels of ten <use> each: a million rectangles from 1 KiB.
QByteArray fanOutSvg() {
  QByteArray svg = kSvgStart + QByteArray(R"(<defs><rect id="l0" width="1" height="1" fill="red"/>)");
  for (int level = 1; level <= 6; ++level) {
    svg += "<g id=\"l" + QByteArray::number(level) + "\">";
    for (int i = 0; i < 10; ++i) svg += "<use xlink:href=\"#l" + QByteArray::number(level - 1) + "\"/>";
    svg += "</g>";
  }
  return svg + R"(</defs><use xlink:href="#l6"/></svg>)";
}

// A gzip of a small valid SVG followed by 256 MiB of blanks: 256 KiB of file.
// Made of one independent compressed MiB of blanks repeated, so the test does
// not compress 256 MiB itself.
QByteArray svgzBomb() {
  const QByteArray svg = kSvgStart + QByteArray(R"(<rect width="40" height="30" fill="red"/></svg>)");
  const QByteArray blanks(1 << 20, ' ');
  constexpr int kRepeats = 256;
  const QByteArray start = deflated(svg, -15, Z_FULL_FLUSH);
  const QByteArray block = deflated(blanks, -15, Z_FULL_FLUSH);  // byte-aligned, no history
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(svg.constData()), static_cast<uInt>(svg.size()));
  const uLong blanksCrc = crc32(0, reinterpret_cast<const Bytef*>(blanks.constData()), static_cast<uInt>(blanks.size()));
  QByteArray gz("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
  gz += start;
  for (int i = 0; i < kRepeats; ++i) {
    gz += block;
    crc = crc32_combine(crc, blanksCrc, blanks.size());
  }
  gz += QByteArray("\x03\x00", 2);  // the last block: empty, fixed codes
  QByteArray trailer(8, 0);
  qToLittleEndian(static_cast<quint32>(crc), trailer.data());
  qToLittleEndian(static_cast<quint32>(svg.size() + qint64{kRepeats} * blanks.size()), trailer.data() + 4);
  return gz + trailer;
}

bool near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) <= 3 && std::abs(qGreen(a) - qGreen(b)) <= 3 && std::abs(qBlue(a) - qBlue(b)) <= 3;
}

}  // namespace

class HostileTest : public QObject, WindowFixture {
  Q_OBJECT

  // Hands the file to the window one way; the picture opens, or the message
  // shows, within the call or the one queued after it. False when the window
  // refuses a drag at once, as it does one of picture data of a type it never opens.
  bool deliver(const QString& way, const QString& file, const QString& mimeType) {
    auto data = std::make_unique<QMimeData>();
    if (way.endsWith("file")) data->setUrls({QUrl::fromLocalFile(file)});
    if (way.endsWith("data")) {
      QFile bytes(file);
      if (!bytes.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(file));
      data->setData(mimeType, bytes.readAll());
    }
    if (way == "open") {
      open(file);
    } else if (way.startsWith("paste")) {
      QGuiApplication::clipboard()->setMimeData(data.release());
      action("mnuEDITPASTE")->trigger();
    } else {
      QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(window, &enter);
      if (!enter.isAccepted()) return false;
      QDropEvent drop(QPointF(100, 100), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(window, &drop);
      QCoreApplication::processEvents();
    }
    return true;
  }

 private slots:
  void init() { showWindow(); }
  void cleanup() { closeWindow(); }

  void picturesThroughEveryWayIn_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<bool>("opens");
    struct Row {
      QString name, file, mimeType;
      bool opens;
    };
    std::vector<Row> rows;
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(kColour);
    QImage indexed(40, 30, QImage::Format_Indexed8);
    indexed.setColorTable({kColour});
    indexed.fill(0);
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    for (const PictureFormatInfo& format : pictureFormats()) {
      const QByteArray decoder = QByteArray::fromStdString(format.decoder);
      if (!format.everywhere && !readable.contains(decoder)) continue;
      const QByteArray bytes = format.format == PictureFormat::Gif ? gif(indexed) : encoded(image, decoder);
      rows.push_back({QString::fromStdString(format.decoder),
                      write(QString::fromStdString("picture." + format.endings.front()), bytes),
                      QString::fromStdString(format.mimeType), true});
    }
    const QString fifo = dir.filePath("fifo");
    QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    rows.push_back({"an SVG naming a FIFO", write("fifo.svg", svgNaming(fifo)), "image/svg+xml", false});
    rows.push_back({"an SVG that fans out", write("fan-out.svg", fanOutSvg()), "image/svg+xml", false});
    rows.push_back({"a compressed SVG bomb", write("bomb.svgz", svgzBomb()), "image/svg+xml-compressed", false});
    rows.push_back({"an ICO that lies", write("lying.ico", lyingIco()), "image/vnd.microsoft.icon", false});
    for (const Row& row : rows)
      for (const char* way : {"open", "paste file", "paste data", "drop file", "drop data"})
        QTest::addRow("%s, %s", qPrintable(row.name), way) << row.file << row.mimeType << row.opens;
  }
  void picturesThroughEveryWayIn() {
    QFETCH(QString, file);
    QFETCH(QString, mimeType);
    QFETCH(bool, opens);
    const QString way = QString::fromLatin1(QTest::currentDataTag()).section(", ", -1);
    const QRgb before = corner();
    if (!deliver(way, file, mimeType)) {
      QVERIFY(!opens && way == "drop data");
      QVERIFY(dialogs->warned.isEmpty());
      QCOMPARE(corner(), before);
    } else if (opens) {
      QVERIFY2(near(corner(), kColour), qPrintable(QString::number(corner(), 16)));
      QVERIFY(dialogs->warned.isEmpty());
    } else {
      QCOMPARE(dialogs->warned, QStringList{"Mirvane|ファイルが開けません"});
      QCOMPARE(corner(), before);
    }
    // Still responsive: the window answers a key at once.
    QTest::keyClick(window->centralWidget(), Qt::Key_1);
    QCOMPARE(window->windowTitle(), QStringLiteral("Mirvane - 10 : 5"));
  }
};

QTEST_MAIN(HostileTest)
#include "hostile_test.moc"
