// A recording's bytes around its compressed stream: the header and the body the
// stream holds, and every check a reader makes on them. Standard C++ only, so a
// shell that compresses with something else than zlib (the page, with the
// browser's own streams) shares them with the ones that use recordingfile.h.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace recording {

// The file starts with these eight bytes, then the version and 16 bits that are
// zero in this version.
inline constexpr std::uint8_t kMagic[8] = {'M', 'i', 'r', 'v', 'R', 'e', 'c', 'd'};
inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 24;
// The journals together, uncompressed, are never larger than this: as much as
// one journal frame may hold.
inline constexpr std::uint64_t kMaxBody = std::uint64_t{1} << 30;

using Journals = std::vector<std::vector<std::uint8_t>>;

// What the header says of the body that follows it, compressed.
struct Header {
  std::uint64_t size = 0;  // uncompressed, at most kMaxBody
  std::uint32_t checksum = 0;
};

// Whether the bytes begin as a recording does, whatever else follows.
bool startsRecording(std::span<const std::uint8_t> bytes);
// The body alone, uncompressed: the journals, each after its length.
std::vector<std::uint8_t> bodyOf(const Journals& journals);
// The header that goes before the body, once compressed.
std::vector<std::uint8_t> headerOf(std::span<const std::uint8_t> body);
// The header at the start of a file; throws journal::Damaged when the file is not
// a recording of this version or claims a body larger than a recording may have.
Header readHeader(std::span<const std::uint8_t> file);
// The journals of an uncompressed body; throws journal::Damaged unless it is the
// body the header describes and holds whole journals.
Journals journalsOf(const Header& header, std::span<const std::uint8_t> body);
// The journals of a body, trusting its size and checksum.
Journals journalsOf(std::span<const std::uint8_t> body);

}  // namespace recording
