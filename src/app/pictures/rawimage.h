// Artwork kept as raw pixels in the program's resources (made at build time by
// tools/rawimage): a 32-bit width and height in the machine's byte order, then
// the rows in QImage::Format_ARGB32. Wrapping them costs nothing at start, where
// decoding a GIF or PNG would load the image plugins first.
#pragma once

#include <QImage>
#include <QResource>
#include <cstring>

inline QImage rawImage(const QString& path) {
  const QResource resource(path);
  const auto* data = resource.data();
  quint32 size[2] = {0, 0};
  if (resource.compressionAlgorithm() != QResource::NoCompression || resource.size() < qint64{sizeof size}) return {};
  std::memcpy(size, data, sizeof size);
  if (resource.size() != qint64{sizeof size} + qint64{size[0]} * size[1] * 4) return {};
  return QImage(data + sizeof size, static_cast<int>(size[0]), static_cast<int>(size[1]), QImage::Format_ARGB32);
}
