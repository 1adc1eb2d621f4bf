// Canvas: the persistent pixel buffer and its raster operations.
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// Far enough off any canvas that clamping there changes no visible pixel of a
// point or a box, near enough that the arithmetic of a segment cannot overflow.
constexpr std::int64_t kFar = std::int64_t{1} << 28;

// Round to nearest, ties to even. Far-off values land off every canvas; callers
// drop NaN coordinates before they get here.
std::int64_t toPixel(float v) {
  if (v < -static_cast<float>(kFar)) return -kFar;
  if (!(v < static_cast<float>(kFar))) return kFar;
  return static_cast<std::int64_t>(std::nearbyint(v));
}

int clampTo(std::int64_t v, int hi) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, hi)); }

}  // namespace

void Rect::unite(const Rect& r) {
  if (r.empty()) return;
  if (empty()) {
    *this = r;
    return;
  }
  left = std::min(left, r.left);
  top = std::min(top, r.top);
  right = std::max(right, r.right);
  bottom = std::max(bottom, r.bottom);
}

Canvas::Canvas(std::int32_t backColor) : backColor_(backColor) {}

void Canvas::resizeClient(int w, int h) {
  clientWidth_ = std::max(w, 0);
  clientHeight_ = std::max(h, 0);
  grow(clientWidth_, clientHeight_);
}

void Canvas::grow(int w, int h) {
  if (w <= bitmap_.width && h <= bitmap_.height) return;
  Bitmap bigger;
  bigger.width = std::max(w, bitmap_.width);
  bigger.height = std::max(h, bitmap_.height);
  bigger.pixels.assign(static_cast<std::size_t>(bigger.width) * static_cast<std::size_t>(bigger.height),
                       toRGB32(backColor_));
  for (int y = 0; y < bitmap_.height; ++y) {
    const auto row = bitmap_.pixels.begin() + static_cast<std::ptrdiff_t>(index(0, y));
    std::copy(row, row + bitmap_.width,
              bigger.pixels.begin() + static_cast<std::ptrdiff_t>(y) * bigger.width);
  }
  bitmap_ = std::move(bigger);
}

void Canvas::setPixel(std::int64_t x, std::int64_t y, std::uint32_t rgb) {
  if (x < 0 || y < 0 || x >= bitmap_.width || y >= bitmap_.height) return;
  const int px = static_cast<int>(x), py = static_cast<int>(y);
  bitmap_.pixels[index(px, py)] = rgb;
  dirty_.unite({px, py, px + 1, py + 1});
}

void Canvas::PSet(float x, float y, std::int32_t colour) {
  if (std::isnan(x) || std::isnan(y)) return;
  setPixel(toPixel(x), toPixel(y), toRGB32(colour));
}

void Canvas::Line(float x1, float y1, float x2, float y2, std::int32_t colour) {
  if (std::isnan(x1) || std::isnan(y1) || std::isnan(x2) || std::isnan(y2)) return;
  const std::int64_t ax = toPixel(x1), ay = toPixel(y1);
  const std::int64_t dx = toPixel(x2) - ax, dy = toPixel(y2) - ay;
  const std::int64_t n = std::max(std::llabs(dx), std::llabs(dy));  // pixels painted
  if (n == 0) return;
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const std::int64_t major0 = xMajor ? ax : ay, minor0 = xMajor ? ay : ax;
  const std::int64_t majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const std::int64_t minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const std::int64_t minorSpan = std::llabs(xMajor ? dy : dx);
  const std::int64_t majorSize = xMajor ? bitmap_.width : bitmap_.height;

  // Only the steps whose major coordinate lies on the bitmap can paint anything;
  // pixel k is major0 + k * majorStep, so that bounds k to a window of the bitmap's size.
  std::int64_t kLo = 0, kHi = n;  // [kLo, kHi)
  if (majorStep > 0) {
    kLo = std::max(kLo, -major0);
    kHi = std::min(kHi, majorSize - major0);
  } else {
    kLo = std::max(kLo, major0 - (majorSize - 1));
    kHi = std::min(kHi, major0 + 1);
  }
  const std::uint32_t rgb = toRGB32(colour);
  for (std::int64_t k = kLo; k < kHi; ++k) {
    // Bresenham's choice in closed form: the minor offset is k * span / n rounded,
    // halves rounding up, so any step can be computed without walking to it.
    const std::int64_t minor = minor0 + minorStep * ((2 * k * minorSpan + n) / (2 * n));
    const std::int64_t major = major0 + majorStep * k;
    if (xMajor)
      setPixel(major, minor, rgb);
    else
      setPixel(minor, major, rgb);
  }
}

void Canvas::fillRect(const Rect& r, std::uint32_t rgb) {
  if (r.empty()) return;
  for (int y = r.top; y < r.bottom; ++y) {
    const auto row = bitmap_.pixels.begin() + static_cast<std::ptrdiff_t>(index(r.left, y));
    std::fill(row, row + r.width(), rgb);
  }
  dirty_.unite(r);
}

void Canvas::fillBox(float x1, float y1, float x2, float y2, std::int32_t colour) {
  if (std::isnan(x1) || std::isnan(y1) || std::isnan(x2) || std::isnan(y2)) return;
  const std::int64_t ax = toPixel(x1), ay = toPixel(y1), bx = toPixel(x2), by = toPixel(y2);
  fillRect({clampTo(std::min(ax, bx), bitmap_.width), clampTo(std::min(ay, by), bitmap_.height),
            clampTo(std::max(ax, bx) + 1, bitmap_.width), clampTo(std::max(ay, by) + 1, bitmap_.height)},
           toRGB32(colour));
}

void Canvas::clear() { fillRect({0, 0, bitmap_.width, bitmap_.height}, toRGB32(backColor_)); }

void Canvas::setPicture(const Bitmap& picture) {
  grow(picture.width, picture.height);
  const std::uint32_t back = toRGB32(backColor_);
  auto out = bitmap_.pixels.begin();
  for (int y = 0; y < bitmap_.height; ++y, out += bitmap_.width) {
    int copied = 0;
    if (y < picture.height) {
      const auto in = picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.width;
      std::copy(in, in + picture.width, out);
      copied = picture.width;
    }
    std::fill(out + copied, out + bitmap_.width, back);
  }
  dirty_.unite({0, 0, bitmap_.width, bitmap_.height});
}

Rect Canvas::takeDirty() { return std::exchange(dirty_, Rect{}); }
