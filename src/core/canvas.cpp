// Canvas: the persistent pixel buffer and its raster operations.
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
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

void Rect::unite(const Rect& r) noexcept {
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

Canvas::Canvas(std::int32_t backColor) : backColor_(backColor), back_(toRGB32(backColor)) {}

bool Canvas::fitsBeside(std::int64_t w, std::int64_t h, std::int64_t canvasWidth, std::int64_t canvasHeight) {
  return std::max(w, canvasWidth) * std::max(h, canvasHeight) <= kMaxPixels;
}

void Canvas::resizeClient(int w, int h) {
  clientWidth_ = std::max(w, 0);
  clientHeight_ = std::max(h, 0);
  if (clientWidth_ <= width() && clientHeight_ <= height()) return;
  if (auto bigger = blankGrid(clientWidth_, clientHeight_)) {
    placeTiles(image_, *bigger);  // only the grid around the old tiles is new
    image_ = std::move(*bigger);
  }
}

std::optional<TiledImage> Canvas::blankGrid(int w, int h) const {
  // Past the budget, the height grows first, then the width with what is left;
  // the bitmap itself always fits, so both stay at least as they are.
  std::int64_t newHeight = std::max(h, height());
  newHeight = std::max<std::int64_t>(height(), std::min(newHeight, kMaxPixels / std::max(width(), 1)));
  std::int64_t newWidth = std::max(w, width());
  newWidth = std::max<std::int64_t>(width(), std::min(newWidth, kMaxPixels / std::max<std::int64_t>(newHeight, 1)));

  TiledImage out;
  out.width_ = static_cast<int>(newWidth);
  out.height_ = static_cast<int>(newHeight);
  out.columns_ = (out.width_ + kTile - 1) / kTile;
  out.rows_ = (out.height_ + kTile - 1) / kTile;
  try {
    out.tiles_.resize(static_cast<std::size_t>(out.columns_) * static_cast<std::size_t>(out.rows_));
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  return out;
}

void Canvas::placeTiles(const TiledImage& from, TiledImage& into) {
  for (int row = 0; row < from.rows_; ++row)
    for (int column = 0; column < from.columns_; ++column)
      into.tiles_[into.index(column, row)] = from.tiles_[from.index(column, row)];
}

Canvas::Tile* Canvas::writableTile(int column, int row) noexcept {
  std::shared_ptr<Tile>& t = image_.tiles_[image_.index(column, row)];
  try {
    if (!t) {
      t = std::make_shared<Tile>();
      t->fill(back_);
    } else if (t.use_count() > 1) {
      t = std::make_shared<Tile>(*t);
    }
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return t.get();
}

void Canvas::setPixel(std::int64_t x, std::int64_t y, std::uint32_t rgb) noexcept {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return;
  const int px = static_cast<int>(x), py = static_cast<int>(y);
  Tile* t = writableTile(px / kTile, py / kTile);
  if (!t) return;
  (*t)[static_cast<std::size_t>(py % kTile * kTile + px % kTile)] = rgb;
  dirty_.unite({px, py, px + 1, py + 1});
}

void Canvas::PSet(float x, float y, std::int32_t colour) noexcept {
  if (std::isnan(x) || std::isnan(y)) return;
  setPixel(toPixel(x), toPixel(y), toRGB32(colour));
}

void Canvas::Line(float x1, float y1, float x2, float y2, std::int32_t colour) noexcept {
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
  const std::int64_t majorSize = xMajor ? width() : height();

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
  for (int row = r.top / kTile; row <= (r.bottom - 1) / kTile; ++row) {
    for (int column = r.left / kTile; column <= (r.right - 1) / kTile; ++column) {
      Tile* t = writableTile(column, row);
      if (!t) continue;
      const int x0 = std::max(r.left, column * kTile) - column * kTile;
      const int x1 = std::min(r.right, (column + 1) * kTile) - column * kTile;
      const int y0 = std::max(r.top, row * kTile) - row * kTile;
      const int y1 = std::min(r.bottom, (row + 1) * kTile) - row * kTile;
      for (int y = y0; y < y1; ++y) std::fill(t->begin() + y * kTile + x0, t->begin() + y * kTile + x1, rgb);
    }
  }
  dirty_.unite(r);
}

void Canvas::fillBox(float x1, float y1, float x2, float y2, std::int32_t colour) {
  if (std::isnan(x1) || std::isnan(y1) || std::isnan(x2) || std::isnan(y2)) return;
  const std::int64_t ax = toPixel(x1), ay = toPixel(y1), bx = toPixel(x2), by = toPixel(y2);
  fillRect({clampTo(std::min(ax, bx), width()), clampTo(std::min(ay, by), height()),
            clampTo(std::max(ax, bx) + 1, width()), clampTo(std::max(ay, by) + 1, height())},
           toRGB32(colour));
}

// Tiles never written read as the back colour, so clearing lets go of them all.
void Canvas::clear() {
  std::fill(image_.tiles_.begin(), image_.tiles_.end(), nullptr);
  dirtyAll();
}

bool Canvas::setPicture(const Bitmap& picture) {
  if (!fits(picture.width, picture.height)) return false;
  try {
    return setPicture(toTiles(picture, back_));
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool Canvas::setPicture(const TiledImage& picture) {
  if (!fits(picture.width(), picture.height())) return false;
  if (picture.columns() == image_.columns() && picture.rows() == image_.rows()) {
    // One grid, as after every snapshot of this canvas: only the tiles that
    // differ change hands. The canvas keeps its size, which the picture's edge
    // tiles fill out with the back colour.
    const int w = std::max(width(), picture.width()), h = std::max(height(), picture.height());
    image_.shareFrom(picture);
    image_.width_ = w;
    image_.height_ = h;
  } else {
    std::optional<TiledImage> out = blankGrid(picture.width(), picture.height());
    if (!out) return false;
    placeTiles(picture, *out);
    image_ = std::move(*out);
  }
  dirtyAll();
  return true;
}

bool Canvas::shows(const TiledImage& picture) const {
  if (width() < picture.width() || height() < picture.height()) return false;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (pixel(x, y) != picture.pixel(x, y, back_)) return false;
  return true;
}

void Canvas::adopt(const TiledImage& picture, int clientWidth, int clientHeight) {
  image_ = picture;
  clientWidth_ = clientWidth;
  clientHeight_ = clientHeight;
  dirtyAll();
}

Rect Canvas::takeDirty() { return std::exchange(dirty_, Rect{}); }
