// Recordings written and read.
#include "recordingfile.h"

#include <zlib.h>

#include <algorithm>
#include <new>

#include "journalformat.h"

namespace recording {

using journal::Damaged;

namespace {

// Inflated a piece at a time, so that memory follows what the stream really holds.
constexpr std::size_t kPiece = std::size_t{1} << 20;

// Inflates the stream, which must hold exactly size bytes and end with the input.
std::vector<std::uint8_t> inflateAll(std::span<const std::uint8_t> in, std::uint64_t size) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw std::bad_alloc();
  std::vector<std::uint8_t> out;
  std::size_t read = 0;
  int status = Z_OK;
  try {
    while (status != Z_STREAM_END) {
      if (z.avail_in == 0) {
        const std::size_t take = std::min(kPiece, in.size() - read);
        z.next_in = const_cast<Bytef*>(in.data() + read);
        z.avail_in = static_cast<uInt>(take);
        read += take;
      }
      // Grown as it fills, so that a header that claims much costs nothing
      // until the stream really holds that much.
      const std::size_t at = out.size();
      const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, size + 1 - at));
      out.resize(at + room);
      z.next_out = out.data() + at;
      z.avail_out = static_cast<uInt>(room);
      status = inflate(&z, Z_NO_FLUSH);
      out.resize(at + room - z.avail_out);
      if (out.size() > size) throw Damaged("a recording larger than it says");
      if (status == Z_BUF_ERROR && z.avail_in == 0 && read == in.size()) throw Damaged("a recording cut short");
      if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) throw Damaged("a damaged recording");
    }
  } catch (...) {
    inflateEnd(&z);
    throw;
  }
  const bool rest = z.avail_in != 0 || read != in.size();
  inflateEnd(&z);
  if (rest) throw Damaged("bytes after the recording");
  if (out.size() != size) throw Damaged("a recording shorter than it says");
  return out;
}

}  // namespace

std::vector<std::uint8_t> write(const Journals& journals) {
  const std::vector<std::uint8_t> body = bodyOf(journals);
  std::vector<std::uint8_t> out = headerOf(body);
  uLongf size = compressBound(body.size());
  out.resize(kHeaderSize + size);
  if (compress2(out.data() + kHeaderSize, &size, body.data(), body.size(), Z_BEST_COMPRESSION) != Z_OK)
    throw std::bad_alloc();  // the only way it fails with room enough
  out.resize(kHeaderSize + size);
  return out;
}

Journals read(std::span<const std::uint8_t> file) {
  const Header header = readHeader(file);
  return journalsOf(header, inflateAll(file.subspan(kHeaderSize), header.size));
}

}  // namespace recording
