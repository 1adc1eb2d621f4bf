// Opening a picture file, or picture data, for the canvas.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <optional>

#include "canvas.h"

// The picture in a file in one of the formats we open (pictureformats.h: BMP,
// GIF, JPEG, PNG, and WebP and TIFF where Qt has their plugins), whatever its name
// says, in tiles for the canvas to take over, drawn over the back colour
// (0x00BBGGRR): what the file leaves transparent,
// or never fills in, shows the back colour. Nothing when the file cannot be read,
// holds no picture in one of those formats (judged by its bytes, before any size
// or pixel is read), is cut short where that cannot be shown safely,
// or holds a picture that would take a canvas of canvasSize past the canvas's
// budget (checked before anything is decoded). Only a regular file is opened: a
// FIFO, socket, device or folder gives nothing at once.
std::optional<TiledImage> loadPictureFile(const QString& path, std::int32_t backColor, QSize canvasSize = {});
// The same for the bytes of a picture file held in memory, such as picture data
// on the clipboard.
std::optional<TiledImage> loadPictureData(QByteArray bytes, std::int32_t backColor, QSize canvasSize = {});
// A picture Qt has decoded already, under the same budget and drawn over the back
// colour in the same way.
std::optional<TiledImage> loadPictureImage(const QImage& image, std::int32_t backColor, QSize canvasSize = {});
