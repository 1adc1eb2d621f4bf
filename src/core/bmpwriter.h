// Writing a picture kept in tiles as a BMP file, one row at a time, so that no
// flat copy of the picture is made. Both shells use it: the desktop one for
// File > Save, the browser one for its downloads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "tiledimage.h"

// Takes the next stretch of the file's bytes; false when they could not be
// written, which ends the writing.
using ByteSink = std::function<bool(const char* bytes, std::size_t count)>;

// The picture as a 24-bit BMP with the common 40-byte header, bottom row first,
// tiles never written in the back colour (0xFFRRGGBB). False when the picture is
// empty, too large for the format's 32-bit sizes, or the sink refused bytes.
bool writeBmp(const TiledImage& picture, std::uint32_t back, const ByteSink& sink);
