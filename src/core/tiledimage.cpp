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

void TiledImage::readRow(int y, std::uint32_t* out, std::uint32_t back) const {
  const int row = y / kTileSize;
  for (int column = 0; column < columns_; ++column) {
    const int x0 = column * kTileSize, w = std::min(kTileSize, width_ - x0);
    if (const Tile* t = tile(column, row)) {
      const auto in = t->begin() + y % kTileSize * kTileSize;
      std::copy(in, in + w, out + x0);
    } else {
      std::fill(out + x0, out + x0 + w, back);
    }
  }
}

TileWriter::TileWriter(int width, int height, std::uint32_t back) : back_(back) {
  image_.width_ = std::max(width, 0);
  image_.height_ = std::max(height, 0);
  image_.columns_ = (image_.width_ + TiledImage::kTileSize - 1) / TiledImage::kTileSize;
  image_.rows_ = (image_.height_ + TiledImage::kTileSize - 1) / TiledImage::kTileSize;
  image_.tiles_.resize(static_cast<std::size_t>(image_.columns_) * static_cast<std::size_t>(image_.rows_));
  blank_.resize(static_cast<std::size_t>(image_.columns_));
}

// A band's tiles are made when its first row arrives, uninitialised: every pixel
// gets a row's pixel or the back colour before the picture is handed out.
void TileWriter::writeRow(const std::uint32_t* pixels) {
  constexpr int kTile = TiledImage::kTileSize;
  if (nextRow_ >= image_.height_) return;
  const int row = nextRow_ / kTile, y = nextRow_ % kTile;
  for (int column = 0; column < image_.columns_; ++column) {
    std::shared_ptr<TiledImage::Tile>& t = image_.tiles_[image_.index(column, row)];
    const int x0 = column * kTile, w = std::min(kTile, image_.width_ - x0);
    const std::uint32_t* in = pixels + x0;
    std::vector<bool>::reference blank = blank_[static_cast<std::size_t>(column)];
    if (y == 0) {
      // new without braces leaves the pixels uninitialised, as make_shared_for_overwrite
      // would; the wasm build's standard library does not have that yet.
      t.reset(new TiledImage::Tile);
      blank = true;
    }
    blank = blank && std::all_of(in, in + w, [&](std::uint32_t p) { return p == back_; });
    const auto out = t->begin() + y * kTile;
    std::copy(in, in + w, out);
    std::fill(out + w, out + kTile, back_);
  }
  ++nextRow_;
  if (nextRow_ % kTile == 0 || nextRow_ == image_.height_) closeBand();
}

// The band of the last row written: the rows below it, past the picture or never
// written, take the back colour. Most pictures have large areas of the back
// colour (paper left white); tiles wholly of it go back to never written, which
// reads the same and takes no memory, as on a canvas drawn on by hand.
void TileWriter::closeBand() {
  constexpr int kTile = TiledImage::kTileSize;
  const int row = (nextRow_ - 1) / kTile, y = (nextRow_ - 1) % kTile + 1;
  for (int column = 0; column < image_.columns_; ++column) {
    std::shared_ptr<TiledImage::Tile>& t = image_.tiles_[image_.index(column, row)];
    if (blank_[static_cast<std::size_t>(column)])
      t.reset();
    else
      std::fill(t->begin() + y * kTile, t->end(), back_);
  }
}

TiledImage TileWriter::finish() && {
  // A band begun and not closed, when the decoder stopped early; later bands
  // have no tiles, which reads as the back colour.
  if (nextRow_ % TiledImage::kTileSize != 0 && nextRow_ < image_.height_) closeBand();
  nextRow_ = image_.height_;
  return std::move(image_);
}

TiledImage toTiles(const Bitmap& picture, std::uint32_t back) {
  TileWriter writer(picture.width, picture.height, back);
  for (int y = 0; y < picture.height; ++y)
    writer.writeRow(picture.pixels.data() + static_cast<std::ptrdiff_t>(y) * picture.width);
  return std::move(writer).finish();
}
