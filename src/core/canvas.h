// Canvas: the persistent 32-bit picture behind the drawing window, with the raster
// operations the drawing uses. It is a TiledImage, so that the snapshot slots can
// share its tiles.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "colour.h"
#include "tiledimage.h"

// A half-open pixel rectangle [left, right) x [top, bottom).
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;

  bool empty() const { return left >= right || top >= bottom; }
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  void unite(const Rect& r) noexcept;
  bool operator==(const Rect&) const = default;
};

class Canvas {
 public:
  // The back colour, 0x00BBGGRR: white, the caption-text colour of the standard
  // system scheme.
  static constexpr std::int32_t kWhite = 0xFFFFFF;
  // The memory budget of the canvas, in pixels (256 MiB as RGB32): the persistent
  // bitmap never grows past it, and a picture that would make it do so is refused.
  // The canvas and the two snapshot slots share their tiles, so they hold at
  // most three such bitmaps (768 MiB), and that only while a stroke has written
  // every tile after two snapshots that differ everywhere. Opening a picture adds
  // the decoded picture and the new canvas made from it for a moment: 1.25 GiB
  // at the very most, and two of the picture's size above a window at rest.
  static constexpr std::int64_t kMaxPixels = std::int64_t{64} << 20;

  explicit Canvas(std::int32_t backColor = kWhite);

  // The client area is now w x h pixels. The persistent bitmap grows to cover it,
  // as far as the budget allows, and never shrinks, so nothing drawn or loaded is
  // lost by a resize; new pixels take the back colour. What lies past the budget
  // is shown in the back colour and not kept. When memory runs out the bitmap
  // stays as it was.
  void resizeClient(int w, int h);
  int ScaleWidth() const { return clientWidth_; }
  int ScaleHeight() const { return clientHeight_; }
  std::int32_t BackColor() const { return backColor_; }

  // The size of the persistent bitmap, which may be larger than the client area.
  int width() const { return image_.width(); }
  int height() const { return image_.height(); }
  // Whether a picture of w x h pixels can become a canvas of canvasWidth x
  // canvasHeight within the budget; the canvas then grows to cover both.
  static bool fitsBeside(std::int64_t w, std::int64_t h, std::int64_t canvasWidth, std::int64_t canvasHeight);
  bool fits(std::int64_t w, std::int64_t h) const { return fitsBeside(w, h, width(), height()); }

  // The persistent bitmap as tiles, read-only: the window paints from it and the
  // snapshot slots share it.
  const TiledImage& tiles() const { return image_; }
  // A flat copy of the whole persistent bitmap.
  Bitmap Image() const { return image_.toBitmap(back_); }

  // Coordinates are canvas pixels as single-precision values; each becomes a pixel
  // by rounding to nearest, ties to even. What falls outside the bitmap is dropped,
  // and so is a pixel whose tile cannot be allocated.
  void PSet(float x, float y, std::int32_t colour) noexcept;
  // A one-pixel segment that leaves its end point unpainted.
  void Line(float x1, float y1, float x2, float y2, std::int32_t colour) noexcept;
  // A filled box spanned by two corners, both corners included.
  void fillBox(float x1, float y1, float x2, float y2, std::int32_t colour);
  // The whole persistent bitmap in the back colour.
  void clear();
  // The back colour everywhere, then the picture unscaled at the top-left. The
  // bitmap grows if needed to keep the picture whole. False, with nothing
  // changed, when the result would pass the budget or memory runs out.
  bool setPicture(const Bitmap& picture);
  // The same with a picture kept in tiles (a snapshot slot), sharing its tiles.
  // An empty one gives a blank canvas.
  bool setPicture(const TiledImage& picture);

  // Becomes the picture, sharing its tiles, as the canvas of a client area of
  // clientWidth x clientHeight: the canvas as a checkpoint kept it.
  void adopt(const TiledImage& picture, int clientWidth, int clientHeight);

  // The pixels changed since the last call, for the window to repaint.
  Rect takeDirty();
  // 0xFFRRGGBB at (x, y), which must lie inside the bitmap.
  std::uint32_t pixel(int x, int y) const { return image_.pixel(x, y, back_); }
  // Whether the canvas shows picture at its top-left, pixel for pixel.
  bool shows(const TiledImage& picture) const;

 private:
  using Tile = TiledImage::Tile;
  static constexpr int kTile = TiledImage::kTileSize;

  // A grid of tiles never written, covering the canvas and w x h as far as the
  // budget allows; nothing when memory runs out.
  std::optional<TiledImage> blankGrid(int w, int h) const;
  // Puts from's tiles at their places in into, whose grid is at least as large.
  static void placeTiles(const TiledImage& from, TiledImage& into);
  // The tile at a grid position, ready to be written: made in the back colour if
  // it was never written, copied first if a snapshot shares it. Null when memory
  // runs out.
  Tile* writableTile(int column, int row) noexcept;
  void fillRect(const Rect& r, std::uint32_t rgb);
  void setPixel(std::int64_t x, std::int64_t y, std::uint32_t rgb) noexcept;
  void dirtyAll() { dirty_.unite({0, 0, image_.width(), image_.height()}); }

  TiledImage image_;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  std::int32_t backColor_;
  std::uint32_t back_;  // the back colour as a pixel
  Rect dirty_;
};
