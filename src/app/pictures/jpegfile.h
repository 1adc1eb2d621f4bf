// JPEG files through libjpeg's scanline interface: written straight from the
// tiles and decoded straight into them, so that no flat copy of the picture is
// made.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>

#include "tiledimage.h"

class QIODevice;

// The picture as a JPEG of the given quality (0 to 100); tiles never written in
// the back colour (0xFFRRGGBB). False when the device refused bytes.
bool writeJpeg(QIODevice& device, const TiledImage& picture, std::uint32_t back, int quality);

// Whether readJpeg decodes these bytes: a JPEG in grey or colour. CMYK ones are
// left to Qt's reader.
bool readsAsJpeg(const QByteArray& bytes);
// The picture scanline by scanline into tiles; nothing when the data is damaged
// or memory runs out.
std::optional<TiledImage> readJpeg(const QByteArray& bytes, std::uint32_t back);
