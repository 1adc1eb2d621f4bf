// Pictures written as PNG without a window system: the replay tool's output, and
// the frames of the animation.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tiledimage.h"

namespace png {

// Fills `out` with row y of a picture, as many pixels (0xFFRRGGBB) as it is wide.
using RowSource = std::function<void(int y, std::uint32_t* out)>;

// Appends v as four bytes, most significant first, as every number in a PNG is.
void be32(std::vector<std::uint8_t>& out, std::uint32_t v);
// Appends a chunk: length, type, data and the checksum of type and data.
void chunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::vector<std::uint8_t>& data);
// The zlib stream of rows 0 to height - 1, each with filter byte 0, as 8-bit RGB.
// Row by row, so that no flat copy of a large picture is ever made.
std::vector<std::uint8_t> imageData(int width, int height, const RowSource& row);
// The eight bytes every PNG starts with, and its header chunk (8-bit RGB).
void start(std::vector<std::uint8_t>& out, int width, int height);
// A whole PNG file of the picture, back colour where no tile was written;
// throws std::bad_alloc only.
std::vector<std::uint8_t> encode(const TiledImage& picture, std::uint32_t back);

}  // namespace png
