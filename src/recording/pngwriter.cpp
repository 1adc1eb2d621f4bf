// PNG files written with zlib.
#include "pngwriter.h"

#include <zlib.h>

#include <algorithm>
#include <new>

namespace png {

namespace {

// Deflates everything given into one zlib stream, growing its output as it goes.
class Deflater {
 public:
  // A failed init is reported as std::bad_alloc, the only exception the writers allow.
  Deflater() {
    if (deflateInit(&z_, 6) != Z_OK) throw std::bad_alloc();
  }
  // Runs on every path out of imageData, including a throw from add, so zlib's state is always
  // released.
  ~Deflater() { deflateEnd(&z_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // Called once per row with last false, then once from finish with last true; zlib takes
  // non-const input but does not write to it.
  void add(const std::vector<std::uint8_t>& bytes, bool last) {
    z_.next_in = const_cast<Bytef*>(bytes.data());
    z_.avail_in = static_cast<uInt>(bytes.size());
    int status = Z_OK;
    do {
      // Keeps at least 4096 bytes free, growing by half the size or 64 KiB, whichever is more: 0
      // becomes 65536, then 131072, then 196608.
      if (out_.size() - used_ < 4096) out_.resize(out_.size() + std::max<std::size_t>(out_.size() / 2, 65536));
      z_.next_out = out_.data() + used_;
      z_.avail_out = static_cast<uInt>(out_.size() - used_);
      status = deflate(&z_, last ? Z_FINISH : Z_NO_FLUSH);
      // The bytes written are whatever part of the free room deflate did not leave in avail_out.
      used_ = out_.size() - z_.avail_out;
      if (status == Z_STREAM_ERROR) throw std::bad_alloc();
    } while (last ? status != Z_STREAM_END : z_.avail_in > 0 || z_.avail_out == 0);
  }

  // An empty last call flushes what deflate still holds and ends the stream; the buffer is then
  // cut to the bytes used.
  std::vector<std::uint8_t> finish() && {
    add({}, true);
    out_.resize(used_);
    return std::move(out_);
  }

 private:
  z_stream z_{};
  std::vector<std::uint8_t> out_;
  std::size_t used_ = 0;
};

}  // namespace

void be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void chunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::vector<std::uint8_t>& data) {
  be32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  be32(out, static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), out.data() + typeAt, static_cast<uInt>(4 + data.size()))));
}

// One row of pixels and one row of bytes are held at a time; each row goes straight into the
// deflater, so memory holds only the compressed output.
std::vector<std::uint8_t> imageData(int width, int height, const RowSource& row) {
  Deflater deflater;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width));
  std::vector<std::uint8_t> bytes;
  for (int y = 0; y < height; ++y) {
    row(y, pixels.data());
    // Resets the row to its single filter byte 0, meaning no filter.
    bytes.assign(1, 0);
    // The top byte (0xFF) is dropped; the other three are written red, green, blue.
    for (const std::uint32_t p : pixels)
      bytes.insert(bytes.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                                 static_cast<std::uint8_t>(p)});
    deflater.add(bytes, false);
  }
  return std::move(deflater).finish();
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

// readRow fills tiles never written with back, so the file shows the back colour there.
std::vector<std::uint8_t> encode(const TiledImage& picture, std::uint32_t back) {
  std::vector<std::uint8_t> out;
  start(out, picture.width(), picture.height());
  chunk(out, "IDAT", imageData(picture.width(), picture.height(),
                               [&](int y, std::uint32_t* row) { picture.readRow(y, row, back); }));
  chunk(out, "IEND", {});
  return out;
}

}  // namespace png
