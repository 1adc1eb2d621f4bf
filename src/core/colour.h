// Colours: the drawing state keeps them as 0x00BBGGRR; pixels, and Qt, hold them
// as 0xFFRRGGBB (QImage::Format_RGB32, QRgb). The byte order is turned here and
// nowhere else.
#pragma once

#include <cstdint>

constexpr std::uint32_t toRGB32(std::int32_t bgr) {
  const auto c = static_cast<std::uint32_t>(bgr);
  return 0xFF000000u | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
}

// The colour of a pixel as the drawing state keeps it; the top byte is dropped.
constexpr std::int32_t toBGR(std::uint32_t rgb32) {
  return static_cast<std::int32_t>((rgb32 >> 16 & 0xFFu) | (rgb32 & 0xFF00u) | (rgb32 & 0xFFu) << 16);
}
