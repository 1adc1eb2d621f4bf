// Pictures into and out of tiles by rows: the row writer that decoders use, the
// row reader that encoders use, and the BMP file written from the tiles.
#include <gtest/gtest.h>

#include <string>

#include "bmpwriter.h"
#include "tiledimage.h"

namespace {

constexpr std::uint32_t kBack = 0xFF00FF00;

// Every pixel different, so a row or column put in the wrong place shows.
std::uint32_t patterned(int x, int y) { return 0xFF000000u | static_cast<std::uint32_t>(x * 7919 + y * 104729) % 0xFFFFFFu; }

std::vector<std::uint32_t> rowOf(int width, int y) {
  std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x) row[static_cast<std::size_t>(x)] = patterned(x, y);
  return row;
}

std::uint32_t littleEndian(const std::string& bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

}  // namespace

// Sizes on, beside and across tile edges; a decoder may stop before the last row.
TEST(Tiles, RowsWrittenAreTheRowsReadAndTheRestIsTheBackColour) {
  const struct {
    int width, height, rowsWritten;
  } cases[] = {{1, 1, 1}, {64, 64, 64}, {65, 63, 63}, {130, 129, 129}, {130, 200, 70}, {100, 200, 128}, {70, 10, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.rowsWritten << " rows");
    TileWriter writer(c.width, c.height, kBack);
    for (int y = 0; y < c.rowsWritten; ++y) writer.writeRow(rowOf(c.width, y).data());
    const TiledImage image = std::move(writer).finish();
    ASSERT_EQ(image.width(), c.width);
    ASSERT_EQ(image.height(), c.height);

    std::vector<std::uint32_t> row(static_cast<std::size_t>(c.width));
    for (int y = 0; y < c.height; ++y) {
      image.readRow(y, row.data(), kBack);
      const std::vector<std::uint32_t> expected = y < c.rowsWritten ? rowOf(c.width, y)
                                                                    : std::vector<std::uint32_t>(row.size(), kBack);
      ASSERT_EQ(row, expected) << "row " << y;
    }
    // Past the picture, its edge tiles hold the back colour, as a canvas that
    // grows over them shows.
    for (int column = 0; column < image.columns(); ++column)
      for (int tileRow = 0; tileRow < image.rows(); ++tileRow)
        if (const TiledImage::Tile* t = image.tile(column, tileRow)) {
          for (int i = 0; i < TiledImage::kTileSize * TiledImage::kTileSize; ++i) {
            const int x = column * TiledImage::kTileSize + i % TiledImage::kTileSize;
            const int y = tileRow * TiledImage::kTileSize + i / TiledImage::kTileSize;
            if (x >= c.width || y >= c.rowsWritten) {
              ASSERT_EQ((*t)[static_cast<std::size_t>(i)], kBack) << x << ", " << y;
            }
          }
        }
  }
}

// Paper left in the back colour takes no memory: its tiles stay never written,
// and the picture reads the same. A tile with a single pixel of ink is kept,
// whether the ink is in its first row, its last, or the picture's last.
TEST(Tiles, TilesWhollyOfTheBackColourAreNeverWritten) {
  const int width = 150, height = 140;  // 3 x 3 tiles, the last column and row partial
  Bitmap flat{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), kBack)};
  const auto ink = [&](int x, int y) { flat.pixels[static_cast<std::size_t>(y * width + x)] = patterned(x, y); };
  ink(0, 0);      // tile (0, 0), its first row
  ink(100, 63);   // tile (1, 0), its last row
  ink(149, 139);  // tile (2, 2), the picture's last pixel
  const TiledImage image = toTiles(flat, kBack);

  const bool kept[3][3] = {{true, true, false}, {false, false, false}, {false, false, true}};  // [row][column]
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      EXPECT_EQ(image.tile(column, row) != nullptr, kept[row][column]) << "tile " << column << ", " << row;
  EXPECT_EQ(image.toBitmap(kBack).pixels, flat.pixels);
}

TEST(Tiles, AFlatPictureInTilesIsTheSamePicture) {
  Bitmap flat{67, 3, {}};
  for (int y = 0; y < flat.height; ++y)
    for (const std::uint32_t p : rowOf(flat.width, y)) flat.pixels.push_back(p);
  EXPECT_EQ(toTiles(flat, kBack).toBitmap(kBack).pixels, flat.pixels);
}

// The file is read back here field by field: the header, rows bottom first, blue
// green red, each row padded to four bytes; tiles never written in the back colour.
TEST(Tiles, BmpFilesHoldEveryRowBottomFirstAndPadded) {
  for (const int width : {1, 2, 3, 4, 65}) {
    SCOPED_TRACE(width);
    const int height = 66, written = 65;  // the last row, in a band of its own, never written
    TileWriter writer(width, height, kBack);
    for (int y = 0; y < written; ++y) writer.writeRow(rowOf(width, y).data());
    const TiledImage image = std::move(writer).finish();

    std::string file;
    ASSERT_TRUE(writeBmp(image, kBack, [&](const char* bytes, std::size_t count) {
      file.append(bytes, count);
      return true;
    }));
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    ASSERT_EQ(file.size(), 54 + rowBytes * height);
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(littleEndian(file, 2, 4), file.size());
    EXPECT_EQ(littleEndian(file, 10, 4), 54u);
    EXPECT_EQ(littleEndian(file, 14, 4), 40u);
    EXPECT_EQ(littleEndian(file, 18, 4), static_cast<std::uint32_t>(width));
    EXPECT_EQ(littleEndian(file, 22, 4), static_cast<std::uint32_t>(height));
    EXPECT_EQ(littleEndian(file, 26, 2), 1u);
    EXPECT_EQ(littleEndian(file, 28, 2), 24u);
    EXPECT_EQ(littleEndian(file, 30, 4), 0u);
    for (int y = 0; y < height; ++y) {
      const std::size_t start = 54 + rowBytes * static_cast<std::size_t>(height - 1 - y);
      for (int x = 0; x < width; ++x) {
        const std::uint32_t expected = y < written ? patterned(x, y) : kBack;
        ASSERT_EQ(0xFF000000u | littleEndian(file, start + static_cast<std::size_t>(x) * 3, 3), expected) << x << ", " << y;
      }
      for (std::size_t pad = static_cast<std::size_t>(width) * 3; pad < rowBytes; ++pad) ASSERT_EQ(file[start + pad], 0);
    }
  }
}

TEST(Tiles, BmpWritingStopsAtTheFirstRefusal) {
  TileWriter writer(10, 200, kBack);
  const TiledImage image = std::move(writer).finish();
  for (const int refusedCall : {1, 2, 50}) {
    int calls = 0;
    EXPECT_FALSE(writeBmp(image, kBack, [&](const char*, std::size_t) { return ++calls < refusedCall; }));
    EXPECT_EQ(calls, refusedCall);
  }
  EXPECT_FALSE(writeBmp(TiledImage{}, kBack, [](const char*, std::size_t) { return true; }));
}
