// Canvas: the persistent 32-bit pixel buffer behind the drawing window, with the
// raster operations the drawing uses.
#pragma once

#include <cstdint>
#include <vector>

// A half-open pixel rectangle [left, right) x [top, bottom).
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;

  bool empty() const { return left >= right || top >= bottom; }
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  void unite(const Rect& r);
  bool operator==(const Rect&) const = default;
};

// A picture: rows of pixels in the order Qt shows without conversion
// (QImage::Format_RGB32, 0xFFRRGGBB in a native 32-bit word).
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // width * height, row after row

  bool empty() const { return pixels.empty(); }
};

// Colours come in as 0x00BBGGRR and are converted once, here.
constexpr std::uint32_t toRGB32(std::int32_t bgr) {
  const auto c = static_cast<std::uint32_t>(bgr);
  return 0xFF000000u | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
}

class Canvas {
 public:
  // The back colour, 0x00BBGGRR: white, the caption-text colour of the standard
  // system scheme.
  static constexpr std::int32_t kWhite = 0xFFFFFF;
  // The memory budget of the canvas, in pixels (256 MiB as RGB32): the persistent
  // bitmap never grows past it, and a picture that would make it do so is refused.
  static constexpr std::int64_t kMaxPixels = std::int64_t{64} << 20;

  explicit Canvas(std::int32_t backColor = kWhite);

  // The client area is now w x h pixels. The persistent bitmap grows to cover it
  // and never shrinks, so nothing drawn or loaded is lost by a resize; new pixels
  // take the back colour.
  void resizeClient(int w, int h);
  int ScaleWidth() const { return clientWidth_; }
  int ScaleHeight() const { return clientHeight_; }
  std::int32_t BackColor() const { return backColor_; }

  // The size of the persistent bitmap, which may be larger than the client area.
  int width() const { return bitmap_.width; }
  int height() const { return bitmap_.height; }
  // The whole persistent bitmap, which may be larger than the client area.
  const Bitmap& Image() const { return bitmap_; }

  // Coordinates are canvas pixels as single-precision values; each becomes a pixel
  // by rounding to nearest, ties to even. What falls outside the bitmap is dropped.
  void PSet(float x, float y, std::int32_t colour);
  // A one-pixel segment that leaves its end point unpainted.
  void Line(float x1, float y1, float x2, float y2, std::int32_t colour);
  // A filled box spanned by two corners, both corners included.
  void fillBox(float x1, float y1, float x2, float y2, std::int32_t colour);
  // The whole persistent bitmap in the back colour.
  void clear();
  // The back colour everywhere, then the picture unscaled at the top-left. The
  // bitmap grows if needed to keep the picture whole.
  void setPicture(const Bitmap& picture);

  // The pixels changed since the last call, for the window to repaint.
  Rect takeDirty();
  // 0xFFRRGGBB at (x, y), which must lie inside the bitmap.
  std::uint32_t pixel(int x, int y) const { return bitmap_.pixels[index(x, y)]; }

 private:
  std::size_t index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap_.width) +
           static_cast<std::size_t>(x);
  }
  void grow(int w, int h);
  void fillRect(const Rect& r, std::uint32_t rgb);
  void setPixel(std::int64_t x, std::int64_t y, std::uint32_t rgb);

  Bitmap bitmap_;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  std::int32_t backColor_;
  Rect dirty_;
};
