// PNG files by rows. libpng reports errors by a long jump back into the function
// that set it up; every object that function holds is made before the jump is
// set, and the frames jumped over (libpng's and the callbacks below) hold
// nothing that needs destroying.
#include "pictures/pngfile.h"

#include <png.h>

#include <QIODevice>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <new>
#include <vector>

#include "pictures/devicewrite.h"

namespace {

[[noreturn]] void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignore(png_structp, png_const_charp) {}

// A device writing to memory may run out of it; that becomes libpng's error
// here, since an exception must not pass through libpng's frames.
void writeTo(png_structp png, png_bytep bytes, png_size_t count) {
  if (!writeAll(*static_cast<QIODevice*>(png_get_io_ptr(png)), reinterpret_cast<const char*>(bytes), count))
    png_error(png, "write");
}
void flushNothing(png_structp) {}

void readFrom(png_structp png, png_bytep out, png_size_t count) {
  auto* device = static_cast<QIODevice*>(png_get_io_ptr(png));
  if (device->read(reinterpret_cast<char*>(out), static_cast<qint64>(count)) != static_cast<qint64>(count))
    png_error(png, "cut short");
}

bool encode(png_structp png, png_infop info, const TiledImage& picture, std::uint32_t back, std::uint32_t* row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width()), static_cast<png_uint_32>(picture.height()), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // A pixel 0xFFRRGGBB lies in memory as blue, green, red and a byte to drop.
  png_set_bgr(png);
  png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (int y = 0; y < picture.height(); ++y) {
    picture.readRow(y, row, back);
    png_write_row(png, reinterpret_cast<png_const_bytep>(row));
  }
  png_write_end(png, info);
  return true;
}

// What the decoding makes, held outside the function that sets the long jump.
struct Decoding {
  std::optional<TileWriter> tiles;
  QImage band;  // rows as decoded
  QImage over;  // a band of a picture with transparency, drawn over the back colour
};

// A picture with transparency comes in bands of rows in Qt's non-premultiplied
// ARGB32 and is drawn over the back colour by QPainter, exactly as a whole
// picture decoded by Qt's reader is drawn; opaque rows go to the tiles as they
// are.
bool decode(png_structp png, png_infop info, QSize size, std::uint32_t back, Decoding& d) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  if (width != static_cast<png_uint_32>(size.width()) || height != static_cast<png_uint_32>(size.height())) return false;
  const bool transparent =
      (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  png_set_expand(png);  // palettes, grey of fewer bits and a transparent colour to 8-bit channels
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  if (!transparent) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != png_size_t{width} * 4) return false;

  d.tiles.emplace(static_cast<int>(width), static_cast<int>(height), back);
  const png_uint_32 bandRows = transparent ? TiledImage::kTileSize : 1;
  d.band = QImage(static_cast<int>(width), static_cast<int>(bandRows),
                  transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (transparent) d.over = QImage(d.band.size(), QImage::Format_RGB32);
  if (d.band.isNull() || (transparent && d.over.isNull())) throw std::bad_alloc();
  for (png_uint_32 y = 0; y < height; y += bandRows) {
    const int rows = static_cast<int>(std::min(bandRows, height - y));
    for (int i = 0; i < rows; ++i) png_read_row(png, d.band.scanLine(i), nullptr);
    const QImage* out = &d.band;
    if (transparent) {
      d.over.fill(back);
      QPainter(&d.over).drawImage(0, 0, d.band);
      out = &d.over;
    }
    for (int i = 0; i < rows; ++i) d.tiles->writeRow(reinterpret_cast<const std::uint32_t*>(out->constScanLine(i)));
  }
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

bool writePng(QIODevice& device, const TiledImage& picture, std::uint32_t back) {
  if (picture.empty()) return false;
  std::vector<std::uint32_t> row(static_cast<std::size_t>(picture.width()));
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignore);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool written = false;
  if (info) {
    png_set_write_fn(png, &device, writeTo, flushNothing);
    written = encode(png, info, picture, back, row.data());
  }
  png_destroy_write_struct(&png, &info);
  return written;
}

// The header's first chunk is IHDR: width, height, bit depth, colour type,
// compression, filter, interlacing.
bool readsAsPng(const QByteArray& bytes) {
  return bytes.size() >= 8 + 8 + 13 && png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.constData()), 0, 8) == 0 &&
         bytes.mid(12, 4) == "IHDR" && static_cast<uchar>(bytes[24]) <= 8 && bytes[28] == 0;
}

std::optional<TiledImage> readPng(QIODevice& device, QSize size, std::uint32_t back) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignore);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  Decoding decoding;
  bool decoded = false;
  try {
    if (info) {
      png_set_read_fn(png, &device, readFrom);
      decoded = decode(png, info, size, back, decoding);
    }
  } catch (const std::bad_alloc&) {
    decoded = false;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (!decoded) return std::nullopt;
  return std::move(*decoding.tiles).finish();
}
