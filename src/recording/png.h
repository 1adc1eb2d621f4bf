// Pictures written as PNG without a window system: the replay tool's output, and
// the frames of the animation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tiledimage.h"

namespace png {

// Appends a chunk: length, type, data and the checksum of type and data.
void chunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::vector<std::uint8_t>& data);
// The zlib stream of the picture's rows, each with filter byte 0, as 8-bit RGB.
std::vector<std::uint8_t> imageData(const Bitmap& picture, int left, int top, int width, int height);
// The eight bytes every PNG starts with, and its header chunk.
void start(std::vector<std::uint8_t>& out, int width, int height);
// A whole PNG file of the picture; throws std::bad_alloc only.
std::vector<std::uint8_t> encode(const Bitmap& picture);

}  // namespace png
