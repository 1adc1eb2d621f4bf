// TiledImage: a picture kept as a grid of fixed-size tiles that copies share until
// one of them is written. The canvas and the two snapshot slots are TiledImages, so
// a snapshot or an undo costs in proportion to the tiles that changed, and growing
// the canvas adds tiles without copying the old ones.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// A picture: rows of pixels in the order Qt shows without conversion
// (QImage::Format_RGB32, 0xFFRRGGBB in a native 32-bit word). Pictures come in
// from files and go out to them in this flat form.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // width * height, row after row

  bool empty() const { return pixels.empty(); }
};

class TiledImage {
 public:
  static constexpr int kTileSize = 64;  // 16 KiB a tile
  using Tile = std::array<std::uint32_t, kTileSize * kTileSize>;  // row after row

  TiledImage() = default;
  // A picture of width x height from the tiles of the grid that just covers it,
  // row after row; null ones were never written.
  TiledImage(int width, int height, std::vector<std::shared_ptr<Tile>> tiles);

  int width() const { return width_; }
  int height() const { return height_; }
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  // A slot never written holds no picture.
  bool empty() const { return width_ == 0 || height_ == 0; }

  // The tile at a grid position inside the image; nullptr for one never written,
  // which reads as the back colour. Pixels of an edge tile that lie outside the
  // image always hold the back colour, so growing shows the back colour there.
  const Tile* tile(int column, int row) const { return tiles_[index(column, row)].get(); }
  std::uint32_t pixel(int x, int y, std::uint32_t back) const;

  // Becomes a copy of other, sharing its tiles; takes over only the tiles that
  // differ when the two are of one size. Throws std::bad_alloc only when the
  // sizes differ, and then changes nothing.
  void shareFrom(const TiledImage& other);
  // The whole picture in flat form.
  Bitmap toBitmap(std::uint32_t back) const;
  // Row y, width() pixels, into out: how encoders read the picture without a
  // flat copy of it.
  void readRow(int y, std::uint32_t* out, std::uint32_t back) const;

 private:
  friend class Canvas;
  friend class TileWriter;

  std::size_t index(int column, int row) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column);
  }

  int width_ = 0, height_ = 0;
  int columns_ = 0, rows_ = 0;
  std::vector<std::shared_ptr<Tile>> tiles_;  // columns_ * rows_, row after row
};

// Makes a TiledImage from its rows, top to bottom, so that a decoder writes each
// row straight into the tiles it falls in and no flat copy of the picture is ever
// held. Pixels of the edge tiles past the picture, and rows never written, hold
// the back colour. Whatever cannot be allocated throws std::bad_alloc.
class TileWriter {
 public:
  TileWriter(int width, int height, std::uint32_t back);
  int width() const { return image_.width_; }
  // The next row, width() pixels; rows past the picture's height are ignored.
  void writeRow(const std::uint32_t* pixels);
  // The picture, with the back colour wherever no row was written.
  TiledImage finish() &&;

 private:
  void closeBand();

  TiledImage image_;
  std::uint32_t back_;
  std::vector<bool> blank_;  // for each tile of the band being written: back colour so far
  int nextRow_ = 0;
};

// A flat picture in tiles; throws std::bad_alloc.
TiledImage toTiles(const Bitmap& picture, std::uint32_t back);
