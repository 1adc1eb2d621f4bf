// JPEG files through libjpeg's scanline interface: written straight from the
// tiles and decoded straight into them, so that no flat copy of the picture is
// made.
#pragma once

#include <QByteArray>
#include <QSize>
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
// The picture, of the size its header was checked to have, scanline by scanline
// into tiles as the device is read; nothing when the data is damaged or cut
// short, its header says otherwise (the file changed since), or memory runs out.
std::optional<TiledImage> readJpeg(QIODevice& device, QSize size, std::uint32_t back);
