// BMP files written by rows straight from the tiles.
#include "bmpwriter.h"

#include <array>
#include <limits>
#include <new>
#include <vector>

namespace {

// Writes a tiled picture as a 24-bit BMP: the 54-byte header goes to the sink first, then the rows
// from the bottom up. Each row is read from the tiles into one reused pixel buffer, turned into
// blue, green and red bytes, padded, and passed to the sink, so only one row is ever held in
// memory.
constexpr std::size_t kFileHeader = 14, kInfoHeader = 40;
constexpr std::uint32_t kPixelsPerMetre = 3780;  // 96 dpi, the screen's

// Stores the low count bytes of value at offset at, least significant first: 0x1234 with count 2
// gives 0x34, then 0x12.
template <std::size_t N>
void put(std::array<char, N>& bytes, std::size_t at, std::uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xFF);
}

}  // namespace

bool writeBmp(const TiledImage& picture, std::uint32_t back, const ByteSink& sink) {
  if (picture.empty()) return false;
  const auto width = static_cast<std::uint64_t>(picture.width());
  const auto height = static_cast<std::uint64_t>(picture.height());
  // Width 5: 15 bytes round up to 16.
  const std::uint64_t rowBytes = (width * 3 + 3) / 4 * 4;  // rows end on a 4-byte boundary
  const std::uint64_t fileBytes = kFileHeader + kInfoHeader + rowBytes * height;
  // Sizes are worked out in 64 bits, so a picture too big for the format's 32-bit fields is
  // refused before any narrowing.
  if (fileBytes > std::numeric_limits<std::uint32_t>::max()) return false;

  std::array<char, kFileHeader + kInfoHeader> header{};
  header[0] = 'B';
  header[1] = 'M';
  put(header, 2, static_cast<std::uint32_t>(fileBytes), 4);
  put(header, 10, kFileHeader + kInfoHeader, 4);  // where the rows begin
  put(header, 14, kInfoHeader, 4);
  put(header, 18, static_cast<std::uint32_t>(width), 4);
  put(header, 22, static_cast<std::uint32_t>(height), 4);  // positive: bottom row first
  put(header, 26, 1, 2);                                   // planes
  put(header, 28, 24, 2);                                  // bits a pixel
  put(header, 30, 0, 4);                                   // no compression
  put(header, 34, static_cast<std::uint32_t>(rowBytes * height), 4);
  put(header, 38, kPixelsPerMetre, 4);
  put(header, 42, kPixelsPerMetre, 4);
  if (!sink(header.data(), header.size())) return false;

  std::vector<std::uint32_t> pixels;
  std::vector<char> row;
  // If either buffer cannot be allocated, the result is false and the header has already gone to
  // the sink.
  try {
    pixels.resize(width);
    row.resize(rowBytes);  // the padding stays zero
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Counts down, matching the positive height written at offset 22.
  for (int y = picture.height() - 1; y >= 0; --y) {
    picture.readRow(y, pixels.data(), back);
    char* out = row.data();
    for (const std::uint32_t p : pixels) {  // 0xFFRRGGBB to blue, green, red
      *out++ = static_cast<char>(p & 0xFF);
      *out++ = static_cast<char>(p >> 8 & 0xFF);
      *out++ = static_cast<char>(p >> 16 & 0xFF);
    }
    if (!sink(row.data(), row.size())) return false;
  }
  return true;
}
