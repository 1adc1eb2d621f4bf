// Opening a picture file for the canvas, safely: nothing hostile or broken in the
// file reaches the canvas as stale memory, and nothing too big is decoded.
#include "pictures/pictureloader.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <new>

#include "pictureformats.h"
#include "pictures/bitmaps.h"
#include "pictures/jpegfile.h"
#include "pictures/pngfile.h"
#include "pictures/safefile.h"

namespace {

// The largest picture we open is the canvas's budget: 64 Mpixel, 256 MiB as
// RGB32, e.g. 8192 x 8192 or a 9000 x 7000 camera picture, and less beside a
// canvas that has grown the other way. PNG and JPEG are decoded straight into the
// tiles that become the canvas, so opening them takes one such picture; the other
// formats are decoded whole by Qt first, two. The size in the header is checked before anything
// is decoded, and Qt's decoders get the same limit for the buffers they allocate
// themselves (counted in their own format, so 16-bit PNGs stop at 32 Mpixel).
constexpr int kMaxMegabytes = static_cast<int>(Canvas::kMaxPixels * 4 >> 20);
// An uncompressed picture takes at most 4 bytes a pixel, so a bigger file than
// this cannot hold a picture we would open; it is refused before being read.
constexpr qint64 kMaxFileBytes = qint64{kMaxMegabytes + 16} << 20;
// What is looked at of a file to tell whether its own decoder reads it as it
// comes: enough for a JPEG's header with the usual metadata before it.
constexpr qint64 kHeadBytes = qint64{256} << 10;

// Pixels left at this index were never decoded; see overBackColour.
constexpr uint kSpareIndex = 255;

std::uint32_t littleEndian(const QByteArray& bytes, qsizetype at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<uchar>(bytes[at + i]);
  return value;
}

// Qt's BMP decoder reports success on a file cut short and leaves the missing
// rows as they were in memory, or at colour 0, so an uncompressed BMP must hold
// all its rows. (Run-length data has no fixed size; overBackColour covers it.)
bool bmpCutShort(const QByteArray& bytes, QSize size) {
  const bool oldHeader = bytes.size() >= 18 && littleEndian(bytes, 14, 4) == 12;
  if (bytes.size() < (oldHeader ? 26 : 34)) return true;
  const qint64 bits = littleEndian(bytes, oldHeader ? 24 : 28, 2);
  const std::uint32_t compression = oldHeader ? 0 : littleEndian(bytes, 30, 4);
  if (compression == 1 || compression == 2) return false;
  const qint64 rowBytes = (size.width() * bits + 31) / 32 * 4;
  return littleEndian(bytes, 10, 4) + rowBytes * size.height() > bytes.size();
}

// libjpeg decodes the missing part of a JPEG cut short as grey and Qt reports
// success, so the file must reach its end-of-image marker. Segments carry their
// length; in the coded data between them, 0xFF is followed by a stuffed zero or
// a restart marker, so the next real marker is simply the next other 0xFF pair.
bool jpegCutShort(const QByteArray& bytes) {
  qsizetype at = 2;  // after the start-of-image marker
  for (;;) {
    at = bytes.indexOf('\xFF', at);
    if (at < 0 || at + 1 >= bytes.size()) return true;
    const auto marker = static_cast<uchar>(bytes[at + 1]);
    if (marker == 0xD9) return false;  // end of image
    if (marker == 0xFF) {              // fill byte before a marker
      ++at;
    } else if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;  // stuffed zero or a marker without a segment
    } else {
      if (at + 3 >= bytes.size()) return true;
      at += 2 + (static_cast<uchar>(bytes[at + 2]) << 8 | static_cast<uchar>(bytes[at + 3]));
    }
  }
}

bool cutShort(const QByteArray& bytes, QSize size) {
  if (bytes.startsWith("BM")) return bmpCutShort(bytes, size);
  if (bytes.startsWith("\xFF\xD8")) return jpegCutShort(bytes);
  // Qt's GIF decoder leaves what it has not reached at zero, which
  // overBackColour shows as the back colour; PNG and the others refuse data
  // cut short themselves.
  return false;
}

// The canvas holds whole tiles, so a picture a few rows high costs a full row of
// tiles across its width: counted in tiles, it must stay within the budget too.
bool tilesFitBudget(qint64 width, qint64 height) {
  const qint64 tile = TiledImage::kTileSize;
  return (width + tile - 1) / tile * tile * ((height + tile - 1) / tile * tile) <= Canvas::kMaxPixels;
}

// A picture Qt has decoded, drawn over the back colour: what it leaves
// transparent shows that. It is drawn a band of rows at a time into the tiles, so
// that no second flat copy of it is made.
TiledImage drawnIntoTiles(const QImage& image, std::uint32_t back) {
  TileWriter tiles(image.width(), image.height(), back);
  // No taller than the picture: a wide picture of a few rows stays within the
  // budget, and so must its band.
  QImage band(image.width(), std::min(TiledImage::kTileSize, image.height()), QImage::Format_RGB32);
  if (band.isNull()) throw std::bad_alloc();
  for (int y = 0; y < image.height(); y += TiledImage::kTileSize) {
    const int rows = std::min(TiledImage::kTileSize, image.height() - y);
    band.fill(back);
    QPainter(&band).drawImage(QPoint(0, 0), image, QRect(0, y, image.width(), rows));
    for (int i = 0; i < rows; ++i) tiles.writeRow(reinterpret_cast<const std::uint32_t*>(band.constScanLine(i)));
  }
  return std::move(tiles).finish();
}

// A picture the decoder produced in its own format, drawn over the back colour.
// Pixels it never decoded are made transparent first, so they come out in the
// back colour too.
TiledImage overBackColour(QImage image, std::uint32_t back) {
  if (image.format() == QImage::Format_RGB32) {
    // Qt's GIF decoder clears its picture to zero and writes opaque pixels only,
    // so a pixel with a zero top byte was never decoded: the file ended first.
    image.reinterpretAsFormat(QImage::Format_ARGB32);
  } else if (image.format() == QImage::Format_Indexed8 && image.colorCount() <= static_cast<int>(kSpareIndex)) {
    // A run-length BMP may skip pixels or end early; they keep kSpareIndex, or
    // a stray index past the colour table.
    QList<QRgb> colours = image.colorTable();
    colours.resize(256, 0);
    image.setColorTable(colours);
  }
  return drawnIntoTiles(image, back);
}

// The size of the picture the reader is about to decode, if it is in a format we
// open, and a canvas of canvasSize may take it.
std::optional<QSize> sizeToOpen(QImageReader& reader, QSize canvasSize) {
  QImageReader::setAllocationLimit(kMaxMegabytes);  // for the whole program; Qt 6.4 starts at 128
  // Only the formats we mean to open are decoded, whatever plugins are installed:
  // others bring decoders that read other files (SVG) or trust their headers (ICO).
  if (!openedFormatNamed(reader.format().toStdString())) return std::nullopt;
  // A BMP stored top row first claims a negative height.
  const QSize claimed = reader.size();
  const qint64 width = claimed.width(), height = std::abs(qint64{claimed.height()});
  if (width <= 0 || height <= 0 || !tilesFitBudget(width, height) ||
      !Canvas::fitsBeside(width, height, canvasSize.width(), canvasSize.height()))
    return std::nullopt;
  return QSize(claimed.width(), static_cast<int>(height));
}

}  // namespace

// PNG and JPEG files, the formats of big pictures, are decoded as they are read,
// so that the file is never held whole beside the picture; when their first
// bytes do not show that they are ours, they are read whole like the others.
std::optional<TiledImage> loadPictureFile(const QString& path, std::int32_t backColor, QSize canvasSize) {
  const std::unique_ptr<QFile> file = openRegularFile(path, kMaxFileBytes);
  if (!file) return std::nullopt;
  const QByteArray head = file->peek(kHeadBytes);
  const bool png = readsAsPng(head);
  if (png || readsAsJpeg(head)) {
    QImageReader reader(file.get());
    const std::optional<QSize> size = sizeToOpen(reader, canvasSize);
    if (!size || !file->seek(0)) return std::nullopt;
    const std::uint32_t back = toRGB32(backColor);
    return png ? readPng(*file, *size, back) : readJpeg(*file, *size, back);
  }
  QByteArray bytes = file->readAll();
  if (bytes.size() != file->size()) return std::nullopt;
  return loadPictureData(std::move(bytes), backColor, canvasSize);
}

std::optional<TiledImage> loadPictureData(QByteArray bytes, std::int32_t backColor, QSize canvasSize) {
  if (bytes.size() > kMaxFileBytes) return std::nullopt;
  QBuffer device(&bytes);
  device.open(QIODevice::ReadOnly);
  QImageReader reader(&device);  // the format comes from the content, not the name
  const std::optional<QSize> size = sizeToOpen(reader, canvasSize);
  if (!size || cutShort(bytes, *size)) return std::nullopt;

  // PNG and JPEG are decoded by rows straight into the tiles; the others, and
  // the rare kinds of these two, by Qt.
  const std::uint32_t back = toRGB32(backColor);
  if (readsAsPng(bytes)) return device.seek(0) ? readPng(device, *size, back) : std::nullopt;
  if (readsAsJpeg(bytes)) return device.seek(0) ? readJpeg(device, *size, back) : std::nullopt;

  // The decoders of Qt 6.4 reuse an image of the right size and format passed to
  // them, and some leave parts of a damaged file unwritten. So they get one
  // filled beforehand: for RGB32, the usual case, in the back colour; otherwise
  // in their own format, transparent or kSpareIndex. GIF's decoder always makes
  // its own image.
  const QImage::Format format = reader.imageFormat();
  QImage target;
  if (format != QImage::Format_Invalid) {
    target = QImage(*size, format);
    if (target.isNull()) throw std::bad_alloc();
    target.fill(format == QImage::Format_RGB32 ? back : format == QImage::Format_Indexed8 ? kSpareIndex : 0u);
  }
  const uchar* filled = target.constBits();
  if (!reader.read(&target)) return std::nullopt;
  if (format == QImage::Format_RGB32 && target.constBits() == filled) return drawnIntoTiles(target, back);
  return overBackColour(std::move(target), back);
}

std::optional<TiledImage> loadPictureImage(const QImage& image, std::int32_t backColor, QSize canvasSize) {
  if (image.isNull() || !tilesFitBudget(image.width(), image.height()) ||
      !Canvas::fitsBeside(image.width(), image.height(), canvasSize.width(), canvasSize.height()))
    return std::nullopt;
  return drawnIntoTiles(image, toRGB32(backColor));
}
