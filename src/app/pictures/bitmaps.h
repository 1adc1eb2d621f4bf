// Moving pictures between Qt and the core's bitmaps.
#pragma once

#include <QImage>
#include <algorithm>
#include <vector>

#include "canvas.h"

// The core's bitmap as a QImage over the same memory, valid while the bitmap
// neither changes size nor goes away.
inline QImage wrapBitmap(const Bitmap& b) {
  return QImage(reinterpret_cast<const uchar*>(b.pixels.data()), b.width, b.height,
                static_cast<qsizetype>(b.width) * 4, QImage::Format_RGB32);
}

// A temporary's memory is gone before the image could be used.
QImage wrapBitmap(const Bitmap&&) = delete;

// The same over writable memory: drawing or decoding into it writes the bitmap.
inline QImage wrapBitmap(Bitmap& b) {
  return QImage(reinterpret_cast<uchar*>(b.pixels.data()), b.width, b.height, static_cast<qsizetype>(b.width) * 4,
                QImage::Format_RGB32);
}

// An RGB32 or ARGB32 picture in tiles, row by row without a flat copy. Like a
// conversion to RGB32, it takes every pixel as opaque.
inline TiledImage opaqueTiles(const QImage& image, std::uint32_t back) {
  TileWriter tiles(image.width(), image.height(), back);
  std::vector<std::uint32_t> row(static_cast<std::size_t>(image.width()));
  for (int y = 0; y < image.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    std::transform(in, in + image.width(), row.begin(), [](QRgb p) { return p | 0xFF000000u; });
    tiles.writeRow(row.data());
  }
  return std::move(tiles).finish();
}
