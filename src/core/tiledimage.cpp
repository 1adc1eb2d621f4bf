// TiledImage: a picture in shared copy-on-write tiles.
#include "tiledimage.h"

#include <algorithm>
#include <utility>

TiledImage::TiledImage(int width, int height, std::vector<std::shared_ptr<Tile>> tiles)
    : width_(width),
      height_(height),
      columns_((width + kTileSize - 1) / kTileSize),
      rows_((height + kTileSize - 1) / kTileSize),
      tiles_(std::move(tiles)) {}

std::uint32_t TiledImage::pixel(int x, int y, std::uint32_t back) const {
  const Tile* t = tile(x / kTileSize, y / kTileSize);
  return t ? (*t)[static_cast<std::size_t>(y % kTileSize * kTileSize + x % kTileSize)] : back;
}

void TiledImage::shareFrom(const TiledImage& other) {
  if (columns_ != other.columns_ || rows_ != other.rows_) {
    tiles_ = other.tiles_;
  } else {
    // Comparing pointers is cheap; taking a share is an atomic count change.
    for (std::size_t i = 0; i < tiles_.size(); ++i)
      if (tiles_[i] != other.tiles_[i]) tiles_[i] = other.tiles_[i];
  }
  width_ = other.width_;
  height_ = other.height_;
  columns_ = other.columns_;
  rows_ = other.rows_;
}

Bitmap TiledImage::toBitmap(std::uint32_t back) const {
  Bitmap b{width_, height_, std::vector<std::uint32_t>(static_cast<std::size_t>(width_) * height_, back)};
  for (int row = 0; row < rows_; ++row) {
    for (int column = 0; column < columns_; ++column) {
      const Tile* t = tile(column, row);
      if (!t) continue;
      const int x0 = column * kTileSize, y0 = row * kTileSize;
      const int w = std::min(kTileSize, width_ - x0), h = std::min(kTileSize, height_ - y0);
      for (int y = 0; y < h; ++y) {
        const auto in = t->begin() + y * kTileSize;
        std::copy(in, in + w, b.pixels.begin() + static_cast<std::ptrdiff_t>(y0 + y) * width_ + x0);
      }
    }
  }
  return b;
}
