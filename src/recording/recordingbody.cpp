// A recording's header and body, checked.
#include "recordingbody.h"

#include <algorithm>

#include "journalformat.h"

namespace recording {

using journal::Damaged;

// Only the first eight bytes are compared; fewer than eight is never a recording.
bool startsRecording(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= sizeof kMagic && std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin());
}

// The count of journals, then each journal as its length and its bytes; an empty journal still
// takes its length.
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

// Magic (8), version (2), flags (2), size low and high halves (4 + 4) and checksum (4) make the 24
// bytes of kHeaderSize.
std::vector<std::uint8_t> headerOf(std::span<const std::uint8_t> body) {
  std::vector<std::uint8_t> out;
  journal::Writer w(out);
  for (std::uint8_t c : kMagic) w.u8(c);
  w.u16(kVersion);
  w.u16(0);
  w.u32(static_cast<std::uint32_t>(body.size()));
  // Widened to 64 bits first, so the shift by 32 is defined even where size_t has 32 bits.
  w.u32(static_cast<std::uint32_t>(std::uint64_t{body.size()} >> 32));
  w.u32(journal::crc32(body));
  return out;
}

Header readHeader(std::span<const std::uint8_t> file) {
  if (file.size() < kHeaderSize || !startsRecording(file)) throw Damaged("not a recording");
  // The magic was already checked; the reader sees the 16 bytes after it.
  journal::Reader header(file.subspan(8, kHeaderSize - 8));
  if (header.u16() != kVersion) throw Damaged("a recording of another version");
  if (header.u16() != 0) throw Damaged("a recording with unknown flags");
  Header h;
  h.size = header.u32() | std::uint64_t{header.u32()} << 32;
  h.checksum = header.u32();
  // Checked before any inflating, so a claimed size never drives allocation past kMaxBody.
  if (h.size > kMaxBody) throw Damaged("a recording past the size a recording may have");
  return h;
}

Journals journalsOf(const Header& header, std::span<const std::uint8_t> body) {
  // Size and checksum are both confirmed before the body is split into journals.
  if (body.size() != header.size) throw Damaged("a recording of another size than it says");
  if (journal::crc32(body) != header.checksum) throw Damaged("a recording that fails its checksum");
  return journalsOf(body);
}

Journals journalsOf(std::span<const std::uint8_t> body) {
  std::size_t at = 0;
  // Reads a varint at at and moves at past the bytes the reader consumed.
  const auto number = [&] {
    journal::Reader r(body.subspan(at));
    const std::uint64_t n = r.varint();
    at = body.size() - r.remaining();
    return n;
  };
  const std::uint64_t count = number();
  // Every journal needs at least one byte for its length, so a count above the bytes left cannot
  // fit; a count of zero is rejected too.
  if (count == 0 || count > body.size() - at) throw Damaged("a recording without journals");
  Journals journals;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t length = number();
    // Compared with the bytes left before any iterator moves, so a journal never runs past the
    // body.
    if (length > body.size() - at) throw Damaged("a journal past the recording's end");
    const auto from = body.begin() + static_cast<std::ptrdiff_t>(at);
    journals.emplace_back(from, from + static_cast<std::ptrdiff_t>(length));
    at += static_cast<std::size_t>(length);
  }
  // Every byte must belong to a journal; anything left over is damage.
  if (at != body.size()) throw Damaged("bytes after the last journal");
  return journals;
}

}  // namespace recording
