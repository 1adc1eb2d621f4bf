// PNG files written with zlib.
#include "png.h"

#include <zlib.h>

#include <new>

namespace png {

namespace {

// Numbers in a PNG are big-endian, so the shifts run 24, 16, 8, 0; for example 0x0000012C appends
// 00 00 01 2C.
void be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

}  // namespace

void chunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::vector<std::uint8_t>& data) {
  be32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  // The checksum covers the four type bytes and the data but not the length before them, which is
  // why typeAt marks where the type begins; crc32(0, nullptr, 0) is zlib's starting value.
  be32(out, static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), out.data() + typeAt, static_cast<uInt>(4 + data.size()))));
}

// Reads width pixels from each of rows top to top + height - 1, starting at column left, so the
// rectangle is expected to lie within the picture.
std::vector<std::uint8_t> imageData(const Bitmap& picture, int left, int top, int width, int height) {
  std::vector<std::uint8_t> rows;
  // Each row is one filter byte and three bytes a pixel; a row 100 pixels wide takes 301 bytes.
  rows.reserve((static_cast<std::size_t>(width) * 3 + 1) * static_cast<std::size_t>(height));
  for (int y = top; y < top + height; ++y) {
    rows.push_back(0);
    const std::uint32_t* p = picture.pixels.data() + static_cast<std::size_t>(y) * picture.width + left;
    for (int x = 0; x < width; ++x, ++p)
      rows.insert(rows.end(), {static_cast<std::uint8_t>(*p >> 16), static_cast<std::uint8_t>(*p >> 8),
                               static_cast<std::uint8_t>(*p)});
  }
  // compressBound gives the largest output compress2 can produce, so with this much room a failure
  // is reported as std::bad_alloc, as encode promises.
  uLongf size = compressBound(rows.size());
  std::vector<std::uint8_t> out(size);
  if (compress2(out.data(), &size, rows.data(), rows.size(), 6) != Z_OK) throw std::bad_alloc();
  // compress2 sets size to the bytes it really wrote.
  out.resize(size);
  return out;
}

void start(std::vector<std::uint8_t>& out, int width, int height) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.insert(out.end(), std::begin(kSignature), std::end(kSignature));
  std::vector<std::uint8_t> header;
  be32(header, static_cast<std::uint32_t>(width));
  be32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, adaptive filters, not interlaced
  chunk(out, "IHDR", header);
}

// One IDAT chunk holds the whole picture, and an empty IEND ends the file.
std::vector<std::uint8_t> encode(const Bitmap& picture) {
  std::vector<std::uint8_t> out;
  start(out, picture.width, picture.height);
  chunk(out, "IDAT", imageData(picture, 0, 0, picture.width, picture.height));
  chunk(out, "IEND", {});
  return out;
}

}  // namespace png
