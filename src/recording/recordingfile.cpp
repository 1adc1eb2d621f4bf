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

std::vector<std::uint8_t> bodyOf(const Journals& journals) {
  std::vector<std::uint8_t> body;
  journal::Writer b(body);
  b.varint(journals.size());
  for (const auto& j : journals) {
    b.varint(j.size());
    body.insert(body.end(), j.begin(), j.end());
  }
  return body;
}

std::vector<std::uint8_t> write(const Journals& journals) {
  const std::vector<std::uint8_t> body = bodyOf(journals);
  std::vector<std::uint8_t> out;
  journal::Writer w(out);
  for (std::uint8_t c : kMagic) w.u8(c);
  w.u16(kVersion);
  w.u16(0);
  w.u32(static_cast<std::uint32_t>(body.size()));
  w.u32(static_cast<std::uint32_t>(std::uint64_t{body.size()} >> 32));
  w.u32(journal::crc32(body));
  uLongf size = compressBound(body.size());
  out.resize(kHeaderSize + size);
  if (compress2(out.data() + kHeaderSize, &size, body.data(), body.size(), Z_BEST_COMPRESSION) != Z_OK)
    throw std::bad_alloc();  // the only way it fails with room enough
  out.resize(kHeaderSize + size);
  return out;
}

Journals read(std::span<const std::uint8_t> file) {
  if (file.size() < kHeaderSize || !std::equal(std::begin(kMagic), std::end(kMagic), file.begin()))
    throw Damaged("not a recording");
  journal::Reader header(file.subspan(8, kHeaderSize - 8));
  if (header.u16() != kVersion) throw Damaged("a recording of another version");
  if (header.u16() != 0) throw Damaged("a recording with unknown flags");
  const std::uint64_t size = header.u32() | std::uint64_t{header.u32()} << 32;
  const std::uint32_t sum = header.u32();
  if (size > kMaxBody) throw Damaged("a recording past the size a recording may have");
  const std::vector<std::uint8_t> body = inflateAll(file.subspan(kHeaderSize), size);
  if (journal::crc32(body) != sum) throw Damaged("a recording that fails its checksum");
  return journalsOf(body);
}

Journals journalsOf(std::span<const std::uint8_t> body) {
  std::size_t at = 0;
  const auto number = [&] {
    journal::Reader r(body.subspan(at));
    const std::uint64_t n = r.varint();
    at = body.size() - r.remaining();
    return n;
  };
  const std::uint64_t count = number();
  if (count == 0 || count > body.size() - at) throw Damaged("a recording without journals");
  Journals journals;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t length = number();
    if (length > body.size() - at) throw Damaged("a journal past the recording's end");
    const auto from = body.begin() + static_cast<std::ptrdiff_t>(at);
    journals.emplace_back(from, from + static_cast<std::ptrdiff_t>(length));
    at += static_cast<std::size_t>(length);
  }
  if (at != body.size()) throw Damaged("bytes after the last journal");
  return journals;
}

}  // namespace recording
