// PNG files through libpng's row interface: written straight from the tiles and
// decoded straight into them, so that no flat copy of the picture is made.
#pragma once

#include <QByteArray>
#include <QSize>
#include <cstdint>
#include <optional>

#include "tiledimage.h"

class QIODevice;

// The picture as an 8-bit RGB PNG; tiles never written in the back colour
// (0xFFRRGGBB). False when the device refused bytes.
bool writePng(QIODevice& device, const TiledImage& picture, std::uint32_t back);

// Whether readPng decodes these bytes: a PNG stored row after row in at most 8
// bits a channel. Interlaced and 16-bit ones are left to Qt's reader.
bool readsAsPng(const QByteArray& bytes);
// The picture, of the size its header was checked to have, drawn over the back
// colour (0xFFRRGGBB) row by row into tiles as the device is read; nothing when
// the data is damaged or cut short, its header says otherwise (the file changed
// since), or memory runs out.
std::optional<TiledImage> readPng(QIODevice& device, QSize size, std::uint32_t back);
