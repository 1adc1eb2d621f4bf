// Moving pictures between Qt and the core's bitmaps.
#pragma once

#include <QImage>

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

// A copy of any QImage as a core bitmap.
inline Bitmap toBitmap(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  Bitmap b;
  b.width = rgb.width();
  b.height = rgb.height();
  b.pixels.resize(static_cast<std::size_t>(b.width) * static_cast<std::size_t>(b.height));
  for (int y = 0; y < b.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(rgb.constScanLine(y));
    std::copy(row, row + b.width, b.pixels.begin() + static_cast<std::ptrdiff_t>(y) * b.width);
  }
  return b;
}
