// Test helper: a patch of a canvas drawn as rows of '.' (back colour) and 'X'.
#pragma once

#include <string>

#include "canvas.h"

inline std::string picture(const Canvas& c, int left, int top, int width, int height) {
  std::string out;
  const std::uint32_t back = toRGB32(c.BackColor());
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) out += c.pixel(x, y) == back ? '.' : 'X';
    out += '\n';
  }
  return out;
}
