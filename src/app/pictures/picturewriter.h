// Writing the canvas to a picture file, row by row straight from its tiles.
#pragma once

#include <cstdint>

#include "platform.h"

class QIODevice;

// The picture in one of the saved formats (JPEG at quality 90); tiles never
// written in the back colour (0xFFRRGGBB). False when anything failed, the
// device refusing bytes included, or the format is one we never save.
bool writePicture(QIODevice& device, PictureFormat format, const TiledImage& picture, std::uint32_t back);
